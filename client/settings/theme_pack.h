#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <optional>

class AppIconController;
class DisplaySettings;
class ThemeController;

// A shareable snapshot of the appearance, carried in a link as base64url JSON.
struct ThemePack {
    int v = 1;
    std::optional<QString> appearanceMode;
    // 32-bit ARGB.
    std::optional<qint64> brandColor;
    std::optional<QString> chatWallpaperId;
    std::optional<double> fontScale;
    std::optional<double> interfaceScale;
    std::optional<bool> showMessageMetaIndicators;
    std::optional<bool> showMemberTags;
    std::optional<bool> circularGroupAvatars;
    std::optional<bool> reduceTransparency;
    std::optional<QString> appIconId;

    // Every field of the current settings.
    static ThemePack capture(const ThemeController &theme, const DisplaySettings &display,
                             const AppIconController &appIcon);

    QJsonObject toJson() const;
    // The JSON text: "v" first, then the present fields in their fixed order.
    QByteArray toJsonText() const;
    // The JSON text as base64url without trailing "=".
    QString payload() const;
    // "https://<host>/theme#<payload>".
    QString toShareLink(const QString &host = linkHost()) const;

    // A pack from an app link (vesk://theme?d=...) or a web link on the theme host under
    // /theme (payload in the fragment, else in "d"); nothing for anything else.
    static std::optional<ThemePack> tryParseLink(const QString &text, const QString &host = linkHost());
    // A pack from a bare payload, or nothing.
    static std::optional<ThemePack> tryParsePayload(const QString &text);
    // Throws FormatError for a member of the wrong type.
    static ThemePack fromJson(const QJsonObject &json);

    // Sets each present field; names that match nothing known are skipped.
    QCoro::Task<> apply(ThemeController &theme, DisplaySettings &display, AppIconController &appIcon) const;

    // The brand colour a pack's number stands for: within 32 bits and fully opaque.
    static QColor clampedBrandColor(qint64 argb);

    // The product's web domain, a build setting.
    static QString linkHost();
};
