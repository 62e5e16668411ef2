/*
 * Holds the appearance settings, saves them to Preferences and turns them into the fonts and
 * colours of the interface. The constructor reads the stored values, makes itself the current
 * controller and then starts normalising font names and loading cached web fonts. A setter changes
 * its member, saves it and calls notify, which emits the specific signals and then changed,
 * forwarded to TextStyleNotifier. Font getters go from the settings through FontChain to stored
 * names and through installedFamilies to names the text engine knows; those lookups are kept in
 * m_resolvedFamilies until the fonts change.
 */
#include "theme_controller.h"

#include "app_font_choice.h"
#include "app_theme.h"
#include "emoji_font_catalog.h"
#include "font_chain.h"
#include "l10n/app_strings.h"
#include "linux_font_families.h"
#include "platform/preferences.h"
#include "system_font_catalog.h"
#include "web_font_catalog.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QPalette>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <vector>

Q_LOGGING_CATEGORY(lcTheme, "vesk.theme")

namespace {

// Must stay equal to EmojiFontChoice::systemKey(), since applyEmojiFont tests a choice with
// isSystem() while the controller compares its stored key with this one.
const QString kSystemEmoji = QStringLiteral("system");
const QString kSystemEmojiLabel = QStringLiteral("emojiFontCatalogSystemDefault");
// Set with every emoji choice this release saves: the stored key is then a manifest key.
const QString kEmojiKeyIsManifestKey = QStringLiteral("emojiFontChoiceIsManifestKey");

QPointer<ThemeController> &currentController()
{
    // The QPointer turns null when the controller is destroyed, so current() never returns a
    // dangling pointer. The controller constructed last is the current one.
    static QPointer<ThemeController> controller;
    return controller;
}

constexpr double kFontScaleMin = 0.8;
constexpr double kFontScaleMax = 1.4;
constexpr double kInterfaceScaleMin = 0.66;
constexpr double kInterfaceScaleMax = 1.5;

// A stored scale outside its range (or not a number) would break the scaled layout, so it
// is brought into range on read as well.
double readScale(const Preferences &prefs, const QString &key, double min, double max)
{
    const double value = prefs.getDouble(key).value_or(1.0);
    // Tested before the range, because NaN fails both comparisons below and std::clamp would hand
    // it back unchanged.
    if (!std::isfinite(value)) {
        qCWarning(lcTheme) << "stored" << key << "is not a number; using 1.0";
        return 1.0;
    }
    if (value < min || value > max)
        qCWarning(lcTheme) << "stored" << key << value << "is out of range; clamped";
    return std::clamp(value, min, max);
}

} // namespace

ThemeController::ThemeController(std::shared_ptr<Preferences> prefs, QObject *parent)
    : QObject(parent),
      m_prefs(std::move(prefs))
{
    // A newly added or removed font can change what a stored name resolves to, so the kept answers
    // are dropped.
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] { m_resolvedFamilies.clear(); });
    Preferences &p = *m_prefs;
    m_mode = AppearanceMode::fromName(p.getString(QStringLiteral("appearanceMode")).value_or(QString()))
                 .value_or(AppearanceMode::System);
    const qint64 argb = p.getInt(QStringLiteral("brandColor")).value_or(0xFF007AFFLL);
    // The colour is stored as a 64-bit integer; narrowing to 32 unsigned bits gives back the ARGB
    // value, even if it was stored as a negative number.
    m_brandColor = QColor::fromRgba(static_cast<QRgb>(static_cast<quint32>(argb)));
    m_monospace
        = AppMonospaceFontChoice::fromName(p.getString(QStringLiteral("monospaceFontChoice")).value_or(QString()))
              .value_or(AppMonospaceFontChoice::Menlo);
    m_customMonospace = p.getString(QStringLiteral("customMonospaceFontFamily")).value_or(QString()).trimmed();

    // Keys saved by this release are manifest keys already; only older ones are mapped.
    const QString storedEmoji = p.getString(QStringLiteral("emojiFontChoice")).value_or(QString());
    // The mark matters because "noto" is both a legacy key, mapped to "noto-mono", and a manifest
    // key. Mapping a marked "noto" would switch the user to another font.
    if (p.getBool(kEmojiKeyIsManifestKey).value_or(false))
        m_emojiKey = storedEmoji.trimmed().isEmpty() ? kSystemEmoji : storedEmoji.trimmed();
    else
        m_emojiKey = normalizeEmojiFontKey(storedEmoji);
    if (m_emojiKey == kSystemEmoji)
        m_emojiLabel = kSystemEmojiLabel;
    else
        m_emojiLabel = p.getString(QStringLiteral("emojiFontLabel")).value_or(m_emojiKey);
    m_emojiLicense = p.getString(QStringLiteral("emojiFontLicense")).value_or(QString());

    m_chain = cleanFontChain(p.getStringList(QStringLiteral("fontFallbackChain")).value_or(QStringList()));

    m_fontScale = readScale(p, QStringLiteral("fontScale"), kFontScaleMin, kFontScaleMax);
    m_interfaceScale = readScale(p, QStringLiteral("interfaceScale"), kInterfaceScaleMin, kInterfaceScaleMax);

    m_wallpaperId = p.getString(QStringLiteral("chatWallpaperId")).value_or(QStringLiteral("aurora"));
    m_reduceTransparency = p.getBool(QStringLiteral("reduceTransparency")).value_or(false);

    AppTheme::applyBrand(m_brandColor);

    m_systemDark = systemPrefersDark();
    if (qApp)
        qApp->installEventFilter(this);
    // Set before the signal below, so that a listener calling current() already finds this
    // controller.
    currentController() = this;
    connect(this, &ThemeController::changed, &TextStyleNotifier::shared(), &TextStyleNotifier::changed);
    emit TextStyleNotifier::shared().changed();

    // The task is not awaited: construction goes on while the host answers, and corrected names
    // arrive later through the signals.
    normalizeStoredFamilies();

    // Web fonts of the settings that are already on disk are drawn from the start; one that
    // loads later restyles the text.
    connect(&WebFontCatalog::shared(), &WebFontCatalog::fontLoaded, this, [this] {
        m_resolvedFamilies.clear();
        notify({&ThemeController::fontFamiliesChanged, &ThemeController::codeFontChanged});
    });
    loadCachedWebFonts();
}

// Starts loading the web fonts that the chain and the code font name. The code font's web family
// is added separately because the choice is stored by its own name, not by a family.
void ThemeController::loadCachedWebFonts()
{
    QStringList names = m_chain;
    names << m_customMonospace;
    if (const auto web = AppMonospaceFontChoice::webFamily(m_monospace))
        names << *web;
    for (const QString &name : std::as_const(names)) {
        // A "google:" name is decoded first. A plain name is loaded only if it is the web family
        // of the current monospace choice; other plain names are taken as installed fonts.
        if (const auto family = decodeGoogleFontFamily(name))
            WebFontCatalog::shared().loadCached(*family);
        else if (!name.isEmpty() && AppMonospaceFontChoice::webFamily(m_monospace) == name)
            WebFontCatalog::shared().loadCached(name);
    }
}

ThemeController::~ThemeController() = default;

ThemeController *ThemeController::current() { return currentController().data(); }

ThemeController *ThemeController::create(QQmlEngine *, QJSEngine *)
{
    ThemeController *controller = current();
    if (!controller) {
        // Lives for the rest of the process, like the one the root view makes.
        controller = new ThemeController(Preferences::shared(), qApp);
    }
    // Without this the QML engine would own the object returned by the factory and delete it on
    // shutdown, although C++ code still reaches it through current().
    QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
    return controller;
}

bool ThemeController::isDark() const
{
    switch (m_mode) {
    case AppearanceMode::Dark:
        return true;
    case AppearanceMode::Light:
        return false;
    case AppearanceMode::System:
        break;
    }
    return m_systemDark;
}

bool ThemeController::systemPrefersDark()
{
    if (!qApp)
        return false;
    // The palette stands in for a dark-mode flag: a window background with lightness below one
    // half counts as dark.
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightnessF() < 0.5;
}

bool ThemeController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        const bool dark = systemPrefersDark();
        if (dark != m_systemDark) {
            // Kept current in the fixed modes as well, so that switching back to System shows the
            // right state at once. The signal goes out only when the visible result depends on it.
            m_systemDark = dark;
            if (m_mode == AppearanceMode::System)
                notify({&ThemeController::darkChanged});
        }
    }
    return QObject::eventFilter(watched, event);
}

void ThemeController::setMode(AppearanceMode::Value mode)
{
    // Read before the mode changes, to tell whether the look really flips. Going from System on a
    // dark desktop to Dark emits modeChanged but not darkChanged.
    const bool wasDark = isDark();
    m_mode = mode;
    m_prefs->setString(QStringLiteral("appearanceMode"), AppearanceMode::name(mode));
    if (isDark() != wasDark)
        notify({&ThemeController::modeChanged, &ThemeController::darkChanged});
    else
        notify({&ThemeController::modeChanged});
}

void ThemeController::setBrandColor(const QColor &color)
{
    m_brandColor = color;
    // Going through quint32 keeps the stored number positive: the opaque default 0xFF007AFF is
    // saved as 4278221567.
    m_prefs->setInt(QStringLiteral("brandColor"), static_cast<qint64>(static_cast<quint32>(color.rgba())));
    AppTheme::applyBrand(color);
    notify({&ThemeController::brandColorChanged});
}

void ThemeController::setMonospaceFontChoice(AppMonospaceFontChoice::Value choice)
{
    m_monospace = choice;
    m_prefs->setString(QStringLiteral("monospaceFontChoice"), AppMonospaceFontChoice::name(choice));
    notify({&ThemeController::monospaceFontChoiceChanged, &ThemeController::codeFontChanged});
}

void ThemeController::setCustomMonospaceFontFamily(const QString &family)
{
    m_customMonospace = family.trimmed();
    m_prefs->setString(QStringLiteral("customMonospaceFontFamily"), m_customMonospace);
    notify({&ThemeController::customMonospaceFontFamilyChanged, &ThemeController::codeFontChanged});
}

QString ThemeController::normalizeEmojiFontKey(const QString &stored)
{
    const QString key = stored.trimmed();
    if (key.isEmpty() || key == kSystemEmoji)
        return kSystemEmoji;
    static const QHash<QString, QString> legacy{
        {QStringLiteral("notoColor"), QStringLiteral("noto")},
        {QStringLiteral("noto"), QStringLiteral("noto-mono")},
        {QStringLiteral("fluentMono"), QStringLiteral("fluent-mono")},
        {QStringLiteral("fluentFlat"), QStringLiteral("fluent-flat")},
        {QStringLiteral("openMoji"), QStringLiteral("openmoji")},
        {QStringLiteral("emojiTwo"), QStringLiteral("emojitwo")},
        {QStringLiteral("tossFace"), QStringLiteral("tossface")},
    };
    // A key outside the table is returned unchanged. The mapping must run only once per stored
    // value, since "notoColor" gives "noto" and a second pass would give "noto-mono". The
    // constructor does not save the mapped key, so an unmarked value is mapped afresh from its
    // stored form at each start.
    return legacy.value(key, key);
}

EmojiFontChoice ThemeController::emojiFont() const
{
    EmojiFontChoice choice;
    choice.key = m_emojiKey;
    choice.label = m_emojiLabel;
    if (!m_emojiLicense.isEmpty())
        choice.license = m_emojiLicense;
    // Empty until the font file is registered; until then fontFamilies() offers just the system
    // emoji family.
    choice.runtimeFamily = m_emojiRuntimeFamily;
    return choice;
}

void ThemeController::setEmojiFontCatalog(EmojiFontCatalog *catalog) { m_emojiCatalog = catalog; }

EmojiFontCatalog &ThemeController::emojiFontCatalog() const
{
    return m_emojiCatalog ? *m_emojiCatalog : EmojiFontCatalog::shared();
}

void ThemeController::applyEmojiFont(const EmojiFontChoice &choice)
{
    if (choice.isSystem()) {
        useSystemEmojiFont();
        return;
    }
    m_emojiKey = choice.key;
    m_emojiLabel = choice.label;
    m_emojiLicense = choice.license.value_or(QString());
    m_emojiRuntimeFamily = choice.runtimeFamily;
    m_prefs->setString(QStringLiteral("emojiFontChoice"), m_emojiKey);
    // Saved together with the key: without the mark the next start would run the key through the
    // legacy table.
    m_prefs->setBool(kEmojiKeyIsManifestKey, true);
    m_prefs->setString(QStringLiteral("emojiFontLabel"), m_emojiLabel);
    m_prefs->setString(QStringLiteral("emojiFontLicense"), m_emojiLicense);
    notify({&ThemeController::emojiFontChanged, &ThemeController::fontFamiliesChanged});
}

QCoro::Task<> ThemeController::setEmojiFont(EmojiFontManifestEntry entry)
{
    // The controller can be destroyed while the download runs, so no member may be touched after
    // the wait before this pointer is checked.
    QPointer<ThemeController> self(this);
    // If install throws, the error goes to the awaiting caller and the current choice and its
    // stored values stay as they were.
    const EmojiFontChoice choice = co_await emojiFontCatalog().install(std::move(entry));
    if (!self)
        co_return;
    applyEmojiFont(choice);
}

QCoro::Task<> ThemeController::loadSelectedEmojiFontIfAvailable()
{
    if (m_emojiKey == kSystemEmoji)
        co_return;
    QPointer<ThemeController> self(this);
    // A copy to compare with after the wait: if another font was chosen meanwhile, the family
    // found for this key must not be applied to it.
    const QString key = m_emojiKey;
    const std::optional<QString> runtimeFamily = co_await emojiFontCatalog().loadCached(key);
    if (!self || !runtimeFamily || m_emojiKey != key)
        co_return;
    // Kept in memory only, because a registration lasts no longer than the process; the next start
    // has to load the file again.
    m_emojiRuntimeFamily = runtimeFamily;
    notify({&ThemeController::emojiFontChanged, &ThemeController::fontFamiliesChanged});
}

void ThemeController::useSystemEmojiFont()
{
    m_emojiKey = kSystemEmoji;
    m_emojiLabel = kSystemEmojiLabel;
    m_emojiLicense.clear();
    m_emojiRuntimeFamily.reset();
    m_prefs->setString(QStringLiteral("emojiFontChoice"), kSystemEmoji);
    m_prefs->setBool(kEmojiKeyIsManifestKey, true);
    m_prefs->remove(QStringLiteral("emojiFontLabel"));
    // The constructor reads the licence whatever the key is, so one left behind would be shown
    // with the system font.
    m_prefs->remove(QStringLiteral("emojiFontLicense"));
    notify({&ThemeController::emojiFontChanged, &ThemeController::fontFamiliesChanged});
}

QStringList ThemeController::cleanFontChain(const QStringList &chain) { return FontChain::clean(chain); }

QStringList ThemeController::effectiveFontFamilyChain() const
{
    // The emoji families and the fixed tail are added here on each call and are not part of
    // m_chain, so the stored chain holds only the user's own entries.
    return FontChain::effective(m_chain, emojiFont().fontFamilies());
}

QString ThemeController::effectiveFontChainLabel() const
{
    return FontChain::chainLabel(m_chain, AppStrings::t(QStringLiteral("groupManagementNotSet")));
}

QString ThemeController::effectiveMonospaceFontLabel() const
{
    // Custom without a name shows the label of the choice itself, in line with codeStyle, which
    // then uses that choice's family.
    if (m_monospace == AppMonospaceFontChoice::Custom && !m_customMonospace.isEmpty())
        return displayStoredFontFamily(m_customMonospace);
    return AppStrings::t(AppMonospaceFontChoice::label(m_monospace));
}

QStringList ThemeController::installedFamilies(const QStringList &families) const
{
    return LinuxFontFamilies::resolveAll(families, [this](const QString &family) -> std::optional<QStringList> {
        // The catalogue's answer is final even when empty. Passing an unregistered emoji family on
        // to fontconfig would bring in a substitute font in its place.
        if (family.startsWith(QLatin1StringView("VeskEmoji_")))
            return emojiFontCatalog().engineFamilies(family);
        // A web font by the names the text engine gave it once loaded; not yet loaded, it
        // is left out.
        if (auto web = WebFontCatalog::shared().engineFamilies(family))
            return web;
        if (decodeGoogleFontFamily(family))
            return QStringList();
        // Asking the font database is slow and every styled text asks: kept until fonts change.
        auto it = m_resolvedFamilies.constFind(family);
        // The key is the stored name and the value the family found for it. The cache is filled
        // from a const method and emptied when the font database changes or a web font loads.
        if (it == m_resolvedFamilies.cend())
            it = m_resolvedFamilies.insert(family, LinuxFontFamilies::resolve(family));
        return QStringList{*it};
    });
}

QFont ThemeController::applyAppTextStyle(const AppTextStyleValue &style, bool bold) const
{
    const FontRequest request = FontChain::textStyle(m_chain, emojiFont().fontFamilies(), style.weight, bold);
    QFont font = style.baseFont();
    // Rounded to whole pixels, so size 17 at a scale of 1.1 gives 18.7 and then 19. The lower
    // bound of 1 is needed because Qt refuses a pixel size of zero or less.
    font.setPixelSize(std::max(1, qRound(style.size * textScale())));
    font.setFamilies(installedFamilies(request.families()));
    // Without a requested weight the base font's own stays. Bold always brings one: a style
    // without a weight is drawn at 600.
    if (request.weight)
        font.setWeight(static_cast<QFont::Weight>(*request.weight));
    return font;
}

QFont ThemeController::codeTextStyle(const AppTextStyleValue &style) const
{
    const FontRequest request = FontChain::codeStyle(m_monospace, m_customMonospace, style.weight);
    QFont font = style.baseFont();
    font.setPixelSize(std::max(1, qRound(style.size * textScale())));
    // Steers Qt toward a fixed-width font if none of the listed families can be used.
    font.setStyleHint(QFont::Monospace);
    font.setFamilies(installedFamilies(request.families()));
    return font;
}

QStringList ThemeController::fontFamilies() const
{
    return installedFamilies(FontChain::textStyle(m_chain, emojiFont().fontFamilies(), std::nullopt, false).families());
}

void ThemeController::applyApplicationFont() const
{
    const QStringList families = fontFamilies();
    QFont font = QGuiApplication::font();
    // An equal list is left alone, since setting the application font makes Qt announce a font
    // change to the whole program.
    if (families.isEmpty() || font.families() == families)
        return;
    font.setFamilies(families);
    QGuiApplication::setFont(font);
}

QStringList ThemeController::codeFontFamilies() const
{
    return installedFamilies(FontChain::codeStyle(m_monospace, m_customMonospace, std::nullopt).families());
}

QCoro::Task<> ThemeController::normalizeStoredFamilies()
{
    const QString custom = m_customMonospace;
    const QStringList chain = m_chain;
    if (custom.isEmpty() && chain.isEmpty())
        co_return;
    QPointer<ThemeController> self(this);
    // Both settings travel in one request: the code font at index 0, even when it is empty, and
    // the chain from index 1. The answer is split at the same place.
    const QStringList sent = QStringList{custom} + chain;
    const QStringList answer = co_await SystemFontCatalog::normalizeFamilies(sent);
    // A change made meanwhile wins.
    if (!self || answer.size() != sent.size() || m_customMonospace != custom || m_chain != chain)
        co_return;
    // The signals are collected and emitted after both members are updated, so no listener sees a
    // new code font beside an old chain.
    std::vector<void (ThemeController::*)()> changes;
    if (answer.first() != custom) {
        m_customMonospace = answer.first().trimmed();
        m_prefs->setString(QStringLiteral("customMonospaceFontFamily"), m_customMonospace);
        changes.insert(changes.end(),
                       {&ThemeController::customMonospaceFontFamilyChanged, &ThemeController::codeFontChanged});
    }
    const QStringList normalized = answer.mid(1);
    if (normalized != chain) {
        // Cleaned again because two stored names can normalise to the same family; only the first
        // is kept.
        m_chain = cleanFontChain(normalized);
        m_prefs->setStringList(QStringLiteral("fontFallbackChain"), m_chain);
        changes.insert(changes.end(),
                       {&ThemeController::fontFallbackChainChanged, &ThemeController::fontFamiliesChanged});
    }
    if (changes.empty())
        co_return;
    // Listeners are notified once.
    for (const auto signal : changes)
        emit(this->*signal)();
    emit changed();
}

void ThemeController::setFontFallbackChain(const QStringList &chain)
{
    m_chain = cleanFontChain(chain);
    m_prefs->setStringList(QStringLiteral("fontFallbackChain"), m_chain);
    notify({&ThemeController::fontFallbackChainChanged, &ThemeController::fontFamiliesChanged});
}

void ThemeController::addFontToFallbackChain(const QString &family)
{
    QStringList chain = m_chain;
    chain.append(family);
    // Cleaning keeps the first occurrence, so adding a family already in the chain leaves it where
    // it was.
    setFontFallbackChain(chain);
}

void ThemeController::moveFontInFallbackChain(int from, int to)
{
    if (from < 0 || from >= m_chain.size())
        return;
    QStringList chain = m_chain;
    // The target is the position in the finished chain. In A, B, C, moving 0 to 2 takes out A,
    // leaving B, C, and inserts it at 2 for B, C, A. Too large a target means the end, a negative
    // one the start.
    const int target = std::clamp(to, 0, static_cast<int>(chain.size()) - 1);
    const QString entry = chain.takeAt(from);
    chain.insert(target, entry);
    setFontFallbackChain(chain);
}

void ThemeController::removeFontFromFallbackChainAt(int index)
{
    if (index < 0 || index >= m_chain.size())
        return;
    QStringList chain = m_chain;
    chain.removeAt(index);
    setFontFallbackChain(chain);
}

void ThemeController::setFontScale(double scale)
{
    // A scale of 2.0 becomes 1.4. NaN or infinity keeps the present value, which is still saved
    // and announced.
    m_fontScale = std::isfinite(scale) ? std::clamp(scale, kFontScaleMin, kFontScaleMax) : m_fontScale;
    m_prefs->setDouble(QStringLiteral("fontScale"), m_fontScale);
    notify({&ThemeController::fontScaleChanged});
}

void ThemeController::setInterfaceScale(double scale)
{
    m_interfaceScale
        = std::isfinite(scale) ? std::clamp(scale, kInterfaceScaleMin, kInterfaceScaleMax) : m_interfaceScale;
    m_prefs->setDouble(QStringLiteral("interfaceScale"), m_interfaceScale);
    notify({&ThemeController::interfaceScaleChanged});
}

// Emits the given signals in order and then changed exactly once, so a listener that restyles on
// changed runs once per call however many settings signals were listed. The members must already
// hold their new values.
void ThemeController::notify(std::initializer_list<void (ThemeController::*)()> signalList)
{
    for (const auto signal : signalList) {
        // Raised before the signal goes out, so a listener reading the revision in its handler
        // gets the new number.
        if (signal == &ThemeController::codeFontChanged)
            ++m_codeFontRevision;
        emit(this->*signal)();
    }
    emit changed();
}

void ThemeController::setChatWallpaperId(const QString &id)
{
    // Setting the same value again neither writes the preference nor emits a signal;
    // setReduceTransparency does likewise.
    if (id == m_wallpaperId)
        return;
    m_wallpaperId = id;
    m_prefs->setString(QStringLiteral("chatWallpaperId"), id);
    notify({&ThemeController::chatWallpaperIdChanged});
}

void ThemeController::setReduceTransparency(bool on)
{
    if (on == m_reduceTransparency)
        return;
    m_reduceTransparency = on;
    m_prefs->setBool(QStringLiteral("reduceTransparency"), on);
    notify({&ThemeController::reduceTransparencyChanged});
}
