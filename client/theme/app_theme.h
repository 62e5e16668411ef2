#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QQmlEngine>

// The blur strengths of frosted surfaces.
namespace GlassBlur {
Q_NAMESPACE
QML_ELEMENT
enum Level { Thin, Regular, Thick };
Q_ENUM_NS(Level)
} // namespace GlassBlur

// The Gaussian sigma of a blur level, stronger on desktop platforms.
namespace AppGlassBlur {
double sigma(GlassBlur::Level level, bool desktop);
inline double thin(bool desktop = true) { return sigma(GlassBlur::Thin, desktop); }
inline double regular(bool desktop = true) { return sigma(GlassBlur::Regular, desktop); }
inline double thick(bool desktop = true) { return sigma(GlassBlur::Thick, desktop); }
// True on the desktop platforms this app is built for.
bool desktop();
} // namespace AppGlassBlur

// Process-wide theme constants; the brand colour follows the user's setting.
class AppTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Brand colour: buttons, switches, selected tiles.
    Q_PROPERTY(QColor brand READ brand NOTIFY brandChanged)
    // Fill of outgoing bubbles.
    Q_PROPERTY(QColor bubbleOutgoing READ bubbleOutgoing NOTIFY brandChanged)
    // Top and bottom stops of the brand gradient.
    Q_PROPERTY(QColor brandGradientTop READ brandGradientTop NOTIFY brandChanged)
    Q_PROPERTY(QColor brandGradientBottom READ brandGradientBottom NOTIFY brandChanged)
    // Online indicator.
    Q_PROPERTY(QColor onlineDot READ onlineDot CONSTANT)
    // Unread counters.
    Q_PROPERTY(QColor unreadBadge READ unreadBadge CONSTANT)
    // Red tags.
    Q_PROPERTY(QColor tagRed READ tagRed CONSTANT)
    // Colours of letter avatars, in order.
    Q_PROPERTY(QList<QColor> avatarPalette READ avatarPalette CONSTANT)

public:
    static AppTheme &shared();
    static AppTheme *create(QQmlEngine *engine, QJSEngine *scriptEngine);

    // Makes the colour the brand, the outgoing bubble fill and both gradient stops.
    static void applyBrand(const QColor &color);
    // The letter-avatar colour of a name: the sum of its code points modulo 8.
    static QColor avatarColorOf(const QString &name);
    Q_INVOKABLE QColor avatarColor(const QString &name) const { return avatarColorOf(name); }
    // The blur sigma of a level on this platform.
    Q_INVOKABLE double glassSigma(GlassBlur::Level level) const;

    QColor brand() const { return m_brand; }
    QColor bubbleOutgoing() const { return m_brand; }
    QColor brandGradientTop() const { return m_gradientTop; }
    QColor brandGradientBottom() const { return m_gradientBottom; }
    QColor onlineDot() const;
    QColor unreadBadge() const;
    QColor tagRed() const { return unreadBadge(); }
    QList<QColor> avatarPalette() const;

signals:
    void brandChanged();

private:
    AppTheme() = default;

    QColor m_brand{QColor(0x00, 0x7A, 0xFF)};
    QColor m_gradientTop{m_brand};
    QColor m_gradientBottom{m_brand};
};
