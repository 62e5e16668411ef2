// A mini app's channel messages, through the parser, the dispatcher and the page. A message
// past the size limit is refused unread; a main button's text stays within its limit; with no
// press or key from the user, no link ever leaves the page.
#include "miniapp/mini_app_bridge.h"
#include "miniapp/mini_app_page_view_model.h"

#include <QCoreApplication>
#include <QUrl>
#include <cstddef>
#include <cstdint>

namespace {

// Counts what the dispatcher asks of the page.
struct Recorder : MiniAppPageOperations {
    void ready() override {}
    void close() override {}
    void sendData(const QString &) override {}
    void openLink(const QString &) override {}
    void openServiceLink(const QString &) override {}
    void expand() override {}
    void setMainButton(const MiniAppMainButton &button) override
    {
        if (button.text.size() > MiniAppMainButton::kMaxTextLength)
            __builtin_trap();
    }
    void setBackButton(bool) override {}
    void sendTheme() override {}
    void sendViewport() override {}
    void sendSafeArea() override {}
    void hapticTap() override {}
};

const QString kUrl = QStringLiteral("https://app.example/shop");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_miniapp_bridge";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<MiniAppBridgeEvent> event = MiniAppBridge::parseMessage(text);
    if (event && (event->type.isEmpty() || text.size() > MiniAppBridge::kMaxMessageLength))
        __builtin_trap();
    if (event) {
        Recorder recorder;
        MiniAppBridge::handleEvent(event->data, event->type, recorder);
        MiniAppBridge::extractUrl(event->data);
        MiniAppBridge::extractPathUrl(event->data);
        MiniAppBridge::decodeBool(event->data);
    }

    // The page itself, with its web view attached and no user input at all.
    MiniAppPageViewModel page({kUrl, 1, MiniAppLaunchKind::UrlOnly, std::nullopt, QString(), QString()}, nullptr);
    page.setTheme(MiniAppTheme{});
    page.setFullScreenSetter([](bool) -> QCoro::Task<> { co_return; });
    page.attachWebView(true);
    bool linked = false;
    QObject::connect(&page, &MiniAppPageViewModel::linkRequested, [&] { linked = true; });
    page.bridgeMessage(text, QUrl(kUrl));
    page.navigationRequested(QUrl(text, QUrl::StrictMode), true, false);
    page.newWindowRequested(QUrl(text, QUrl::StrictMode), false);
    if (linked || page.mainButtonText().size() > MiniAppMainButton::kMaxTextLength)
        __builtin_trap();
    return 0;
}
