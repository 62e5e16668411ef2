/*
 * Carries a set of appearance settings between the live controllers, JSON and a shareable link.
 * Outward, capture reads the controllers, toJsonText writes the members that are set, and payload
 * and toShareLink wrap that text as base64url. Inward, tryParseLink finds the payload,
 * tryParsePayload decodes it and fromJson checks the member types; malformed input ends as an
 * empty optional there, while a direct caller of fromJson gets a FormatError. Values are judged
 * only in apply, which leaves a setting alone when its member is unset.
 */
#include "theme_pack.h"

#include "app_icon_controller.h"
#include "platform/app_errors.h"
#include "tdlib/json_helpers.h"
#include "theme/app_theme.h"
#include "theme/appearance_options.h"
#include "theme/chat_wallpaper.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

#ifndef VESK_THEME_LINK_HOST
// Applies only when the build does not define its own host.
#define VESK_THEME_LINK_HOST "vesk.app"
#endif

namespace {

// QJsonDocument takes an array or object at the top, so the text is escaped inside a one-element
// array and the brackets are cut off: ["dark"] becomes "dark" with its quotes kept.
QByteArray jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Doubles keep a fractional part, so that a scale of 1 reads as 1.0.
QByteArray jsonDouble(double value)
{
    // The shortest form that reads back as the same double: 1.25 stays 1.25, while 1 comes out
    // without a point and gets .0 below.
    QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains('.') && !text.contains('e') && !text.contains("inf") && !text.contains("nan"))
        text += ".0";
    return text;
}

// Tells an absent member from a bad one: absent gives an empty optional, any other type throws. A
// JSON null is present with its own type, so it throws too. The reader runs only after the type
// has matched.
template <typename T>
std::optional<T> member(const QJsonObject &json, const char *name, QJsonValue::Type type, T (*read)(const QJsonValue &))
{
    const QJsonValue value = json.value(QLatin1StringView(name));
    if (value.isUndefined())
        return std::nullopt;
    if (value.type() != type)
        throw FormatError(QStringLiteral("theme pack member %1 has the wrong type").arg(QLatin1StringView(name)));
    return read(value);
}

QString readText(const QJsonValue &value) { return value.toString(); }
double readDouble(const QJsonValue &value) { return value.toDouble(); }
bool readBool(const QJsonValue &value) { return value.toBool(); }
qint64 readInteger(const QJsonValue &value)
{
    // JSON numbers arrive as doubles. One that yields no integer throws, which makes
    // tryParsePayload refuse the whole pack rather than drop the member.
    if (const auto number = TdJson::truncatedInteger(value.toDouble()))
        return *number;
    throw FormatError(QStringLiteral("theme pack member is a number outside the integer range"));
}

// The theme host itself or one of its subdomains.
bool isThemeHost(const QString &host, const QString &themeHost)
{
    const QString lower = host.toLower();
    const QString wanted = themeHost.toLower();
    // The dot in front keeps lookalikes out: for vesk.app, go.vesk.app matches but notvesk.app
    // does not. An empty theme host matches nothing.
    return !wanted.isEmpty() && (lower == wanted || lower.endsWith(u'.' + wanted));
}

} // namespace

QColor ThemePack::clampedBrandColor(qint64 argb)
{
    // A pack from outside may carry any number: only the low 32 bits are a colour, and a
    // translucent accent would leave buttons and marks unreadable, so it is made opaque.
    const quint32 bits = static_cast<quint32>(std::clamp<qint64>(argb, 0, 0xFFFFFFFFLL));
    // Numbers outside the range saturate instead of wrapping: -5 becomes 0 and so opaque black,
    // and anything above 0xFFFFFFFF becomes white. Within it only the alpha changes, so 0x80112233
    // gives 0xFF112233.
    return QColor::fromRgba(static_cast<QRgb>(bits | 0xFF000000u));
}

QString ThemePack::linkHost() { return QStringLiteral(VESK_THEME_LINK_HOST); }

ThemePack ThemePack::capture(const ThemeController &theme, const DisplaySettings &display,
                             const AppIconController &appIcon)
{
    ThemePack pack;
    pack.appearanceMode = AppearanceMode::name(theme.mode());
    // Going through an unsigned 32-bit value keeps the number positive, within the range
    // clampedBrandColor accepts: 0xFF3366CC is stored as 4281558732.
    pack.brandColor = static_cast<qint64>(static_cast<quint32>(theme.brandColor().rgba()));
    pack.chatWallpaperId = theme.chatWallpaperId();
    pack.fontScale = theme.fontScale();
    pack.interfaceScale = theme.interfaceScale();
    pack.showMessageMetaIndicators = display.showMessageMetaIndicators();
    pack.showMemberTags = display.showMemberTags();
    pack.circularGroupAvatars = display.circularGroupAvatars();
    pack.reduceTransparency = theme.reduceTransparency();
    pack.appIconId = AppIconVariant::key(appIcon.variant());
    return pack;
}

// Parses the text form back, so toJsonText alone decides which members are written.
QJsonObject ThemePack::toJson() const { return QJsonDocument::fromJson(toJsonText()).object(); }

QByteArray ThemePack::toJsonText() const
{
    // Built by hand because a QJsonObject sorts its keys, while here the members keep the order of
    // the calls below. The version is written unconditionally and first, so add can put a comma
    // before each member without checking.
    QByteArray text = "{\"v\":" + QByteArray::number(v);
    const auto add
        = [&text](const char *key, const QByteArray &value) { text += ",\"" + QByteArray(key) + "\":" + value; };
    const auto flag = [](bool on) { return on ? QByteArray("true") : QByteArray("false"); };
    // Unset members are left out rather than written as null, which fromJson would reject.
    if (appearanceMode)
        add("appearanceMode", jsonString(*appearanceMode));
    if (brandColor)
        add("brandColor", QByteArray::number(*brandColor));
    if (chatWallpaperId)
        add("chatWallpaperId", jsonString(*chatWallpaperId));
    if (fontScale)
        add("fontScale", jsonDouble(*fontScale));
    if (interfaceScale)
        add("interfaceScale", jsonDouble(*interfaceScale));
    if (showMessageMetaIndicators)
        add("showMessageMetaIndicators", flag(*showMessageMetaIndicators));
    if (showMemberTags)
        add("showMemberTags", flag(*showMemberTags));
    if (circularGroupAvatars)
        add("circularGroupAvatars", flag(*circularGroupAvatars));
    if (reduceTransparency)
        add("reduceTransparency", flag(*reduceTransparency));
    if (appIconId)
        add("appIconId", jsonString(*appIconId));
    return text + '}';
}

QString ThemePack::payload() const
{
    // The base64url alphabet without padding needs no escaping in a link; tryParsePayload puts the
    // padding back.
    return QString::fromLatin1(toJsonText().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString ThemePack::toShareLink(const QString &host) const
{
    // The payload goes in the fragment, which browsers do not send to the server.
    return QStringLiteral("https://") + host + QStringLiteral("/theme#") + payload();
}

std::optional<ThemePack> ThemePack::tryParseLink(const QString &text, const QString &host)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    QString payload;
    if (scheme == QLatin1StringView("vesk") && url.host().toLower() == QLatin1StringView("theme")) {
        payload = QUrlQuery(url).queryItemValue(QStringLiteral("d"), QUrl::FullyDecoded);
    } else if ((scheme == QLatin1StringView("https") || scheme == QLatin1StringView("http"))
               && isThemeHost(url.host(), host) && url.path().startsWith(QLatin1StringView("/theme"))) {
        // The fragment, where toShareLink puts the payload, wins; the d parameter is read only
        // when the fragment is empty.
        payload = url.fragment(QUrl::FullyDecoded);
        if (payload.isEmpty())
            payload = QUrlQuery(url).queryItemValue(QStringLiteral("d"), QUrl::FullyDecoded);
    } else {
        return std::nullopt;
    }
    if (payload.isEmpty())
        return std::nullopt;
    return tryParsePayload(payload);
}

std::optional<ThemePack> ThemePack::tryParsePayload(const QString &text)
{
    // Characters outside Latin-1 turn into question marks here, which the strict decoding below
    // refuses.
    QByteArray encoded = text.trimmed().toLatin1();
    if (encoded.isEmpty())
        return std::nullopt;
    // Restores the padding that payload leaves off: 10 characters get two equals signs to reach
    // 12.
    while (encoded.size() % 4 != 0)
        encoded.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(
        encoded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError means something only after
    // this line. Being stateless, the decoder counts a sequence cut off at the end as an error
    // instead of waiting for more bytes.
    const QString checked = utf8(decoded.decoded);
    if (utf8.hasError())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(checked.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    try {
        return fromJson(doc.object());
    } catch (const FormatError &) {
        // One member of the wrong type discards the whole pack, so a caller never gets a half-read
        // one.
        return std::nullopt;
    }
}

ThemePack ThemePack::fromJson(const QJsonObject &json)
{
    ThemePack pack;
    // A pack without a version counts as version 1. Members not named here are ignored, and the
    // values are not checked for meaning.
    pack.v = static_cast<int>(member<qint64>(json, "v", QJsonValue::Double, readInteger).value_or(1));
    pack.appearanceMode = member<QString>(json, "appearanceMode", QJsonValue::String, readText);
    pack.brandColor = member<qint64>(json, "brandColor", QJsonValue::Double, readInteger);
    pack.chatWallpaperId = member<QString>(json, "chatWallpaperId", QJsonValue::String, readText);
    pack.fontScale = member<double>(json, "fontScale", QJsonValue::Double, readDouble);
    pack.interfaceScale = member<double>(json, "interfaceScale", QJsonValue::Double, readDouble);
    pack.showMessageMetaIndicators = member<bool>(json, "showMessageMetaIndicators", QJsonValue::Bool, readBool);
    pack.showMemberTags = member<bool>(json, "showMemberTags", QJsonValue::Bool, readBool);
    pack.circularGroupAvatars = member<bool>(json, "circularGroupAvatars", QJsonValue::Bool, readBool);
    pack.reduceTransparency = member<bool>(json, "reduceTransparency", QJsonValue::Bool, readBool);
    pack.appIconId = member<QString>(json, "appIconId", QJsonValue::String, readText);
    return pack;
}

QCoro::Task<> ThemePack::apply(ThemeController &theme, DisplaySettings &display, AppIconController &appIcon) const
{
    if (appearanceMode) {
        // An unknown mode name leaves the current mode in place, as an unknown wallpaper id does
        // below.
        if (const auto mode = AppearanceMode::fromName(*appearanceMode))
            theme.setMode(*mode);
    }
    if (brandColor)
        theme.setBrandColor(clampedBrandColor(*brandColor));
    if (chatWallpaperId && ChatWallpapers::isKnown(*chatWallpaperId))
        theme.setChatWallpaperId(*chatWallpaperId);
    if (fontScale)
        theme.setFontScale(*fontScale);
    if (interfaceScale)
        theme.setInterfaceScale(*interfaceScale);
    if (showMessageMetaIndicators)
        display.setShowMessageMetaIndicators(*showMessageMetaIndicators);
    if (showMemberTags)
        display.setShowMemberTags(*showMemberTags);
    if (circularGroupAvatars)
        display.setCircularGroupAvatars(*circularGroupAvatars);
    if (reduceTransparency)
        theme.setReduceTransparency(*reduceTransparency);
    // The only awaited step comes last, so the settings above are already made when the coroutine
    // can first suspend.
    if (appIconId) {
        // A refused switch is silent; the other settings stay applied.
        co_await appIcon.setVariant(AppIconVariant::fromKey(*appIconId));
    }
}
