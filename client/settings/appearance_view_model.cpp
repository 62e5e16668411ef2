/*
 * Presents the theme and app icon controllers to the appearance page and sends the page's choices
 * back to the theme. Getters compute their values when read; a changed signal from either
 * controller is passed on, and the setters for mode, colour and scale emit nothing themselves.
 * Controllers come from setControllers or else from the app's current ones, and the code allows
 * for null. Theme packs travel over the clipboard: export captures the controllers, with the
 * display settings, into a link, and import parses one and applies it to them.
 */
#include "appearance_view_model.h"

#include "app_icon_controller.h"
#include "app_icon_variant.h"
#include "theme/appearance_options.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"
#include "theme_pack.h"

#include <QClipboard>
#include <QGuiApplication>
#include <cmath>

namespace {

QString modeIcon(AppearanceMode::Value mode)
{
    switch (mode) {
    case AppearanceMode::System:
        return QStringLiteral("more");
    case AppearanceMode::Light:
        return QStringLiteral("eye");
    case AppearanceMode::Dark:
        return QStringLiteral("lock");
    }
    return QStringLiteral("more");
}

// The step is the span over the divisions: the font slider gets (1.4 - 0.8) / 24 = 0.025, the
// interface slider (1.5 - 0.66) / 84 = 0.01.
QVariantMap range(double from, double to, int divisions)
{
    return {
        {QStringLiteral("from"), from}, {QStringLiteral("to"), to}, {QStringLiteral("step"), (to - from) / divisions}};
}

} // namespace

AppearanceViewModel::AppearanceViewModel(QObject *parent) : QObject(parent)
{
    setControllers(nullptr, nullptr, nullptr);
}

void AppearanceViewModel::setControllers(ThemeController *theme, DisplaySettings *display, AppIconController *icons)
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_theme = theme;
    m_display = display;
    m_icons = icons;
    // The parameters hide the methods of the same name, so this-> is needed to reach the fallback
    // to the current controller when null was passed.
    if (ThemeController *t = this->theme())
        m_connections << connect(t, &ThemeController::changed, this, &AppearanceViewModel::changed);
    if (AppIconController *i = this->icons())
        m_connections << connect(i, &AppIconController::changed, this, &AppearanceViewModel::changed);
    emit changed();
}

ThemeController *AppearanceViewModel::theme() const { return m_theme ? m_theme.data() : ThemeController::current(); }
DisplaySettings *AppearanceViewModel::display() const
{
    return m_display ? m_display.data() : DisplaySettings::current();
}
AppIconController *AppearanceViewModel::icons() const
{
    return m_icons ? m_icons.data() : AppIconController::current();
}

void AppearanceViewModel::setPage(QQuickItem *page)
{
    if (page == m_pagePrompts.page())
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

const QList<QRgb> &AppearanceViewModel::swatchColors()
{
    // Position matters: markedSwatch returns an index into this list and chooseSwatch takes one.
    // The alpha byte belongs to the entries because markedSwatch compares whole ARGB values.
    static const QList<QRgb> colors{0xFF0099FF, 0xFF2DC100, 0xFF00C4B3, 0xFF4A6CF7, 0xFF8E7BFF, 0xFFFF5E7D,
                                    0xFFFA5151, 0xFFFF9500, 0xFFFFCC00, 0xFF9ACD32, 0xFF00A884, 0xFF32ADE6,
                                    0xFF5E5CE6, 0xFFAF52DE, 0xFFFF2D55, 0xFF8E8E93};
    return colors;
}

QString AppearanceViewModel::percentText(double value)
{
    // Rounding rather than truncating matters for binary fractions: 1.15 * 100 comes out just
    // under 115 and would otherwise read 114%.
    return QString::number(static_cast<int>(std::lround(value * 100.0))) + u'%';
}

double AppearanceViewModel::snap(double value, double min, double max, int divisions)
{
    // A NaN would survive the rounding and clamping below, so non-finite input becomes the
    // minimum.
    if (!std::isfinite(value))
        return min;
    const double step = (max - min) / divisions;
    // For the font scale, 0.93 lies 5.2 steps above 0.8, rounds to step 5 and gives 0.925; 2.0 is
    // clamped to step 24 and gives 1.4.
    const double position = std::clamp(std::round((value - min) / step), 0.0, double(divisions));
    // Rounded to the step's precision, so that 0.66 + 34 steps reads 1.0 exactly.
    return std::round((min + position * step) * 1000.0) / 1000.0;
}

QVariantMap AppearanceViewModel::fontScaleRange() { return range(kFontScaleMin, kFontScaleMax, kFontScaleDivisions); }

QVariantMap AppearanceViewModel::interfaceScaleRange()
{
    return range(kInterfaceScaleMin, kInterfaceScaleMax, kInterfaceScaleDivisions);
}

QVariantList AppearanceViewModel::modes() const
{
    const ThemeController *t = theme();
    QVariantList out;
    for (const auto mode : {AppearanceMode::System, AppearanceMode::Light, AppearanceMode::Dark}) {
        out << QVariantMap{{QStringLiteral("mode"), int(mode)},
                           {QStringLiteral("labelKey"), AppearanceMode::labelKey(mode)},
                           {QStringLiteral("icon"), modeIcon(mode)},
                           {QStringLiteral("selected"), t && t->mode() == mode}};
    }
    return out;
}

QVariantList AppearanceViewModel::swatches() const
{
    const int marked = markedSwatch();
    QVariantList out;
    for (qsizetype i = 0; i < swatchColors().size(); ++i) {
        out << QVariantMap{{QStringLiteral("color"), QColor::fromRgba(swatchColors()[i])},
                           {QStringLiteral("marked"), i == marked}};
    }
    return out;
}

int AppearanceViewModel::markedSwatch() const
{
    const ThemeController *t = theme();
    if (!t)
        return -1;
    // An exact match is needed: 0xFF2DC100 gives 1, while 0xFF2DC101 gives -1, and swatches() then
    // marks nothing.
    return static_cast<int>(swatchColors().indexOf(t->brandColor().rgba()));
}

double AppearanceViewModel::fontScale() const { return theme() ? theme()->fontScale() : 1.0; }
double AppearanceViewModel::interfaceScale() const { return theme() ? theme()->interfaceScale() : 1.0; }

int AppearanceViewModel::appIconVariant() const
{
    return icons() ? int(icons()->variant()) : int(AppIconVariant::DefaultIcon);
}

QString AppearanceViewModel::appIconLabelKey() const
{
    return AppIconVariant::labelKey(static_cast<AppIconVariant::Value>(appIconVariant()));
}

QString AppearanceViewModel::fontChainLabel() const { return theme() ? theme()->effectiveFontChainLabel() : QString(); }

void AppearanceViewModel::setMode(int mode)
{
    // The int comes from the page, so it is checked before the cast; the test relies on System and
    // Dark being the lowest and highest modes.
    if (ThemeController *t = theme(); t && mode >= AppearanceMode::System && mode <= AppearanceMode::Dark)
        t->setMode(static_cast<AppearanceMode::Value>(mode));
}

void AppearanceViewModel::chooseSwatch(int index)
{
    if (ThemeController *t = theme(); t && index >= 0 && index < swatchColors().size())
        t->setBrandColor(QColor::fromRgba(swatchColors()[index]));
}

void AppearanceViewModel::setFontScale(double value)
{
    ThemeController *t = theme();
    const double snapped = snap(value, kFontScaleMin, kFontScaleMax, kFontScaleDivisions);
    // A drag within one step changes nothing: at 0.925, a value of 0.93 snaps to 0.925 and is not
    // written again. The exact comparison suits values that came from snap, which rounds to three
    // decimals.
    if (t && snapped != t->fontScale())
        t->setFontScale(snapped);
}

void AppearanceViewModel::setInterfaceScale(double value)
{
    ThemeController *t = theme();
    const double snapped = snap(value, kInterfaceScaleMin, kInterfaceScaleMax, kInterfaceScaleDivisions);
    if (t && snapped != t->interfaceScale())
        t->setInterfaceScale(snapped);
}

void AppearanceViewModel::exportThemePack()
{
    ThemeController *t = theme();
    DisplaySettings *d = display();
    AppIconController *i = icons();
    // A pack is captured from all three controllers, so without one of them the clipboard is left
    // as it was and no toast appears.
    if (!t || !d || !i)
        return;
    QGuiApplication::clipboard()->setText(ThemePack::capture(*t, *d, *i).toShareLink());
    prompts().toast(QStringLiteral("themePackCopied"));
}

void AppearanceViewModel::importThemePack() { runImport(); }

QCoro::Task<> AppearanceViewModel::runImport()
{
    QPointer<AppearanceViewModel> self(this);
    const QString text = QGuiApplication::clipboard()->text().trimmed();
    std::optional<ThemePack> pack = ThemePack::tryParseLink(text);
    if (!pack)
        pack = ThemePack::tryParsePayload(text);
    ThemeController *t = theme();
    DisplaySettings *d = display();
    AppIconController *i = icons();
    // Unreadable text and a missing controller end in the same toast, before any setting is
    // touched.
    if (!pack || !t || !d || !i) {
        prompts().toast(QStringLiteral("themePackInvalid"));
        co_return;
    }
    // The pack lives in the coroutine's frame and so outlasts the wait; this object may not, hence
    // the check of self before the toast.
    co_await pack->apply(*t, *d, *i);
    if (self)
        self->prompts().toast(QStringLiteral("themePackApplied"));
}
