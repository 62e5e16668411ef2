// The page's messages: parsing, dispatch, the decoders and the scripts run in a JS engine.
#include "miniapp/mini_app_bridge.h"

#include <QJSEngine>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Records each operation as a line.
class RecordingOperations : public MiniAppPageOperations {
public:
    // Each override appends one distinct word, with its argument where it has one, so a test can
    // compare the whole list. An extra call or a wrong order then fails just like a missing call.
    void ready() override { calls << "ready"; }
    void close() override { calls << "close"; }
    void sendData(const QString &data) override { calls << "data " + data; }
    void openLink(const QString &url) override { calls << "link " + url; }
    // The prefix differs from the one for openLink, which lets the dispatch table tell which of
    // the two link operations a message reached.
    void openServiceLink(const QString &url) override { calls << "service " + url; }
    void expand() override { calls << "expand"; }
    void setMainButton(const MiniAppMainButton &button) override
    {
        // The line holds no values, because the decoded button is kept in the field next to it and
        // checked there field by field.
        calls << "main";
        main = button;
    }
    void setBackButton(bool visible) override { calls << (visible ? "back on" : "back off"); }
    void sendTheme() override { calls << "theme"; }
    void sendViewport() override { calls << "viewport"; }
    void sendSafeArea() override { calls << "safe area"; }
    void hapticTap() override { calls << "haptic"; }
    QStringList calls;
    MiniAppMainButton main;
};

// Takes a raw message through parsing and dispatch with a fresh recorder, so nothing carries over
// between rows. A message that does not parse gives an empty list, just like an event that calls
// nothing.
QStringList dispatch(const QString &message)
{
    RecordingOperations ops;
    if (const auto event = MiniAppBridge::parseMessage(message))
        MiniAppBridge::handleEvent(event->data, event->type, ops);
    return ops.calls;
}

// The default toJson() output is indented over several lines. Messages built here therefore also
// show that a JSON envelope is not cut at its first newline, as the plain form is.
QString json(const QJsonObject &object) { return QString::fromUtf8(QJsonDocument(object).toJson()); }

} // namespace

TEST(MiniAppBridgeTest, ParsesJsonAndPlainMessages)
{
    using E = MiniAppBridgeEvent;
    const struct {
        QString text;
        // No value means the message is rejected. That covers an empty event name, JSON that is
        // not an object, an empty first line and an empty message.
        std::optional<E> event;
    } cases[] = {
        {R"({"eventType":"web_app_ready","eventData":"{}"})", E{"web_app_ready", "{}"}},
        {R"({"eventType":"web_app_close"})", E{"web_app_close", ""}},
        {R"({"eventType":"web_app_expand","eventData":null})", E{"web_app_expand", ""}},
        {R"({"eventType":"x","eventData":{"a":1}})", E{"x", R"({"a":1})"}},
        {R"({"eventType":"x","eventData":12})", E{"x", "12"}},
        {R"({"eventType":"","eventData":"x"})", std::nullopt},
        {"[1,2]", std::nullopt},
        {"42", std::nullopt},
        {"web_app_close", E{"web_app_close", ""}},
        {"web_app_open_link\nhttps://example.org/a\nb", E{"web_app_open_link", "https://example.org/a\nb"}},
        {"\nweb_app_close", std::nullopt},
        {"", std::nullopt},
    };
    // The rows share one expectation line, so the input is printed to show which of them failed.
    for (const auto &c : cases)
        EXPECT_EQ(MiniAppBridge::parseMessage(c.text), c.event) << c.text.toStdString();
}

TEST(MiniAppBridgeTest, DispatchesEachEventToItsOperation)
{
    // The path_full values "/bot?start=1" and "bot" both end up with exactly one slash after t.me.
    // The back button takes "true" and 1 as true and "yes" as false, which is looser than the main
    // button's rule below.
    const struct {
        QString message;
        // An empty list means the event calls nothing, as for a link event without a url or main
        // button setup without data. Back button setup without data does make a call: it hides the
        // button.
        QStringList calls;
    } cases[] = {
        {"web_app_ready", {"ready"}},
        {"web_app_close", {"close"}},
        {"web_app_data_send\n{\"data\":\"x\"}", {"data {\"data\":\"x\"}"}},
        {"web_app_open_link\nhttps://example.org/a", {"link https://example.org/a"}},
        {json({{"eventType", "web_app_open_link"}, {"eventData", R"({"url":"https://example.org/b"})"}}),
         {"link https://example.org/b"}},
        {json({{"eventType", "web_app_open_link"}, {"eventData", R"({"try_instant_view":true})"}}), {}},
        {json({{"eventType", "web_app_open_tg_link"}, {"eventData", R"({"path_full":"/bot?start=1"})"}}),
         {"service https://t.me/bot?start=1"}},
        {json({{"eventType", "web_app_open_tg_link"}, {"eventData", R"({"path_full":"bot"})"}}),
         {"service https://t.me/bot"}},
        {json({{"eventType", "web_app_open_tg_link"}, {"eventData", R"({"path":"chan/5"})"}}),
         {"service https://t.me/chan/5"}},
        {"web_app_expand", {"expand"}},
        {json({{"eventType", "web_app_setup_back_button"}, {"eventData", R"({"is_visible":"true"})"}}), {"back on"}},
        {json({{"eventType", "web_app_setup_back_button"}, {"eventData", R"({"is_visible":1})"}}), {"back on"}},
        {json({{"eventType", "web_app_setup_back_button"}, {"eventData", R"({"is_visible":"yes"})"}}), {"back off"}},
        {"web_app_setup_back_button", {"back off"}},
        {"web_app_setup_main_button", {}},
        {"web_app_request_theme", {"theme"}},
        {"web_app_request_viewport", {"viewport"}},
        {"web_app_request_safe_area", {"safe area"}},
        {"web_app_request_content_safe_area", {"safe area"}},
        {"web_app_trigger_haptic_feedback\n{\"type\":\"impact\"}", {"haptic"}},
        {"web_app_open_popup\n{}", {}},
        {"something_else", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dispatch(c.message), c.calls) << c.message.toStdString();
}

TEST(MiniAppBridgeTest, MainButtonReadsOnlyExactTypes)
{
    // Calls handleEvent directly, so the data is the bare JSON without an envelope. The operation
    // must run exactly once even when fields have the wrong type, because bad fields fall back one
    // by one rather than dropping the event.
    auto button = [](const char *data) {
        RecordingOperations ops;
        MiniAppBridge::handleEvent(QString::fromUtf8(data), "web_app_setup_main_button", ops);
        EXPECT_EQ(ops.calls, QStringList{"main"}) << data;
        return ops.main;
    };
    // The colour is accepted with spaces around it, in mixed case and, for the text colour,
    // without the leading #.
    const MiniAppMainButton shown
        = button(R"({"is_visible":true,"text":"Pay","color":" #1A2b3c ","text_color":"ffffff"})");
    EXPECT_TRUE(shown.visible);
    // The data has no is_active, and a missing value counts as active.
    EXPECT_TRUE(shown.active);
    EXPECT_EQ(shown.text, "Pay");
    ASSERT_TRUE(shown.color);
    // rgba() puts alpha in the top byte, so the six digits 1A2B3C come out opaque as FF1A2B3C.
    EXPECT_EQ(shown.color->rgba(), 0xFF1A2B3Cu);
    ASSERT_TRUE(shown.textColor);
    EXPECT_EQ(shown.textColor->rgba(), 0xFFFFFFFFu);

    const MiniAppMainButton textual = button(R"({"is_visible":"true","is_active":"false","text":7,"color":"#12345"})");
    EXPECT_FALSE(textual.visible) << "a text is not the boolean true";
    EXPECT_TRUE(textual.active) << "only the boolean false deactivates";
    // A number is taken as text here, although the two flags in the same data are not converted.
    EXPECT_EQ(textual.text, "7");
    EXPECT_FALSE(textual.color) << "five digits fall back to the brand";

    // The unreadable colour leaves the other fields alone: the button is still made inactive.
    EXPECT_FALSE(button(R"({"is_active":false,"color":"#GGGGGG"})").active);
    EXPECT_FALSE(button(R"({"color":"#GGGGGG"})").color);
    // 1193046 is 0x123456, a possible colour as a number, yet a colour is read from a string only.
    EXPECT_FALSE(button(R"({"color":1193046})").color);
}

TEST(MiniAppBridgeTest, LinkChecksLetOnlyWebAndServiceLinksThrough)
{
    const struct {
        QString url;
        bool web;
        bool service;
    } cases[] = {
        {"https://example.org/a", true, false},
        {"http://example.org", true, false},
        {"https://t.me/bot", true, true},
        {"tg://resolve?domain=bot", false, true},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"httpx://example.org", false, false},
        {"mailto:a@example.org", false, false},
        {"https://t.me.example.org/x", true, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(MiniAppBridge::isOpenableWebLink(c.url), c.web) << c.url.toStdString();
        EXPECT_EQ(MiniAppBridge::isServiceLink(c.url), c.service) << c.url.toStdString();
    }
}

TEST(MiniAppBridgeTest, ReceiveScriptCallsThePageLibraryOnlyWhenItIsThere)
{
    QJSEngine engine;
    // QJSEngine has no window object of its own. Aliasing it to the global object, as in a
    // browser, lets the scripts reach window.Telegram and lets the test read the same names as
    // plain globals.
    engine.globalObject().setProperty("window", engine.globalObject());
    // The same script text is run against three states of the page: without the library, with a
    // recording one and with one that throws.
    const QString script
        = MiniAppBridge::receiveEventScript("theme_changed", {{"theme_params", QJsonObject{{"bg_color", "#000000"}}}});
    // No library: nothing happens and nothing is thrown.
    EXPECT_FALSE(engine.evaluate(script).isError());
    // The stub stores each call as a [name, data] pair, so got[0][1] is the data of the first
    // event.
    engine.evaluate("var got = []; window.Telegram = {WebApp: {receiveEvent: function(n, d) { got.push([n, d]); }}};");
    EXPECT_FALSE(engine.evaluate(script).isError());
    EXPECT_EQ(engine.evaluate("got.length").toInt(), 1);
    EXPECT_EQ(engine.evaluate("got[0][0]").toString(), "theme_changed");
    // Reading a property directly shows that the data arrives as a JavaScript object and not as
    // JSON text the page would have to parse.
    EXPECT_EQ(engine.evaluate("got[0][1].theme_params.bg_color").toString(), "#000000");
    // A name that needs escaping stays one string literal.
    engine.evaluate(MiniAppBridge::receiveEventScript("a\"b');x('", {}));
    // Index 1, since got[0] still holds the theme event. If a quote in the name ended the literal,
    // the rest would be run as code and the recorded name would not match.
    EXPECT_EQ(engine.evaluate("got[1][0]").toString(), "a\"b');x('");
    // A throwing library is contained.
    engine.evaluate("window.Telegram.WebApp.receiveEvent = function() { throw new Error('x'); };");
    // evaluate() returns an error value for an uncaught exception, so this fails if the script
    // lets the library's error out.
    EXPECT_FALSE(engine.evaluate(script).isError());
}

TEST(MiniAppBridgeTest, ProxyScriptPostsThroughTheChannelAndKeepsAPageDefinition)
{
    QJSEngine engine;
    engine.globalObject().setProperty("window", engine.globalObject());
    // Stands in for the channel between page and app and keeps the exact text the proxy hands
    // over.
    engine.evaluate("var posted = []; window.VeskMiniAppBridge = {postMessage: function(t) { posted.push(t); }};");
    ASSERT_FALSE(engine.evaluate(MiniAppBridge::proxyScript()).isError());
    // The three calls cover missing data, data that is not a string, and a null name.
    engine.evaluate("window.TelegramWebviewProxy.postEvent('web_app_ready'); "
                    "window.TelegramWebviewProxy.postEvent('web_app_data_send', 5); "
                    "window.TelegramWebviewProxy.postEvent(null, null);");
    ASSERT_EQ(engine.evaluate("posted.length").toInt(), 3);
    // Feeding the posted text back through parseMessage checks that both ends agree on the format,
    // without fixing the format itself here.
    EXPECT_EQ(MiniAppBridge::parseMessage(engine.evaluate("posted[0]").toString()),
              (MiniAppBridgeEvent{"web_app_ready", ""}));
    EXPECT_EQ(MiniAppBridge::parseMessage(engine.evaluate("posted[1]").toString()),
              (MiniAppBridgeEvent{"web_app_data_send", "5"}));
    // The null name was still posted, as the count of three shows; it is the parser that turns it
    // away.
    EXPECT_FALSE(MiniAppBridge::parseMessage(engine.evaluate("posted[2]").toString()));

    // A new engine starts without the globals set above, so the page's own proxy is the first one
    // defined.
    QJSEngine own;
    own.globalObject().setProperty("window", own.globalObject());
    own.evaluate("var mine = {postEvent: function() {}}; window.TelegramWebviewProxy = mine;");
    own.evaluate(MiniAppBridge::proxyScript());
    // Strict equality on objects compares identity, so a wrapper or copy of the page's object
    // would fail too.
    EXPECT_TRUE(own.evaluate("window.TelegramWebviewProxy === mine").toBool());
    // Without any channel the event is dropped quietly.
    QJSEngine none;
    none.globalObject().setProperty("window", none.globalObject());
    none.evaluate(MiniAppBridge::proxyScript());
    // The call would raise a TypeError if the proxy were missing, so this also shows that the
    // proxy is installed without a channel.
    EXPECT_FALSE(none.evaluate("window.TelegramWebviewProxy.postEvent('web_app_close', '')").isError());
}
