/*
 * Builds the list of code fonts once, from built-in choices, catalogue families and installed
 * families, and maps it to rows for the page. start() loads the sources and build() merges, ranks
 * and removes repeats; until then rows() is empty. Selection is not stored here: selectedKey()
 * derives a key from the theme, and a row is checked when its selectionKey() is equal, so both
 * must spell keys the same way. choose() writes to the theme and, for a catalogue family, lets
 * track() follow the load through m_loadingFamily and m_failedFamily.
 */
#include "monospace_font_picker_view_model.h"

#include "l10n/app_strings.h"
#include "theme/app_font_choice.h"
#include "theme/theme_controller.h"
#include "theme/web_font_catalog.h"
#include "web_font_cache.h"

#include <QLoggingCategory>
#include <QSet>
#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

namespace {

// Acts as the filter on the catalogue: a family missing here is not offered. Names are matched
// exactly, including case.
const QSet<QString> &catalogMonospace()
{
    static const QSet<QString> names{"Anonymous Pro",
                                     "Azeret Mono",
                                     "B612 Mono",
                                     "Chivo Mono",
                                     "Courier Prime",
                                     "Cousine",
                                     "Cutive Mono",
                                     "DM Mono",
                                     "Datatype",
                                     "Fira Code",
                                     "Fira Mono",
                                     "Fragment Mono",
                                     "Geist Mono",
                                     "Google Sans Code",
                                     "IBM Plex Mono",
                                     "Inconsolata",
                                     "Intel One Mono",
                                     "Iosevka Charon",
                                     "Iosevka Charon Mono",
                                     "JetBrains Mono",
                                     "Kode Mono",
                                     "LXGW WenKai Mono TC",
                                     "Lekton",
                                     "Libertinus Mono",
                                     "Lilex",
                                     "M PLUS 1 Code",
                                     "M PLUS Code Latin",
                                     "Major Mono Display",
                                     "Martian Mono",
                                     "Monofett",
                                     "Nanum Gothic Coding",
                                     "Noto Sans Mono",
                                     "Nova Mono",
                                     "Overpass Mono",
                                     "Oxygen Mono",
                                     "PT Mono",
                                     "Red Hat Mono",
                                     "Reddit Mono",
                                     "Roboto Mono",
                                     "Rubik Mono One",
                                     "Share Tech Mono",
                                     "Sixtyfour",
                                     "Sixtyfour Convergence",
                                     "Sometype Mono",
                                     "Sono",
                                     "Source Code Pro",
                                     "Space Mono",
                                     "Spline Sans Mono",
                                     "Syne Mono",
                                     "Ubuntu Mono",
                                     "Ubuntu Sans Mono",
                                     "VT323",
                                     "Victor Mono",
                                     "Workbench",
                                     "Xanh Mono"};
    return names;
}

// The order matters, as the index becomes the rank: "Roboto Mono" is 0 and sorts first, "Courier
// Prime" is 13. Names must also be in catalogMonospace() to be offered.
const QStringList &preferredCatalog()
{
    static const QStringList names{"Roboto Mono",   "Source Code Pro", "JetBrains Mono", "Fira Code",
                                   "IBM Plex Mono", "Noto Sans Mono",  "Space Mono",     "Inconsolata",
                                   "Ubuntu Mono",   "Anonymous Pro",   "DM Mono",        "Red Hat Mono",
                                   "Geist Mono",    "Courier Prime"};
    return names;
}

// For loads started without waiting for them: a font that fails to load must not disturb the list.
// The task is taken by value so that it lives in this coroutine's frame until it ends.
QCoro::Task<> ignoreFailure(QCoro::Task<QStringList> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &) {}
}

} // namespace

QString MonospaceFontPickerViewModel::Candidate::selectionKey() const
{
    // The prefix keeps families of one name but different origin apart, as in "google:Fira Code"
    // and "system:Fira Code". build() also uses the key to find repeats.
    if (choice && !isGoogle)
        return QStringLiteral("choice:") + AppMonospaceFontChoice::name(*choice);
    return (isGoogle ? QStringLiteral("google:") : QStringLiteral("system:")) + family;
}

MonospaceFontPickerViewModel::MonospaceFontPickerViewModel(QObject *parent) : QObject(parent) { setTheme(nullptr); }

void MonospaceFontPickerViewModel::setTheme(ThemeController *theme)
{
    // Drops the link to the previous theme, whose changes would otherwise still refresh the page.
    disconnect(m_connection);
    m_theme = theme;
    if (ThemeController *t = this->theme())
        m_connection = connect(t, &ThemeController::changed, this, &MonospaceFontPickerViewModel::changed);
    emit changed();
}

ThemeController *MonospaceFontPickerViewModel::theme() const
{
    return m_theme ? m_theme.data() : ThemeController::current();
}

// Judges by the name alone, ignoring case: "DejaVu Sans Mono" passes, "Consolas" does not.
bool MonospaceFontPickerViewModel::isSystemMonospaceFamily(const QString &family)
{
    const QString lower = family.toLower();
    return lower.contains(QLatin1StringView("mono")) || lower.contains(QLatin1StringView("menlo"))
        || lower.contains(QLatin1StringView("courier"));
}

int MonospaceFontPickerViewModel::systemMonospacePriority(const QString &family)
{
    static const QStringList preferred{"SF Mono", "Menlo", "Courier", "Courier New"};
    // Exact names are tried before prefixes. "Courier New" gets 13 here; the prefix loop alone
    // would stop at "Courier" and give 12.
    if (const qsizetype exact = preferred.indexOf(family); exact >= 0)
        return 10 + static_cast<int>(exact);
    // Catches variants of the preferred families: "Menlo Bold" starts with "Menlo" at index 1 and
    // gets 11. Families that match nothing get 50.
    for (qsizetype i = 0; i < preferred.size(); ++i) {
        if (family.startsWith(preferred[i]))
            return 10 + static_cast<int>(i);
    }
    return 50;
}

// Priorities form bands that fix the order of the groups: built-in choices 0 to 2, installed
// families 10 to 13 or 50, preferred catalogue families 100 to 113, the other catalogue families
// 160. A new preferred name must not push its band into the next one.
QList<MonospaceFontPickerViewModel::Candidate> MonospaceFontPickerViewModel::build(const QStringList &installed,
                                                                                   const QStringList &catalog,
                                                                                   const QSet<QString> &downloaded)
{
    using C = AppMonospaceFontChoice::Value;
    QList<Candidate> all;
    int p = 0;
    for (const C choice :
         {AppMonospaceFontChoice::SfMono, AppMonospaceFontChoice::Menlo, AppMonospaceFontChoice::CourierNew}) {
        all << Candidate{AppMonospaceFontChoice::label(choice),
                         AppMonospaceFontChoice::fontFamily(choice),
                         QStringLiteral("appearanceSystem"),
                         choice,
                         false,
                         false,
                         p++};
    }
    QStringList offered;
    for (const QString &family : catalog) {
        if (catalogMonospace().contains(family))
            offered << family;
    }
    // 60 lies beyond the 14 preferred indexes, so unlisted families come after them and are then
    // ordered by name.
    const auto rank = [](const QString &family) {
        const qsizetype i = preferredCatalog().indexOf(family);
        return i < 0 ? 60 : static_cast<int>(i);
    };
    std::stable_sort(offered.begin(), offered.end(), [&](const QString &a, const QString &b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        return a.toLower() < b.toLower();
    });
    for (const QString &family : offered) {
        // "JetBrains Mono" has index 2 and gets priority 102; a family outside the preferred list
        // gets 160.
        const qsizetype i = preferredCatalog().indexOf(family);
        all << Candidate{family,
                         family,
                         QStringLiteral("Google"),
                         std::nullopt,
                         true,
                         downloaded.contains(family),
                         i < 0 ? 160 : 100 + static_cast<int>(i)};
    }
    for (const QString &family : installed) {
        if (isSystemMonospaceFamily(family))
            all << Candidate{family, family, QStringLiteral("appearanceSystem"), std::nullopt,
                             false,  false,  systemMonospacePriority(family)};
    }
    QList<Candidate> out;
    QSet<QString> keys;
    // The first candidate with a key wins, so a family listed twice by one source shows once. A
    // catalogue family that is also installed keeps two rows, since the prefixes differ.
    for (const Candidate &c : all) {
        if (!keys.contains(c.selectionKey())) {
            keys.insert(c.selectionKey());
            out << c;
        }
    }
    // Source and label decide only between equal priorities, such as the installed families at 50
    // or the catalogue families at 160.
    std::stable_sort(out.begin(), out.end(), [](const Candidate &a, const Candidate &b) {
        if (a.priority != b.priority)
            return a.priority < b.priority;
        if (a.source != b.source)
            return a.source < b.source;
        return a.label.toLower() < b.label.toLower();
    });
    return out;
}

QString MonospaceFontPickerViewModel::selectedKey() const
{
    const ThemeController *t = theme();
    if (!t)
        return {};
    const auto choice = t->monospaceFontChoice();
    if (choice == AppMonospaceFontChoice::Custom) {
        // A custom family is stored as one string for both origins. If it decodes as a Google
        // family it selects the catalogue row, otherwise the installed one.
        const QString custom = t->customMonospaceFontFamily().trimmed();
        if (const auto web = decodeGoogleFontFamily(custom))
            return QStringLiteral("google:") + *web;
        if (!custom.isEmpty())
            return QStringLiteral("system:") + custom;
        return QStringLiteral("choice:system");
    }
    // A named choice that is backed by a web font has its row among the catalogue families, so its
    // key takes that form.
    if (const auto web = AppMonospaceFontChoice::webFamily(choice))
        return QStringLiteral("google:") + *web;
    return QStringLiteral("choice:") + AppMonospaceFontChoice::name(choice);
}

void MonospaceFontPickerViewModel::start()
{
    // The page may call this again; the list is built once per view model.
    if (m_started)
        return;
    m_started = true;
    buildList();
}

QCoro::Task<> MonospaceFontPickerViewModel::buildList()
{
    // Guards against the page closing while the sources load.
    QPointer<MonospaceFontPickerViewModel> self(this);
    const WebFontCache::FontListSources sources = co_await WebFontCache::loadFontListSources();
    if (!self)
        co_return;
    m_candidates = build(sources.installed, sources.catalog, sources.downloaded);
    // Only the selected and the downloaded catalogue families are drawn in their own fonts.
    for (const Candidate &c : *m_candidates) {
        // ignoreFailure's task is not awaited, so the rows appear without waiting for the fonts.
        if (c.isGoogle && (c.downloaded || c.selectionKey() == selectedKey()))
            ignoreFailure(WebFontCatalog::shared().load(c.family));
    }
    emit changed();
}

QVariantList MonospaceFontPickerViewModel::rows() const
{
    QVariantList out;
    // An empty result here means that the list is still loading, which loading() reports.
    if (!m_candidates)
        return out;
    const QString selected = selectedKey();
    for (const Candidate &c : *m_candidates) {
        const bool isSelected = c.selectionKey() == selected;
        QString status;
        // A failure takes precedence over the other texts. The isGoogle test keeps an installed
        // family of the same name from showing it.
        if (c.isGoogle && c.family == m_failedFamily)
            status = AppStrings::t(QStringLiteral("appearanceDownloadFailed"));
        else if (c.isGoogle)
            status = c.downloaded ? AppStrings::t(QStringLiteral("appearanceGoogleDownloaded")) : c.source;
        else
            status = AppStrings::t(c.source);
        QStringList families;
        // A catalogue family neither selected nor downloaded keeps an empty list, so the page gets
        // no font of its own for that row.
        if (!c.isGoogle || isSelected || c.downloaded) {
            const QString wanted = c.isGoogle ? encodeGoogleFontFamily(c.family) : c.family;
            families = theme() ? theme()->installedFamilies({wanted}) : QStringList{c.family};
        }
        out << QVariantMap{{QStringLiteral("label"), AppStrings::t(c.label)},
                           {QStringLiteral("families"), families},
                           {QStringLiteral("status"), status},
                           {QStringLiteral("selected"), isSelected},
                           {QStringLiteral("downloading"), c.isGoogle && c.family == m_loadingFamily},
                           {QStringLiteral("failed"), c.isGoogle && c.family == m_failedFamily}};
    }
    return out;
}

void MonospaceFontPickerViewModel::choose(int row)
{
    ThemeController *t = theme();
    // The row is an index into m_candidates, which rows() lists in the same order.
    if (!t || !m_candidates || row < 0 || row >= m_candidates->size())
        return;
    // A copy, so the entry stays valid whatever the signals below set off.
    const Candidate c = m_candidates->at(row);
    if (c.choice && !c.isGoogle) {
        t->setMonospaceFontChoice(*c.choice);
        // Clearing the loading family also makes a load still under way drop its outcome in
        // track().
        m_loadingFamily.clear();
        m_failedFamily.clear();
        emit changed();
        return;
    }
    // The family is stored before the switch to Custom, because selectedKey() reads it as soon as
    // the choice is Custom.
    t->setCustomMonospaceFontFamily(c.isGoogle ? encodeGoogleFontFamily(c.family) : c.family);
    t->setMonospaceFontChoice(AppMonospaceFontChoice::Custom);
    if (c.isGoogle) {
        track(c.family);
    } else {
        m_loadingFamily.clear();
        m_failedFamily.clear();
        emit changed();
    }
}

// The family is passed by value because the coroutine needs it after choose() has returned.
QCoro::Task<> MonospaceFontPickerViewModel::track(QString family)
{
    QPointer<MonospaceFontPickerViewModel> self(this);
    m_loadingFamily = family;
    m_failedFamily.clear();
    emit changed();
    bool ok = true;
    try {
        co_await WebFontCatalog::shared().load(family);
    } catch (const std::exception &error) {
        qCInfo(lcSettings) << "code font" << family << "not loaded:" << error.what();
        ok = false;
    }
    // A newer choice replaces this one's outcome.
    if (!self || m_loadingFamily != family)
        co_return;
    m_loadingFamily.clear();
    if (!ok)
        m_failedFamily = family;
    emit changed();
}
