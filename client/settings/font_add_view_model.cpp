/*
 * Merges installed and catalogue font families into one ranked list, filters it by the search text
 * and reports the chosen family through picked(). start() runs build() once to fill m_candidates.
 * rows() and choose() both go through shown(), so a row number means the same family in both as
 * long as the query stands. An installed family is reported at once, while a catalogue family goes
 * through download() first, which records the family loading and the one that failed.
 */
#include "font_add_view_model.h"

#include "l10n/app_strings.h"
#include "theme/app_font_choice.h"
#include "theme/web_font_catalog.h"
#include "web_font_cache.h"

#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

FontAddViewModel::FontAddViewModel(QObject *parent) : QObject(parent) {}

int FontAddViewModel::popularPriority(const QString &family)
{
    // The position is the rank. A longer name must stand before a name it starts with: "Helvetica
    // Neue Light" then meets "Helvetica Neue" at 2 in the prefix pass, before the plain
    // "Helvetica" at 3.
    static const QStringList popular{QStringLiteral(".AppleSystemUIFont"),
                                     QStringLiteral("SF Pro"),
                                     QStringLiteral("Helvetica Neue"),
                                     QStringLiteral("Helvetica"),
                                     QStringLiteral("Avenir Next"),
                                     QStringLiteral("Avenir"),
                                     QStringLiteral("Futura"),
                                     QStringLiteral("Gill Sans"),
                                     QStringLiteral("Optima"),
                                     QStringLiteral("Palatino"),
                                     QStringLiteral("Georgia"),
                                     QStringLiteral("Times New Roman"),
                                     QStringLiteral("Didot"),
                                     QStringLiteral("American Typewriter"),
                                     QStringLiteral("Courier New"),
                                     QStringLiteral("Menlo"),
                                     QStringLiteral("PingFang SC"),
                                     QStringLiteral("PingFang TC"),
                                     QStringLiteral("PingFang HK"),
                                     QStringLiteral("Hiragino Sans")};
    for (qsizetype i = 0; i < popular.size(); ++i) {
        if (popular[i].compare(family, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    // The second pass catches variants of a popular family by prefix: "SF Pro Display" has no
    // exact match but starts with "SF Pro" and gets rank 1.
    const QString lower = family.toLower();
    for (qsizetype i = 0; i < popular.size(); ++i) {
        if (lower.startsWith(popular[i].toLower()))
            return static_cast<int>(i);
    }
    // Must stay above the last index of the list, 19, so that unlisted families sort after the
    // popular ones.
    return 21;
}

QList<FontAddViewModel::Candidate> FontAddViewModel::sorted(const QStringList &installed, const QStringList &catalog,
                                                            const QSet<QString> &downloaded)
{
    QList<Candidate> out;
    for (const QString &family : installed)
        out << Candidate{family, false, false, popularPriority(family)};
    // Catalogue families share rank 0, so among themselves only the name decides. This does not
    // lift them above installed ones, because the comparison looks at the source first.
    for (const QString &family : catalog)
        out << Candidate{family, true, downloaded.contains(family), 0};
    // The sort is stable, so names that differ only in case keep their input order.
    std::stable_sort(out.begin(), out.end(), [](const Candidate &a, const Candidate &b) {
        if (a.isGoogle != b.isGoogle)
            return !a.isGoogle;
        if (a.priority != b.priority)
            return a.priority < b.priority;
        return a.family.toLower() < b.family.toLower();
    });
    return out;
}

void FontAddViewModel::start()
{
    if (m_started)
        return;
    m_started = true;
    build();
}

QCoro::Task<> FontAddViewModel::build()
{
    QPointer<FontAddViewModel> self(this);
    const WebFontCache::FontListSources sources = co_await WebFontCache::loadFontListSources();
    // The page may be gone by the time the sources arrive.
    if (!self)
        co_return;
    // Giving the optional a value is what ends loading(), even when the list is empty.
    m_candidates = sorted(sources.installed, sources.catalog, sources.downloaded);
    emit changed();
}

void FontAddViewModel::setQuery(const QString &query)
{
    // Trimmed before comparing, so typing a trailing space neither changes the filter nor emits a
    // signal.
    const QString trimmed = query.trimmed();
    if (trimmed == m_query)
        return;
    m_query = trimmed;
    emit changed();
}

QList<FontAddViewModel::Candidate> FontAddViewModel::shown() const
{
    if (!m_candidates)
        return {};
    if (m_query.isEmpty())
        return *m_candidates;
    // Matches anywhere in the name and ignores case, so "neue" finds "Helvetica Neue". The sorted
    // order is kept.
    const QString wanted = m_query.toLower();
    QList<Candidate> out;
    for (const Candidate &c : *m_candidates) {
        if (c.family.toLower().contains(wanted))
            out << c;
    }
    return out;
}

QVariantList FontAddViewModel::rows() const
{
    QVariantList out;
    for (const Candidate &c : shown()) {
        QString status;
        // A failure takes precedence over the downloaded state. The isGoogle test matters because
        // an installed family can bear the same name as a catalogue one and must not show its
        // status.
        if (c.isGoogle && c.family == m_failedFamily)
            status = AppStrings::t(QStringLiteral("appearanceDownloadFailed"));
        else if (c.isGoogle && c.downloaded)
            status = AppStrings::t(QStringLiteral("appearanceGoogleDownloaded"));
        else
            status = c.isGoogle ? QStringLiteral("Google") : AppStrings::t(QStringLiteral("appearanceSystem"));
        // A catalogue family not downloaded is drawn in the base font, so that listing
        // starts no download.
        const bool ownFont = !c.isGoogle || c.downloaded;
        out << QVariantMap{{QStringLiteral("label"), c.family},
                           {QStringLiteral("family"), ownFont ? c.family : QString()},
                           {QStringLiteral("status"), status},
                           {QStringLiteral("isGoogle"), c.isGoogle},
                           {QStringLiteral("downloading"), c.isGoogle && c.family == m_loadingFamily},
                           {QStringLiteral("failed"), c.isGoogle && c.family == m_failedFamily}};
    }
    return out;
}

void FontAddViewModel::choose(int row)
{
    // The row counts within the filtered list, so it has to be looked up there and not in
    // m_candidates.
    const QList<Candidate> list = shown();
    if (row < 0 || row >= list.size())
        return;
    const Candidate c = list[row];
    // Installed families need no file, so they can be picked even while a download runs.
    if (!c.isGoogle) {
        emit picked(c.family);
        return;
    }
    if (!m_loadingFamily.isEmpty())
        return;
    download(c.family);
}

// The name is taken by value because the coroutine needs it after the await.
QCoro::Task<> FontAddViewModel::download(QString family)
{
    QPointer<FontAddViewModel> self(this);
    // Set before the first suspension, so that choose() refuses a second download from here on.
    m_loadingFamily = family;
    m_failedFamily.clear();
    emit changed();
    bool ok = true;
    try {
        co_await WebFontCatalog::shared().load(family);
    } catch (const std::exception &error) {
        qCInfo(lcSettings) << "web font" << family << "not downloaded:" << error.what();
        ok = false;
    }
    // The result is dropped if the object is gone or this family is no longer the one marked as
    // loading.
    if (!self || m_loadingFamily != family)
        co_return;
    // The loading state is cleared and announced before picked(), so a receiver of that signal
    // finds the model idle.
    m_loadingFamily.clear();
    if (!ok)
        m_failedFamily = family;
    emit changed();
    // Reported in encoded form, which lets the chain tell a catalogue family from an installed one
    // of the same name.
    if (ok)
        emit picked(encodeGoogleFontFamily(family));
}
