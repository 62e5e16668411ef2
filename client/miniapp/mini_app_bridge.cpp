/*
 * Carries events between a mini app's page and the app. On the page, the proxy posts JSON text to
 * the shim, which raises a DOM event; the relay in the app's world picks that up and sends it over
 * the web channel. In C++, parseMessage() splits the text into type and data, and handleEvent()
 * turns them into one call on the page operations, or none when the type or a needed link or
 * object is not understood. receiveEventScript() is the way back into the page. The functions keep
 * no state between calls.
 */
#include "mini_app_bridge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// The text form of a JSON member: empty for absent and null.
QString textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers print without a fraction or exponent, so 3.0 gives "3"; others keep 17
        // digits, enough to read the same double back.
        if (number == double(qint64(number)))
            return QString::number(qint64(number));
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}

// Any JSON text, scalars included (QJsonDocument alone reads only objects and arrays).
std::optional<QJsonValue> decode(const QString &text)
{
    QJsonParseError error{};
    // The text is wrapped as a one-element array, so true parses as [true]. The size check refuses
    // empty text, which gives no element, and "1,2", which gives two.
    const QJsonDocument document = QJsonDocument::fromJson('[' + text.toUtf8() + ']', &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

QString jsonLiteral(const QString &text)
{
    // A one-element array gives the string literal with JSON's escaping.
    QString array = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    // Drops the brackets and keeps the quotes: ["ready"] has 9 characters, and the 7 from index 1
    // are "ready" with its quotes.
    return array.mid(1, array.size() - 2);
}

} // namespace

// Absent or mistyped members fall back to the defaults: just a literal true shows the button, and
// just a literal false disables it. Colours that do not parse stay unset.
MiniAppMainButton MiniAppMainButton::fromObject(const QJsonObject &object)
{
    MiniAppMainButton button;
    const QJsonValue visible = object.value(QLatin1String("is_visible"));
    button.visible = visible.isBool() && visible.toBool();
    const QJsonValue active = object.value(QLatin1String("is_active"));
    button.active = !(active.isBool() && !active.toBool());
    button.text = textOf(object.value(QLatin1String("text")));
    if (button.text.size() > kMaxTextLength) {
        // A cut never leaves half of a surrogate pair behind.
        const bool split = button.text.at(kMaxTextLength - 1).isHighSurrogate();
        button.text.truncate(split ? kMaxTextLength - 1 : kMaxTextLength);
    }
    button.color = MiniAppBridge::parseWebColor(object.value(QLatin1String("color")));
    button.textColor = MiniAppBridge::parseWebColor(object.value(QLatin1String("text_color")));
    return button;
}

std::optional<MiniAppBridgeEvent> MiniAppBridge::parseMessage(const QString &text)
{
    if (text.size() > kMaxMessageLength)
        return std::nullopt;
    if (const std::optional<QJsonValue> document = decode(text)) {
        // Valid JSON that is not an object, such as 12 or "x", is refused here and does not fall
        // through to the plain-line form.
        if (!document->isObject())
            return std::nullopt;
        const QJsonObject object = document->toObject();
        // An object or array in eventData becomes compact JSON text, so the handlers get a string
        // whichever way the page sent it.
        MiniAppBridgeEvent event{textOf(object.value(QLatin1String("eventType"))),
                                 textOf(object.value(QLatin1String("eventData")))};
        if (event.type.isEmpty())
            return std::nullopt;
        return event;
    }
    // Only the first newline separates: "a\nb\nc" gives type "a" and data "b\nc". Splitting an
    // empty text still yields one empty entry, so takeFirst() has something to take.
    QStringList lines = text.split(QLatin1Char('\n'));
    const QString type = lines.takeFirst();
    if (type.isEmpty())
        return std::nullopt;
    return MiniAppBridgeEvent{type, lines.join(QLatin1Char('\n'))};
}

void MiniAppBridge::handleEvent(const QString &data, const QString &type, MiniAppPageOperations &operations)
{
    if (type == u"web_app_ready") {
        operations.ready();
    } else if (type == u"web_app_close") {
        operations.close();
    } else if (type == u"web_app_data_send") {
        operations.sendData(data);
    } else if (type == u"web_app_open_link") {
        if (const std::optional<QString> url = extractUrl(data))
            operations.openLink(*url);
    } else if (type == u"web_app_open_tg_link") {
        // A full link wins. The fallback matters for an object that has just "path", which
        // extractUrl() does not read.
        std::optional<QString> url = extractUrl(data);
        if (!url)
            url = extractPathUrl(data);
        if (url)
            operations.openServiceLink(*url);
    } else if (type == u"web_app_expand") {
        operations.expand();
    } else if (type == u"web_app_setup_main_button") {
        // Data that is not an object leaves the main button as it was, whereas the back button
        // below is hidden by unreadable data.
        if (const std::optional<QJsonObject> object = decodeMap(data))
            operations.setMainButton(MiniAppMainButton::fromObject(*object));
    } else if (type == u"web_app_setup_back_button") {
        operations.setBackButton(decodeBool(data));
    } else if (type == u"web_app_request_theme") {
        operations.sendTheme();
    } else if (type == u"web_app_request_viewport") {
        operations.sendViewport();
    } else if (type == u"web_app_request_safe_area" || type == u"web_app_request_content_safe_area") {
        operations.sendSafeArea();
    } else if (type == u"web_app_trigger_haptic_feedback") {
        operations.hapticTap();
    }
    // The settings button, the header, background and bottom-bar colours, inline queries,
    // invoices, popups and clipboard reads are recognised by the page's library and have no
    // effect here; unknown events neither.
}

std::optional<QJsonObject> MiniAppBridge::decodeMap(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<QJsonValue> document = decode(text);
    if (!document || !document->isObject())
        return std::nullopt;
    return document->toObject();
}

bool MiniAppBridge::decodeBool(const QString &text)
{
    const std::optional<QJsonObject> object = decodeMap(text);
    if (!object)
        return false;
    const QJsonValue value = object->value(QLatin1String("is_visible"));
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    if (value.isString())
        return value.toString() == u"true" || value.toString() == u"1";
    return false;
}

// Adds the leading slash when it is missing, so "name/5" and "/name/5" both become the link host
// followed by "/name/5".
QString MiniAppBridge::absoluteServiceLink(const QString &path)
{
    if (path.startsWith(u"http") || path.startsWith(u"tg:"))
        return path;
    const QString rooted = path.startsWith(u'/') ? path : u'/' + path;
    return QStringLiteral("https://") + QLatin1String(kLinkHost) + rooted;
}

// Tries "url", then "path_full" made absolute, then the raw text itself if it starts like a link.
// JSON without either member therefore ends as none, since its text starts with a brace or another
// JSON character.
std::optional<QString> MiniAppBridge::extractUrl(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<QJsonValue> document = decode(text);
    if (document && document->isObject()) {
        const QJsonObject object = document->toObject();
        const QString url = textOf(object.value(QLatin1String("url")));
        if (!url.isEmpty())
            return url;
        const QString path = textOf(object.value(QLatin1String("path_full")));
        if (!path.isEmpty())
            return absoluteServiceLink(path);
    }
    if (text.startsWith(u"http") || text.startsWith(u"tg:"))
        return text;
    return std::nullopt;
}

std::optional<QString> MiniAppBridge::extractPathUrl(const QString &text)
{
    const std::optional<QJsonValue> document = decode(text);
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonObject object = document->toObject();
    QString path = textOf(object.value(QLatin1String("path_full")));
    if (path.isEmpty())
        path = textOf(object.value(QLatin1String("path")));
    if (path.isEmpty())
        return std::nullopt;
    return absoluteServiceLink(path);
}

// Surrounding spaces and one leading # are dropped, then exactly six hex digits must remain.
// "#1a2B3c" gives 0xFF1A2B3C, while the short form "#fff" gives none. The pattern check is what
// lets the conversion skip its own error flag.
std::optional<QColor> MiniAppBridge::parseWebColor(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    QString text = value.toString().trimmed();
    if (text.startsWith(u'#'))
        text.remove(0, 1);
    static const QRegularExpression sixHex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (!sixHex.match(text).hasMatch())
        return std::nullopt;
    return QColor::fromRgb(QRgb(0xFF000000u | text.toUInt(nullptr, 16)));
}

bool MiniAppBridge::isOpenableWebLink(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == u"http" || scheme == u"https") && !parsed.host().isEmpty();
}

bool MiniAppBridge::isServiceLink(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == u"tg")
        return true;
    const QString host = parsed.host().toLower();
    // The dot before the host makes the suffix match whole labels: "a.t.me" passes, "nott.me" does
    // not. Plain http is refused even for the link host.
    return scheme == u"https" && (host == QLatin1String(kLinkHost) || host.endsWith(u'.' + QLatin1String(kLinkHost)));
}

// Both values are written as JSON, so they land in the script as a quoted string and an object
// literal. The two-argument arg() fills both places in one pass, so a "%2" inside the name is not
// replaced by the data.
QString MiniAppBridge::receiveEventScript(const QString &name, const QJsonObject &data)
{
    const QString json = QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
    return QStringLiteral("(function(){try{var t=window.Telegram;"
                          "if(t&&t.WebApp&&typeof t.WebApp.receiveEvent==='function'){"
                          "t.WebApp.receiveEvent(%1,%2);}}catch(e){}})();")
        .arg(jsonLiteral(name), json);
}

// The channel object is looked up at each post, so the shim may be defined after the proxy but
// must exist before the first event. Null or undefined data is sent as an empty string, and
// exceptions are swallowed so that posting never throws into the page.
QString MiniAppBridge::proxyScript()
{
    return QStringLiteral("(function(){if(window.TelegramWebviewProxy)return;"
                          "window.TelegramWebviewProxy={postEvent:function(eventType,eventData){try{"
                          "var text=JSON.stringify({eventType:String(eventType||''),"
                          "eventData:(eventData===undefined||eventData===null)?'':String(eventData)});"
                          "if(window.VeskMiniAppBridge&&window.VeskMiniAppBridge.postMessage){window.VeskMiniAppBridge."
                          "postMessage(text);}"
                          "else if(window.chrome&&window.chrome.webview&&window.chrome.webview.postMessage){"
                          "window.chrome.webview.postMessage(text);}"
                          "}catch(e){}}};})();");
}

// Script worlds share the document but not their globals, so a DOM event carries the text across.
// Its name must match the one the relay listens for.
QString MiniAppBridge::channelShimScript()
{
    return QStringLiteral("(function(){if(window.VeskMiniAppBridge)return;"
                          "window.VeskMiniAppBridge={postMessage:function(text){"
                          "document.dispatchEvent(new CustomEvent('vesk-miniapp-message',{detail:String(text)}));}};"
                          "})();");
}

// Listens before opening the channel and queues up to kMaxWaitingMessages texts, dropping further
// ones; the queue is then sent in order. Lengths count UTF-16 units here as in parseMessage(), so
// both ends apply the same limit. The script needs QWebChannel and its transport in its own world.
QString MiniAppBridge::channelRelayScript()
{
    // Once a document: the web engine can inject the scripts of a page twice, and a second
    // channel on the transport takes the answers the first one waits for.
    return QStringLiteral("(function(){if(window.veskRelayStarted)return;window.veskRelayStarted=true;"
                          "var bridge=null;var waiting=[];"
                          "document.addEventListener('vesk-miniapp-message',function(e){"
                          "var text=String(e.detail);if(text.length>%2)return;"
                          "if(bridge)bridge.postMessage(text);else if(waiting.length<%3)waiting.push(text);});"
                          "new QWebChannel(qt.webChannelTransport,function(channel){"
                          "bridge=channel.objects.%1;while(waiting.length)bridge.postMessage(waiting.shift());});"
                          "})();")
        .arg(QLatin1String(kChannelName), QString::number(kMaxMessageLength), QString::number(kMaxWaitingMessages));
}
