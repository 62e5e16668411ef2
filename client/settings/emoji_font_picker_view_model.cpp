/*
 * Serves the emoji-font page: it turns the catalogue's manifest into rows and applies the chosen
 * font through the theme. start() and retry() run loadManifest(), which stores either the entries
 * or a failure, and rows() rebuilds the list from that state on each read. choose() maps a row
 * number back to an entry and hands it to install(), which records the key being downloaded and
 * the key that failed. changed() is the one notify signal, so the state must be set before it is
 * emitted.
 */
#include "emoji_font_picker_view_model.h"

#include "l10n/app_strings.h"
#include "theme/emoji_font_catalog.h"
#include "theme/theme_controller.h"

#include <QHash>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

EmojiFontPickerViewModel::EmojiFontPickerViewModel(QObject *parent) : QObject(parent) { setTheme(nullptr); }

void EmojiFontPickerViewModel::setTheme(ThemeController *theme)
{
    // The old connection goes first, or a replaced theme would keep firing changed() here. On the
    // call from the constructor the handle is still empty and disconnecting it does nothing.
    disconnect(m_connection);
    m_theme = theme;
    // Connects to the resolved theme, so passing null follows whichever theme is current at this
    // call.
    if (ThemeController *t = this->theme())
        m_connection = connect(t, &ThemeController::emojiFontChanged, this, &EmojiFontPickerViewModel::changed);
    emit changed();
}

ThemeController *EmojiFontPickerViewModel::theme() const
{
    // The QPointer turns null when the given theme is destroyed, and the current theme then takes
    // over. That one may be null too, so callers check the result.
    return m_theme ? m_theme.data() : ThemeController::current();
}

QString EmojiFontPickerViewModel::subtitle(const EmojiFontManifestEntry &entry)
{
    // Empty parts are left out, so the separator stands only between two real ones: licence "OFL"
    // with version "15.1" gives "OFL · Emoji 15.1", and without the licence just "Emoji 15.1".
    QStringList parts;
    if (!entry.license.isEmpty())
        parts << entry.license;
    if (!entry.emojiVersion.isEmpty())
        parts << QStringLiteral("Emoji ") + entry.emojiVersion;
    return parts.join(QStringLiteral(" · "));
}

QString EmojiFontPickerViewModel::previewFor(const QString &key)
{
    static const QHash<QString, QString> previews{{"system", "noto"},
                                                  {"noto", "noto"},
                                                  {"noto-mono", "noto-mono"},
                                                  {"blobmoji", "blobmoji"},
                                                  {"fluent", "fluent"},
                                                  {"fluent-flat", "fluent-flat"},
                                                  {"fluent-mono", "fluent-mono"},
                                                  {"twemoji", "twemoji"},
                                                  {"openmoji", "openmoji"},
                                                  {"emojitwo", "emojitwo"},
                                                  {"tossface", "tossface"}};
    // A key without an entry in the table falls back to the picture that "system" also uses.
    return previews.value(key, QStringLiteral("noto"));
}

void EmojiFontPickerViewModel::start()
{
    // The flag is never cleared, so repeated calls start one load; after a failure only retry()
    // loads again.
    if (m_started)
        return;
    m_started = true;
    loadManifest();
}

void EmojiFontPickerViewModel::retry()
{
    if (!m_failed)
        return;
    // Clearing the failure makes loading() true again, since there are no entries either, and
    // rows() becomes empty until the answer comes. It also makes a second retry() during the load
    // return early.
    m_failed = false;
    emit changed();
    loadManifest();
}

QCoro::Task<> EmojiFontPickerViewModel::loadManifest()
{
    // The object may be destroyed while the coroutine is suspended, so no member may be touched
    // after the await until this pointer has been checked.
    QPointer<EmojiFontPickerViewModel> self(this);
    ThemeController *t = theme();
    EmojiFontCatalog &catalog = t ? t->emojiFontCatalog() : EmojiFontCatalog::shared();
    // Taken before the await, so it describes the catalogue as it was when this load began.
    const bool unset = !catalog.hasManifestAddress();
    std::optional<QList<EmojiFontManifestEntry>> entries;
    try {
        // An exception leaves entries without a value, which becomes m_failed below.
        entries = co_await catalog.loadManifest();
    } catch (const std::exception &error) {
        qCInfo(lcSettings) << "emoji-font catalogue unavailable:" << error.what();
    }
    if (!self)
        co_return;
    m_entries = entries;
    // An empty list still has a value and counts as loaded; rows() then holds the system row
    // alone.
    m_failed = !entries;
    m_unset = unset;
    emit changed();
}

QVariantList EmojiFontPickerViewModel::rows() const
{
    QVariantList out;
    // While loading there are no rows at all, not even the system one.
    if (!m_entries && !m_failed)
        return out;
    const QString current = theme() ? theme()->emojiFontChoice() : QStringLiteral("system");
    out << QVariantMap{{QStringLiteral("key"), QStringLiteral("system")},
                       {QStringLiteral("title"), AppStrings::t(QStringLiteral("emojiFontCatalogSystemDefault"))},
                       {QStringLiteral("subtitle"), AppStrings::t(QStringLiteral("appearanceSystemEmojiFont"))},
                       {QStringLiteral("preview"), previewFor(QStringLiteral("system"))},
                       {QStringLiteral("selected"), current == u"system"},
                       {QStringLiteral("downloading"), false},
                       {QStringLiteral("failed"), false}};
    if (!m_entries)
        return out;
    for (const EmojiFontManifestEntry &e : *m_entries) {
        // The failed row stays in the list and can be chosen again; its subtitle is wrapped in the
        // failure text instead of being replaced.
        const bool failedRow = e.key == m_failedKey;
        const QString sub = subtitle(e);
        out << QVariantMap{
            {QStringLiteral("key"), e.key},
            {QStringLiteral("title"), e.label},
            {QStringLiteral("subtitle"),
             failedRow ? AppStrings::t(QStringLiteral("appearanceFontDownloadFailedName"), {{"value1", sub}}) : sub},
            {QStringLiteral("preview"), previewFor(e.key)},
            {QStringLiteral("selected"), current == e.key},
            {QStringLiteral("downloading"), e.key == m_downloadingKey},
            {QStringLiteral("failed"), failedRow}};
    }
    return out;
}

void EmojiFontPickerViewModel::choose(int row)
{
    ThemeController *t = theme();
    // Row 0 is the system font, so entry n sits at row n + 1 and the row may equal the list's
    // size: with 3 entries, rows 0 to 3 pass. After a failed load only row 0 passes, and while
    // loading none does.
    if (!t || row < 0 || row > (m_entries ? m_entries->size() : 0) || (!m_entries && !m_failed))
        return;
    if (row == 0) {
        t->useSystemEmojiFont();
        m_downloadingKey.clear();
        m_failedKey.clear();
        emit changed();
        return;
    }
    // While a download is marked, choosing another catalogue font is ignored; the system row is
    // handled above and stays available.
    if (!m_downloadingKey.isEmpty())
        return;
    install(m_entries->at(row - 1));
}

// The entry is taken by value so the coroutine owns its copy across the await, whatever happens to
// m_entries meanwhile.
QCoro::Task<> EmojiFontPickerViewModel::install(EmojiFontManifestEntry entry)
{
    QPointer<EmojiFontPickerViewModel> self(this);
    QPointer<ThemeController> t(theme());
    // Set before the first suspension, so the next choose() already sees the download as running.
    m_downloadingKey = entry.key;
    m_failedKey.clear();
    emit changed();
    bool ok = true;
    try {
        co_await t->setEmojiFont(entry);
    } catch (const std::exception &error) {
        qCInfo(lcSettings) << "emoji font" << entry.key << "not applied:" << error.what();
        ok = false;
    }
    if (!self)
        co_return;
    // The failed key stays until the next install or a switch to the system font clears it.
    if (!ok)
        m_failedKey = entry.key;
    m_downloadingKey.clear();
    emit changed();
}
