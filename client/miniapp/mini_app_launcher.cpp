/*
 * Runs the launch flows that turn a button, a reply-keyboard button, a bot's main web app or a
 * link into a shown mini app. A public entry takes the bot's slot or resolves its username, and a
 * flow body then asks for consent, queries TDLib for the URL and hands a MiniAppLaunchArgs to
 * present(). Bodies report failure by throwing, and guarded() turns that into one toast. The set
 * of running bots is shared by all flows, and a slot is held until the page has closed. The user
 * can leave the screen during any wait, so mounted() is asked again before a dialog or the page is
 * shown.
 */
#include "mini_app_launcher.h"

#include "components/screen_prompts.h"
#include "platform/preferences.h"
#include "tdlib/td_client.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QSet>

Q_DECLARE_LOGGING_CATEGORY(lcMiniApp)

namespace {

// One set for the whole process, made at first use. It has no lock, so the flows and isRunning()
// have to stay on one thread.
QSet<qint64> &runningBots()
{
    static QSet<qint64> bots;
    return bots;
}

// Holds a bot's one flow; empty when another flow of the bot already runs.
class FlowSlot {
public:
    // An id of 0 or below never takes a slot, because 0 in m_bot stands for an empty one.
    explicit FlowSlot(qint64 botUserId)
    {
        if (botUserId > 0 && !runningBots().contains(botUserId)) {
            runningBots().insert(botUserId);
            m_bot = botUserId;
        }
    }
    ~FlowSlot()
    {
        // Only the slot that inserted the id removes it. A second flow's slot for bot 42 keeps
        // m_bot at 0, so its end leaves the first flow's entry in place.
        if (m_bot)
            runningBots().remove(m_bot);
    }
    // A copy would remove the id when it ends and let a second flow start while the first still
    // runs.
    FlowSlot(const FlowSlot &) = delete;
    FlowSlot &operator=(const FlowSlot &) = delete;
    explicit operator bool() const { return m_bot != 0; }

private:
    qint64 m_bot = 0;
};

// An unset callback counts as a screen that is gone; calling an empty std::function would throw.
bool mounted(const MiniAppEnvironmentPtr &env) { return env->mounted && env->mounted(); }

void toastFailed(const MiniAppEnvironmentPtr &env)
{
    if (mounted(env) && env->prompts)
        env->prompts->toast(QStringLiteral("miniAppOpenFailed"));
}

// TDLib's JSON writes 64-bit ids as strings and shorter ones as numbers, so both forms are read:
// "42" and 42 give 42, while "abc", an empty string or a missing key give nothing.
std::optional<qint64> int64Of(const QJsonValue &value)
{
    if (value.isDouble())
        return qint64(value.toDouble());
    if (value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().toLongLong(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

// The parameters are taken by value, as in the other coroutines here: the frame then owns them
// across suspensions, where a reference could outlive the caller's object.
QCoro::Task<QJsonObject> query(MiniAppEnvironmentPtr env, QJsonObject request)
{
    if (!env->client)
        throw MiniAppLaunchError("no client");
    co_return co_await env->client->query(std::move(request));
}

// Runs a flow's body; any failure becomes the toast while the screen is shown.
QCoro::Task<> guarded(MiniAppEnvironmentPtr env, QCoro::Task<> body)
{
    try {
        // What the body throws is kept in its task and comes out at this co_await, so the await
        // has to stand inside the try.
        co_await std::move(body);
    } catch (const std::exception &e) {
        qCDebug(lcMiniApp) << "mini app not opened:" << e.what();
        toastFailed(env);
    }
}

QCoro::Task<bool> confirmBotDataAccess(MiniAppEnvironmentPtr env, qint64 botUserId)
{
    // Consent is stored per bot, for bot 42 under "miniapp_allowed_bot_42".
    const QString key = QLatin1String(MiniAppLauncher::kAllowedPrefix) + QString::number(botUserId);
    if (env->prefs && env->prefs->getBool(key).value_or(false))
        co_return true;
    if (!mounted(env) || !env->prompts)
        co_return false;
    ConfirmDialogOptions options;
    options.message = QStringLiteral("miniAppAllowMessage");
    options.confirmText = QStringLiteral("miniAppAllowConfirm");
    const bool allowed = co_await env->prompts->confirm(QStringLiteral("miniAppAllowTitle"), options);
    // Only a yes is stored. After a refusal the next launch asks again, and without preferences
    // every launch asks.
    if (allowed && env->prefs)
        env->prefs->setBool(key, true);
    co_return allowed;
}

// Gives nothing when the name belongs to a group, a channel or an ordinary user; a failed query
// throws instead. A private chat may be with a person, so the user's own type is looked up as
// well.
QCoro::Task<std::optional<qint64>> resolveBotUserId(MiniAppEnvironmentPtr env, QString username)
{
    const QJsonObject request1{{"@type", "searchPublicChat"}, {"username", username}};
    const QJsonObject chat = co_await query(env, request1);
    const QJsonObject type = chat.value(QLatin1String("type")).toObject();
    if (type.value(QLatin1String("@type")).toString() != u"chatTypePrivate")
        co_return std::nullopt;
    const std::optional<qint64> userId = int64Of(type.value(QLatin1String("user_id")));
    if (!userId)
        co_return std::nullopt;
    const QJsonObject request2{{"@type", "getUser"}, {"user_id", *userId}};
    const QJsonObject user = co_await query(env, request2);
    if (user.value(QLatin1String("type")).toObject().value(QLatin1String("@type")).toString() != u"userTypeBot")
        co_return std::nullopt;
    co_return *userId;
}

QCoro::Task<> externalFallback(MiniAppEnvironmentPtr env, QString url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    // A text such as "example.org/app" parses as a valid relative URL, so the scheme is checked
    // separately.
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        co_return;
    // The callers have already shown the toast. An exception leaving here would reach guarded()
    // and show it a second time.
    try {
        if (env->openExternally)
            env->openExternally(parsed);
    } catch (const std::exception &e) {
        qCDebug(lcMiniApp) << "external browser not opened:" << e.what();
    }
}

QCoro::Task<> present(MiniAppEnvironmentPtr env, MiniAppLaunchArgs args)
{
    if (!env->canHostWebView || !env->canHostWebView()) {
        toastFailed(env);
        co_await externalFallback(env, args.url);
        co_return;
    }
    if (!mounted(env) || !env->present)
        co_return;
    // Copied first, since args is moved into the panel call and the fallback still needs the
    // address.
    const QString url = args.url;
    const std::optional<bool> result = co_await env->present(std::move(args));
    // Only an explicit false, a web view that could not start, leads to the browser. Both true and
    // no value mean that the page was closed or dismissed, and the flow ends quietly.
    if (result && !*result) {
        toastFailed(env);
        co_await externalFallback(env, url);
    }
}

QCoro::Task<> buttonBody(MiniAppEnvironmentPtr env, qint64 botUserId, qint64 chatId, QString title, QString url)
{
    const bool allowed = co_await confirmBotDataAccess(env, botUserId);
    if (!allowed || !mounted(env))
        co_return;
    QJsonObject request{{"@type", "openWebApp"},
                        {"chat_id", chatId},
                        {"bot_user_id", botUserId},
                        {"url", url},
                        {"parameters", miniAppOpenParameters(env->theme)}};
    QJsonObject info;
    // C++ allows no co_await inside a catch handler, so the handler only sets this flag and the
    // second query runs after it.
    bool retry = false;
    try {
        info = co_await query(env, request);
    } catch (const TdError &) {
        // With the screen gone a retry is pointless; the rethrown error is logged by guarded(),
        // which then shows no toast.
        if (!mounted(env))
            throw;
        retry = true;
    }
    if (retry) {
        // Some bots refuse the theme; once more without it.
        request.insert(QLatin1String("parameters"), miniAppPlainOpenParameters());
        // There is no third attempt: an error here goes on to guarded().
        info = co_await query(env, request);
    }
    const QString appUrl = extractMiniAppUrl(info);
    if (appUrl.isEmpty())
        throw MiniAppLaunchError("empty webAppInfo.url");
    if (!mounted(env))
        co_return;
    // The launch id goes along so that the page can close TDLib's session; it stays empty when the
    // answer holds no readable one.
    MiniAppLaunchArgs launch{
        appUrl,    botUserId, MiniAppLaunchKind::Session, int64Of(info.value(QLatin1String("launch_id"))),
        QString(), title};
    co_await present(env, std::move(launch));
}

QCoro::Task<> replyKeyboardBody(MiniAppEnvironmentPtr env, qint64 botUserId, QString buttonText, QString title,
                                QString url)
{
    const bool allowed = co_await confirmBotDataAccess(env, botUserId);
    if (!allowed || !mounted(env))
        co_return;
    const QJsonObject request3{{"@type", "getWebAppUrl"},
                               {"bot_user_id", botUserId},
                               {"url", url},
                               {"parameters", miniAppOpenParameters(env->theme)}};
    const QJsonObject answer = co_await query(env, request3);
    const QString appUrl = extractMiniAppUrl(answer);
    if (appUrl.isEmpty())
        throw MiniAppLaunchError("empty WebAppUrl.url");
    if (!mounted(env))
        co_return;
    // MiniAppOpener passes an empty title here, so the page then carries the button's text.
    MiniAppLaunchArgs launch{appUrl,       botUserId,  MiniAppLaunchKind::UrlOnly,
                             std::nullopt, buttonText, title.isEmpty() ? buttonText : title};
    co_await present(env, std::move(launch));
}

QCoro::Task<> mainWebAppBody(MiniAppEnvironmentPtr env, qint64 botUserId, qint64 chatId, QString title,
                             QString startParameter)
{
    const bool allowed = co_await confirmBotDataAccess(env, botUserId);
    if (!allowed || !mounted(env))
        co_return;
    const QJsonObject request4{{"@type", "getMainWebApp"},
                               {"chat_id", chatId},
                               {"bot_user_id", botUserId},
                               {"start_parameter", startParameter},
                               {"parameters", miniAppOpenParameters(env->theme)}};
    const QJsonObject answer = co_await query(env, request4);
    const QString appUrl = extractMiniAppUrl(answer);
    if (appUrl.isEmpty())
        throw MiniAppLaunchError("empty MainWebApp.url");
    if (!mounted(env))
        co_return;
    MiniAppLaunchArgs launch{appUrl, botUserId, MiniAppLaunchKind::UrlOnly, std::nullopt, QString(), title};
    co_await present(env, std::move(launch));
}

QCoro::Task<> webAppLinkBody(MiniAppEnvironmentPtr env, QString botUsername, QString startParameter, QString shortName)
{
    const std::optional<qint64> bot = co_await resolveBotUserId(env, botUsername);
    if (!bot)
        throw MiniAppLaunchError("not a bot");
    // The slot can be taken only now, as the link names the bot by username and the set is keyed
    // by id. Of two flows for the same link, the second to get here ends.
    FlowSlot slot(*bot);
    if (!slot)
        co_return;
    const QJsonObject search{{"@type", "searchWebApp"}, {"bot_user_id", *bot}, {"web_app_short_name", shortName}};
    const QJsonObject found = co_await query(env, search);
    bool allowWriteAccess = false;
    if (!mounted(env))
        co_return;
    // The question about write access takes the place of the general consent, so the user sees one
    // dialog at most. Its yes is not stored and is asked for on each such launch.
    if (found.value(QLatin1String("request_write_access")).toBool()) {
        ConfirmDialogOptions options;
        options.message = QStringLiteral("miniAppWriteAccessMessage");
        options.confirmText = QStringLiteral("miniAppAllowConfirm");
        if (!env->prompts)
            co_return;
        const bool confirmed = co_await env->prompts->confirm(QStringLiteral("miniAppWriteAccessTitle"), options);
        if (!confirmed)
            co_return;
        allowWriteAccess = true;
    } else {
        const bool allowed = co_await confirmBotDataAccess(env, *bot);
        if (!allowed)
            co_return;
    }
    if (!mounted(env))
        co_return;
    const QJsonObject request5{{"@type", "getWebAppLinkUrl"},
                               {"chat_id", 0},
                               {"bot_user_id", *bot},
                               {"web_app_short_name", shortName},
                               {"start_parameter", startParameter},
                               {"allow_write_access", allowWriteAccess},
                               {"parameters", miniAppOpenParameters(env->theme)}};
    const QJsonObject answer = co_await query(env, request5);
    const QString appUrl = extractMiniAppUrl(answer);
    if (appUrl.isEmpty())
        throw MiniAppLaunchError("empty WebAppUrl.url");
    // The title is taken from the nested web app first, then from the answer itself, and last from
    // the link's short name, which is never empty here.
    QString title = found.value(QLatin1String("web_app")).toObject().value(QLatin1String("title")).toString();
    if (title.isEmpty())
        title = found.value(QLatin1String("title")).toString();
    if (title.isEmpty())
        title = shortName;
    if (!mounted(env))
        co_return;
    MiniAppLaunchArgs launch{appUrl, *bot, MiniAppLaunchKind::UrlOnly, std::nullopt, QString(), title};
    co_await present(env, std::move(launch));
}

} // namespace

// A flow started from a link counts only once its username has been resolved.
bool MiniAppLauncher::isRunning(qint64 botUserId) { return runningBots().contains(botUserId); }

bool MiniAppLauncher::openExternallyDefault(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return false;
    return QDesktopServices::openUrl(url);
}

QCoro::Task<> MiniAppLauncher::openFromButton(MiniAppEnvironmentPtr env, qint64 botUserId, qint64 chatId, QString title,
                                              QString url)
{
    // The slot lives in this coroutine's frame, so the bot stays taken through consent, query and
    // the shown page, and is released on every way out.
    FlowSlot slot(botUserId);
    if (!slot)
        co_return;
    co_await guarded(env, buttonBody(env, botUserId, chatId, title, url));
}

QCoro::Task<> MiniAppLauncher::openFromReplyKeyboard(MiniAppEnvironmentPtr env, qint64 botUserId, QString buttonText,
                                                     QString title, QString url)
{
    FlowSlot slot(botUserId);
    if (!slot)
        co_return;
    co_await guarded(env, replyKeyboardBody(env, botUserId, buttonText, title, url));
}

QCoro::Task<> MiniAppLauncher::openMainWebApp(MiniAppEnvironmentPtr env, qint64 botUserId, qint64 chatId, QString title,
                                              QString startParameter)
{
    // Checked before the flow starts: a coroutine of this compiler must not throw before it
    // first suspends.
    if (botUserId <= 0) {
        qCDebug(lcMiniApp) << "mini app not opened: missing bot user id";
        toastFailed(env);
        co_return;
    }
    FlowSlot slot(botUserId);
    if (!slot)
        co_return;
    co_await guarded(env, mainWebAppBody(env, botUserId, chatId, title, startParameter));
}

QCoro::Task<> MiniAppLauncher::openFromMainWebAppLink(MiniAppEnvironmentPtr env, QString botUsername,
                                                      QString startParameter)
{
    std::optional<qint64> bot;
    // An empty username skips the query and ends in the same toast as a name that is no bot.
    if (!botUsername.isEmpty())
        bot = co_await resolveBotUserId(env, botUsername);
    if (!bot) {
        toastFailed(env);
        co_return;
    }
    // No slot is taken here, because openMainWebApp() takes its own and would find the bot busy. A
    // link has no chat, hence 0, and the username serves as the title.
    if (mounted(env))
        co_await openMainWebApp(env, *bot, 0, botUsername, startParameter);
}

QCoro::Task<> MiniAppLauncher::openFromWebAppLink(MiniAppEnvironmentPtr env, QString botUsername,
                                                  QString startParameter, QString shortName)
{
    if (botUsername.isEmpty() || shortName.isEmpty()) {
        qCDebug(lcMiniApp) << "mini app not opened: missing web app link fields";
        toastFailed(env);
        co_return;
    }
    // The body takes the slot itself, after it has resolved the bot.
    co_await guarded(env, webAppLinkBody(env, botUsername, startParameter, shortName));
}
