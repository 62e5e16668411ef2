#pragma once

#include "miniapp/mini_app_launch.h"

#include <QCoro/QCoroTask>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class Preferences;
class ScreenPrompts;
class TdClient;

// A launch flow that cannot go on; its message is never shown.
class MiniAppLaunchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a launch flow works with: the calling screen's prompts and whether it is still shown,
// the panel, and the fallback to the external browser.
struct MiniAppLaunchEnvironment {
    TdClient *client = nullptr;
    std::shared_ptr<Preferences> prefs;
    std::shared_ptr<ScreenPrompts> prompts;
    std::function<bool()> mounted = [] { return true; };
    // Shows the page for the launch and waits: true when it closed normally, false when its
    // web view could not start, nothing when it was dismissed.
    std::function<QCoro::Task<std::optional<bool>>(MiniAppLaunchArgs)> present;
    std::function<bool()> canHostWebView = [] { return true; };
    // Opens a web address outside the app; false when nothing opened it.
    std::function<bool(const QUrl &)> openExternally;
    MiniAppTheme theme;
};

using MiniAppEnvironmentPtr = std::shared_ptr<MiniAppLaunchEnvironment>;

// The ways into a bot's web app. Each asks the user's consent once per bot, asks TDLib for the
// URL and shows the page; failures end in the toast "miniAppOpenFailed" while the calling
// screen is shown. One flow at a time runs per bot: a second one while it runs does nothing.
namespace MiniAppLauncher {

inline constexpr char kAllowedPrefix[] = "miniapp_allowed_bot_";

QCoro::Task<> openFromButton(MiniAppEnvironmentPtr env, qint64 botUserId, qint64 chatId, QString title, QString url);
QCoro::Task<> openFromReplyKeyboard(MiniAppEnvironmentPtr env, qint64 botUserId, QString buttonText, QString title,
                                    QString url);
QCoro::Task<> openMainWebApp(MiniAppEnvironmentPtr env, qint64 botUserId, qint64 chatId, QString title,
                             QString startParameter = {});
// Outside the guard: a failed bot resolution reaches the caller.
QCoro::Task<> openFromMainWebAppLink(MiniAppEnvironmentPtr env, QString botUsername, QString startParameter);
QCoro::Task<> openFromWebAppLink(MiniAppEnvironmentPtr env, QString botUsername, QString startParameter,
                                 QString shortName);

// The platform's opening of an http(s) address; other schemes are not handed on.
bool openExternallyDefault(const QUrl &url);
// Whether a flow of this bot is running.
bool isRunning(qint64 botUserId);

} // namespace MiniAppLauncher
