#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

// Colour from a 24-bit RGB number and an alpha fraction.
QColor rgb(quint32 rgb24, double alpha = 1.0);

// The 28 colour tokens of one brightness.
struct AppPalette {
    QColor background;
    QColor surface;
    QColor tabHeader;
    QColor card;
    QColor header;
    QColor groupedBackground;
    QColor clear;
    QColor fill;
    QColor bottomBar;
    QColor banner;
    QColor incomingBubble;
    QColor incomingText;
    QColor textPrimary;
    QColor textSecondary;
    QColor textTertiary;
    QColor separator;
    QColor accent;
    QColor hover;
    QColor pressed;
    QColor selection;
    QColor barrier;
    QColor shadow;
    QColor glass;
    QColor glassThick;
    QColor glassBorder;
    QColor glassHighlight;
    QColor accentGlass;
    QColor outgoingBubbleBorder;

    static const AppPalette &light();
    static const AppPalette &dark();
    // Every token interpolated towards the other palette at t.
    AppPalette lerp(const AppPalette &other, double t) const;
    bool operator==(const AppPalette &other) const;
};

// The palette of the current theme brightness, for QML. Follows the current
// ThemeController; all tokens change together.
class AppColors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Page background.
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    // Translucent surface.
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    // Header band of the main tabs.
    Q_PROPERTY(QColor tabHeader READ tabHeader NOTIFY changed)
    // Cards and grouped sections.
    Q_PROPERTY(QColor card READ card NOTIFY changed)
    // Headers of pushed screens.
    Q_PROPERTY(QColor header READ header NOTIFY changed)
    // Opaque secondary background.
    Q_PROPERTY(QColor groupedBackground READ groupedBackground NOTIFY changed)
    // Fully transparent.
    Q_PROPERTY(QColor clear READ clear NOTIFY changed)
    // Control fill.
    Q_PROPERTY(QColor fill READ fill NOTIFY changed)
    // Tab strips at the bottom of panels.
    Q_PROPERTY(QColor bottomBar READ bottomBar NOTIFY changed)
    // Notice banners.
    Q_PROPERTY(QColor banner READ banner NOTIFY changed)
    // Incoming bubble fill.
    Q_PROPERTY(QColor incomingBubble READ incomingBubble NOTIFY changed)
    // Text in incoming bubbles.
    Q_PROPERTY(QColor incomingText READ incomingText NOTIFY changed)
    // Primary text.
    Q_PROPERTY(QColor textPrimary READ textPrimary NOTIFY changed)
    // Secondary text.
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY changed)
    // Detail text.
    Q_PROPERTY(QColor textTertiary READ textTertiary NOTIFY changed)
    // Separators.
    Q_PROPERTY(QColor separator READ separator NOTIFY changed)
    // Links and accents.
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    // Hover overlay.
    Q_PROPERTY(QColor hover READ hover NOTIFY changed)
    // Pressed overlay.
    Q_PROPERTY(QColor pressed READ pressed NOTIFY changed)
    // Selected row.
    Q_PROPERTY(QColor selection READ selection NOTIFY changed)
    // Modal barrier.
    Q_PROPERTY(QColor barrier READ barrier NOTIFY changed)
    // Base colour of shadows.
    Q_PROPERTY(QColor shadow READ shadow NOTIFY changed)
    // Tint of thin and regular frosted surfaces.
    Q_PROPERTY(QColor glass READ glass NOTIFY changed)
    // Tint of thick frosted surfaces.
    Q_PROPERTY(QColor glassThick READ glassThick NOTIFY changed)
    // Hairline borders of glass.
    Q_PROPERTY(QColor glassBorder READ glassBorder NOTIFY changed)
    // Top highlight of frosted surfaces.
    Q_PROPERTY(QColor glassHighlight READ glassHighlight NOTIFY changed)
    // Translucent accent.
    Q_PROPERTY(QColor accentGlass READ accentGlass NOTIFY changed)
    // Border of outgoing bubbles.
    Q_PROPERTY(QColor outgoingBubbleBorder READ outgoingBubbleBorder NOTIFY changed)
    // Whether the dark palette is shown.
    Q_PROPERTY(bool dark READ isDark NOTIFY changed)

public:
    explicit AppColors(QObject *parent = nullptr);

    // The palette of a theme: the dark or light one.
    static const AppPalette &of(bool dark) { return dark ? AppPalette::dark() : AppPalette::light(); }
    const AppPalette &palette() const { return of(m_dark); }
    bool isDark() const { return m_dark; }

    QColor background() const { return palette().background; }
    QColor surface() const { return palette().surface; }
    QColor tabHeader() const { return palette().tabHeader; }
    QColor card() const { return palette().card; }
    QColor header() const { return palette().header; }
    QColor groupedBackground() const { return palette().groupedBackground; }
    QColor clear() const { return palette().clear; }
    QColor fill() const { return palette().fill; }
    QColor bottomBar() const { return palette().bottomBar; }
    QColor banner() const { return palette().banner; }
    QColor incomingBubble() const { return palette().incomingBubble; }
    QColor incomingText() const { return palette().incomingText; }
    QColor textPrimary() const { return palette().textPrimary; }
    QColor textSecondary() const { return palette().textSecondary; }
    QColor textTertiary() const { return palette().textTertiary; }
    QColor separator() const { return palette().separator; }
    QColor accent() const { return palette().accent; }
    QColor hover() const { return palette().hover; }
    QColor pressed() const { return palette().pressed; }
    QColor selection() const { return palette().selection; }
    QColor barrier() const { return palette().barrier; }
    QColor shadow() const { return palette().shadow; }
    QColor glass() const { return palette().glass; }
    QColor glassThick() const { return palette().glassThick; }
    QColor glassBorder() const { return palette().glassBorder; }
    QColor glassHighlight() const { return palette().glassHighlight; }
    QColor accentGlass() const { return palette().accentGlass; }
    QColor outgoingBubbleBorder() const { return palette().outgoingBubbleBorder; }

signals:
    void changed();

private:
    void follow();

    bool m_dark = false;
};
