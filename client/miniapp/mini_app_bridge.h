#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <optional>

// One event posted by a mini app's page.
struct MiniAppBridgeEvent {
    QString type;
    QString data;
    bool operator==(const MiniAppBridgeEvent &) const = default;
};

// The main button as "web_app_setup_main_button" sets it.
struct MiniAppMainButton {
    bool visible = false;
    bool active = true;
    QString text;
    // None: the brand colour and white.
    std::optional<QColor> color;
    std::optional<QColor> textColor;

    // The longest text kept; a longer one is cut there.
    static constexpr qsizetype kMaxTextLength = 128;
    static MiniAppMainButton fromObject(const QJsonObject &object);
    bool operator==(const MiniAppMainButton &) const = default;
};

// What the page does for the events of its page; each returns at once and runs its own work.
class MiniAppPageOperations {
public:
    virtual ~MiniAppPageOperations() = default;
    virtual void ready() = 0;
    virtual void close() = 0;
    // The event's data as the page posted it.
    virtual void sendData(const QString &data) = 0;
    virtual void openLink(const QString &url) = 0;
    virtual void openServiceLink(const QString &url) = 0;
    virtual void expand() = 0;
    virtual void setMainButton(const MiniAppMainButton &button) = 0;
    virtual void setBackButton(bool visible) = 0;
    virtual void sendTheme() = 0;
    virtual void sendViewport() = 0;
    virtual void sendSafeArea() = 0;
    virtual void hapticTap() = 0;
};

namespace MiniAppBridge {

// The service's public link host that relative service paths are put behind.
inline constexpr char kLinkHost[] = "t.me";
// The name of the page's channel object.
inline constexpr char kChannelName[] = "VeskMiniAppBridge";

// The longest message the channel carries; the page's script drops longer ones before they
// leave the page, and the parser refuses them unread.
inline constexpr qsizetype kMaxMessageLength = 32 * 1024;
// The most messages the page's script holds while the channel starts.
inline constexpr int kMaxWaitingMessages = 64;

// A message of the channel: JSON {"eventType", "eventData"}, or plain lines (type, then data).
std::optional<MiniAppBridgeEvent> parseMessage(const QString &text);
// Runs the effect of one event.
void handleEvent(const QString &data, const QString &type, MiniAppPageOperations &operations);

std::optional<QJsonObject> decodeMap(const QString &text);
// "is_visible" of the decoded object: a boolean, a non-zero number, or "true"/"1".
bool decodeBool(const QString &text);
std::optional<QString> extractUrl(const QString &text);
std::optional<QString> extractPathUrl(const QString &text);
// A service path made absolute behind https and the link host; http… and tg: stay as they are.
QString absoluteServiceLink(const QString &path);
// "#rrggbb" or "rrggbb" as an opaque colour; none for anything else.
std::optional<QColor> parseWebColor(const QJsonValue &value);

// Links a page may hand to the app: open-link events only http(s), service-link events only
// tg: or https links of the link host.
bool isOpenableWebLink(const QString &url);
bool isServiceLink(const QString &url);

// The script that hands one event to the page's own script library, if it has one.
QString receiveEventScript(const QString &name, const QJsonObject &data);
// Defines window.TelegramWebviewProxy once a page, posting to the app's channel.
QString proxyScript();
// Main world, main frame: the channel object the proxy posts to, relaying to the app's world.
QString channelShimScript();
// The app's own world, main frame, once a document: receives the relayed messages and sends
// them over the web channel.
QString channelRelayScript();

} // namespace MiniAppBridge
