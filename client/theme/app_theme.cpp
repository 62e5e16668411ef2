/*
 * Holds the brand colour and the fixed theme colours and blur strengths. C++ and QML share one
 * object, so a brand set through applyBrand reaches QML bindings by way of brandChanged.
 */
#include "app_theme.h"

double AppGlassBlur::sigma(GlassBlur::Level level, bool desktop)
{
    switch (level) {
    case GlassBlur::Thin:
        return desktop ? 14 : 10;
    case GlassBlur::Regular:
        return desktop ? 24 : 18;
    case GlassBlur::Thick:
        return desktop ? 36 : 28;
    }
    return 0;
}

bool AppGlassBlur::desktop()
{
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    return false;
#else
    return true;
#endif
}

AppTheme &AppTheme::shared()
{
    // The object is never deleted, so it stays valid while other statics are torn down at exit.
    static AppTheme *theme = new AppTheme;
    return *theme;
}

AppTheme *AppTheme::create(QQmlEngine *, QJSEngine *)
{
    AppTheme *theme = &shared();
    // Without this the QML engine would own the singleton and delete it on shutdown, leaving
    // shared() with a dangling pointer.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void AppTheme::applyBrand(const QColor &color)
{
    AppTheme &theme = shared();
    const bool changed = theme.m_brand != color;
    theme.m_brand = color;
    theme.m_gradientTop = color;
    theme.m_gradientBottom = color;
    if (changed)
        emit theme.brandChanged();
}

QColor AppTheme::avatarColorOf(const QString &name)
{
    quint64 sum = 0;
    for (const char32_t codePoint : name.toUcs4())
        sum += codePoint;
    // The 8 must match the palette length. "Ab" sums to 65 + 98 = 163, which leaves 3 and picks
    // the fourth colour; an empty name picks the first.
    return shared().avatarPalette().at(static_cast<int>(sum % 8));
}

double AppTheme::glassSigma(GlassBlur::Level level) const
{
    return AppGlassBlur::sigma(level, AppGlassBlur::desktop());
}

QColor AppTheme::onlineDot() const { return QColor(0x34, 0xC7, 0x59); }
QColor AppTheme::unreadBadge() const { return QColor(0xFF, 0x3B, 0x30); }

QList<QColor> AppTheme::avatarPalette() const
{
    static const QList<QColor> palette{QColor(0x007AFF), QColor(0x34C759), QColor(0xFF9500), QColor(0xFF2D55),
                                       QColor(0xAF52DE), QColor(0x5AC8FA), QColor(0xFFCC00), QColor(0x5856D6)};
    return palette;
}
