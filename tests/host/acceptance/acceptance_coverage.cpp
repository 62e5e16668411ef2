// The check over all the real window's programs: every opener target and every settings route
// was reached through a tapped entry in one of them, but for those the list of entries not yet
// driven names; a listed one that is reached fails too, so that the list only shrinks.
// Arguments: the output folder, then the groups that must each have written their list.
#include "app/shell/opener_registry.h"
#include "settings/settings_split_state.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTextStream>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: acceptance_coverage <output folder> <group>...\n");
        return 2;
    }
    QSet<QString> reached;
    QStringList missingGroups;
    for (const QString &group : args.mid(1)) {
        QFile file(args.first() + QStringLiteral("/reached-") + group + QStringLiteral(".txt"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            missingGroups << group;
            continue;
        }
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (!line.isEmpty())
                reached.insert(line);
        }
    }
    if (!missingGroups.isEmpty()) {
        // A program that did not run (a partial run, or no X server) leaves nothing to check.
        std::printf("acceptance_coverage: skipped, these groups did not run: %s\n",
                    qPrintable(missingGroups.join(u", ")));
        return 77;
    }
    QSet<QString> notYet;
    QFile list(QStringLiteral(VESK_NOT_YET_REACHED));
    if (list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&list);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (!line.isEmpty() && !line.startsWith(u'#'))
                notYet.insert(line);
        }
    }
    QStringList entries;
    for (int target = 0; target < OpenerRegistry::kTargetCount; ++target)
        entries << QStringLiteral("target ") + OpenerRegistry::targetName(OpenerRegistry::Target(target));
    for (const QString &route : SettingsSplitState::routes())
        entries << QStringLiteral("route ") + route;
    QStringList missing;
    QStringList nowReached;
    QStringList waiting;
    for (const QString &entry : std::as_const(entries)) {
        const bool listed = notYet.contains(entry);
        if (reached.contains(entry) && listed)
            nowReached << entry;
        else if (!reached.contains(entry))
            (listed ? waiting : missing) << entry;
    }
    int status = 0;
    if (!missing.isEmpty()) {
        std::printf("acceptance_coverage: no tapped entry in the real window's programs reaches:\n  %s\n",
                    qPrintable(missing.join(QStringLiteral("\n  "))));
        status = 1;
    }
    if (!nowReached.isEmpty()) {
        std::printf("acceptance_coverage: reached now, take these out of not_yet_reached.txt:\n  %s\n",
                    qPrintable(nowReached.join(QStringLiteral("\n  "))));
        status = 1;
    }
    if (!waiting.isEmpty())
        std::printf("acceptance_coverage: not yet driven (not_yet_reached.txt): %d\n  %s\n", int(waiting.size()),
                    qPrintable(waiting.join(QStringLiteral("\n  "))));
    std::printf("acceptance_coverage: %d of %d targets and settings routes reached\n",
                int(entries.size() - missing.size() - waiting.size()), int(entries.size()));
    return status;
}
