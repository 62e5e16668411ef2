#pragma once

#include "theme/app_colors.h"
#include "theme/app_theme.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>

// Colours of one frosted surface: the blur and the three stops of its sheen gradient.
struct FrostedLook {
    double sigma = 0;
    QColor top;
    QColor middle;
    QColor bottom;
};

// The recipe of frosted surfaces, shared by every glass view.
class FrostedStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FrostedStyle(QObject *parent = nullptr) : QObject(parent) {}

    // Source over: the colour laid over the base.
    static QColor over(const QColor &top, const QColor &base);
    static QColor withOpacity(const QColor &color, double opacity);

    // The look of a surface of a level; an invalid fill or tint counts as none.
    static FrostedLook look(const AppPalette &palette, GlassBlur::Level level, const QColor &fillColor,
                            const QColor &tintColor, bool reduceTransparency, bool desktop = true);
    // The look of a header bar (always the regular level).
    static FrostedLook barLook(const AppPalette &palette, bool reduceTransparency, bool desktop = true);
    // Tile width of an icon grid with 8 between tiles.
    static double iconGridTileWidth(double width, int columns);

    Q_INVOKABLE double sigma(GlassBlur::Level level, bool reduceTransparency) const;
    Q_INVOKABLE QColor gradientTop(GlassBlur::Level level, const QVariant &fillColor, const QVariant &tintColor,
                                   bool reduce, bool dark) const;
    Q_INVOKABLE QColor gradientMiddle(GlassBlur::Level level, const QVariant &fillColor, const QVariant &tintColor,
                                      bool reduce, bool dark) const;
    Q_INVOKABLE QColor gradientBottom(GlassBlur::Level level, const QVariant &fillColor, const QVariant &tintColor,
                                      bool reduce, bool dark) const;
    Q_INVOKABLE QColor barTop(bool reduce, bool dark) const { return barLook(AppColors::of(dark), reduce).top; }
    Q_INVOKABLE QColor barMiddle(bool reduce, bool dark) const { return barLook(AppColors::of(dark), reduce).middle; }
    Q_INVOKABLE double barSigma(bool reduce) const
    {
        return reduce ? 0 : AppGlassBlur::regular(AppGlassBlur::desktop());
    }
    Q_INVOKABLE double tileWidth(double width, int columns) const { return iconGridTileWidth(width, columns); }
    Q_INVOKABLE QColor overlay(const QColor &top, const QColor &base) const { return over(top, base); }
    Q_INVOKABLE QColor opacity(const QColor &color, double value) const { return withOpacity(color, value); }
};
