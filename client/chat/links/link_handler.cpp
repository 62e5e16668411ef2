/*
 * Turns a link into an action in the app. openLink() tries the kinds it can recognise itself, then
 * asks TDLib for the link's type and lets dispatch() act on it; if that fails or the type is
 * unknown, openFallback() reads the link locally, and external() hands it to the system last.
 * Requests made through query() have a time limit, and the inner handlers pass its TimeoutError
 * up, so openLink() can show one toast and stop. The view may disappear during a wait, hence the
 * repeated isMounted() checks.
 */
#include "link_handler.h"

#include "external_url_opener.h"
#include "link_rules.h"

#include "l10n/app_strings.h"
#include "platform/app_errors.h"
#include "platform/preferences.h"
#include "platform/time_limit.h"
#include "settings/proxy_secret_store.h"
#include "settings/theme_pack.h"
#include "tdlib/account_session.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_json_safe.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QScopedPointer>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcLinks, "vesk.chat.links")

namespace {

const QLatin1StringView kType("@type");

// A missing value reads as an empty string, so callers test for emptiness instead of an optional.
QString text(const QJsonObject &object, const char *key)
{
    return TdJson::str(object, QLatin1StringView(key)).value_or(QString());
}

std::optional<qint64> integer(const QJsonObject &object, const char *key)
{
    return TdJson::integer(object, QLatin1StringView(key));
}

// The whole trimmed text must be a number: " 42 " gives 42, while "42x" and an empty text give
// none.
std::optional<qint64> parseInteger(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QJsonObject formattedText(const QString &text)
{
    return {{kType, QStringLiteral("formattedText")}, {QStringLiteral("text"), text}};
}

} // namespace

LinkHandler::LinkHandler() : LinkHandler(Options()) {}

// Fills in a default opener and external opener, so the rest of the class can use both pointers
// without a null check. setOpener() keeps the same rule by replacing null with a plain LinkOpener.
LinkHandler::LinkHandler(Options options) : m_options(std::move(options))
{
    if (!m_options.opener)
        m_options.opener = std::make_shared<LinkOpener>();
    if (!m_options.external)
        m_options.external = std::make_shared<DesktopUrlOpener>();
}

void LinkHandler::setOpener(std::shared_ptr<LinkOpener> opener)
{
    m_options.opener = opener ? std::move(opener) : std::make_shared<LinkOpener>();
}

QCoro::Task<QJsonObject> LinkHandler::query(QJsonObject request)
{
    TdClient &client = TdClient::given(m_options.client);
    // Read before the request is moved away in the next statement; it goes to awaitWithin() along
    // with the time limit.
    const QString type = request.value(kType).toString();
    co_return co_await awaitWithin(client.query(std::move(request)), m_options.timeLimit, type);
}

void LinkHandler::unsupported(const Context &context) const
{
    if (context->isMounted())
        context->toast(QStringLiteral("linkHandlerUnsupportedTelegramLink"));
}

// The arguments are taken by value, so the coroutine owns them across its waits. The order of the
// tests matters: a theme pack is looked for in the link as given, because everything
// normalizeServiceLink() does not accept goes straight to external(). A recognised theme pack or
// proxy ends the call even if the view is gone or the user declines; it is not tried as another
// kind of link.
QCoro::Task<> LinkHandler::openLink(std::shared_ptr<LinkContext> context, QString link, QString shownText)
{
    if (!context)
        co_return;
    const std::optional<ThemePack> pack = ThemePack::tryParseLink(link);
    if (pack) {
        if (context->isMounted())
            co_await applyThemePackFromLink(context, *pack);
        co_return;
    }
    const std::optional<QString> normalized = LinkRules::normalizeServiceLink(link);
    if (!normalized) {
        co_await external(context, link, shownText);
        co_return;
    }
    // Proxy links that can be read here need no answer from TDLib. dispatch() has its own proxy
    // branch for those that TDLib recognises instead.
    const std::optional<ProxyConfig> proxy = ProxyConfig::fromTelegramUrl(*normalized);
    if (proxy) {
        if (context->isMounted())
            co_await addProxyFromLink(context, *proxy);
        co_return;
    }
    bool handled = false;
    try {
        QJsonObject request;
        request.insert(kType, QStringLiteral("getInternalLinkType"));
        request.insert(QStringLiteral("link"), *normalized);
        const QJsonObject linkType = co_await query(request);
        handled = co_await dispatch(context, linkType, *normalized);
    } catch (const TimeoutError &) {
        // TDLib did not answer in time: say so rather than leave the tap without an answer.
        qCInfo(lcLinks) << QStringLiteral("a link step did not answer in time");
        if (context->isMounted())
            context->toast(QStringLiteral("linkHandlerOpenTelegramLinkFailed"));
        co_return;
    } catch (const std::exception &error) {
        // Any other error, such as TDLib rejecting the link, leaves the link unhandled, so the
        // local reading below gets its turn.
        qCDebug(lcLinks) << QStringLiteral("internal link failed:") << error.what();
        handled = false;
    }
    if (handled)
        co_return;
    bool fallbackHandled = false;
    try {
        // The fallback sends requests as well and can run into the same time limit, which is
        // answered with the same toast.
        fallbackHandled = co_await openFallback(context, *normalized);
    } catch (const TimeoutError &) {
        if (context->isMounted())
            context->toast(QStringLiteral("linkHandlerOpenTelegramLinkFailed"));
        co_return;
    }
    if (!fallbackHandled && context->isMounted())
        co_await external(context, *normalized, shownText);
}

// The result says whether the type has a branch here, not whether something was opened: a missing
// id or a declined question still gives true. Just an unknown type gives false and sends
// openLink() to the fallback. Errors that the branches don't catch themselves travel up to
// openLink().
QCoro::Task<bool> LinkHandler::dispatch(Context context, QJsonObject linkType, QString normalized)
{
    const QString type = text(linkType, "@type");
    // This is the state when TDLib's answer came. Methods that wait for a request before they ask
    // the user something check again themselves.
    const bool mounted = context->isMounted();
    if (type == QLatin1StringView("internalLinkTypePublicChat")) {
        co_await openPublicChat(context, text(linkType, "chat_username"), text(linkType, "draft_text"));
    } else if (type == QLatin1StringView("internalLinkTypeMessage")) {
        const QJsonObject getMessageLinkInfoRequest{{kType, QStringLiteral("getMessageLinkInfo")},
                                                    {QStringLiteral("url"), normalized}};
        const QJsonObject info = co_await query(getMessageLinkInfoRequest);
        const QJsonObject message = TdJson::obj(info, QLatin1StringView("message")).value_or(QJsonObject());
        // The ids are gathered from several places, and a chat id of 0 counts as missing. If info
        // has chat_id 0, no message_id, and a message with chat_id -1001 and id 5, the result is
        // chat -1001 and message 5. The message id is looked for in the link type last; without
        // one the chat opens without a message.
        std::optional<qint64> chatId = integer(info, "chat_id");
        if (!chatId || *chatId == 0)
            chatId = integer(message, "chat_id");
        std::optional<qint64> messageId = integer(info, "message_id");
        if (!messageId)
            messageId = integer(message, "id");
        if (!messageId)
            messageId = integer(linkType, "message_id");
        co_await openChat(context, chatId, messageId);
    } else if (type == QLatin1StringView("internalLinkTypeUserPhoneNumber")) {
        const QJsonObject searchUserByPhoneNumberRequest{
            {kType, QStringLiteral("searchUserByPhoneNumber")},
            {QStringLiteral("phone_number"), text(linkType, "phone_number")},
            {QStringLiteral("only_local"), false}};
        // Two steps are needed: the search gives a user, while openChat() takes a chat id, so the
        // private chat is requested in between.
        const QJsonObject user = co_await query(searchUserByPhoneNumberRequest);
        const std::optional<qint64> id = integer(user, "id");
        if (id) {
            const QJsonObject createPrivateChatRequest{{kType, QStringLiteral("createPrivateChat")},
                                                       {QStringLiteral("user_id"), *id},
                                                       {QStringLiteral("force"), false}};
            const QJsonObject chat = co_await query(createPrivateChatRequest);
            co_await openChat(context, integer(chat, "id"));
        }
    } else if (type == QLatin1StringView("internalLinkTypeChatInvite")) {
        if (mounted)
            co_await joinInvite(context, normalized);
    } else if (type == QLatin1StringView("internalLinkTypeChatFolderInvite")) {
        if (mounted)
            co_await joinFolderInvite(context, normalized);
    } else if (type == QLatin1StringView("internalLinkTypeBotStart")) {
        co_await openBotStart(context, linkType);
    } else if (type == QLatin1StringView("internalLinkTypeBotStartInGroup")) {
        if (mounted)
            co_await openBotStartInGroup(context, linkType);
    } else if (type == QLatin1StringView("internalLinkTypeMessageDraft")) {
        if (mounted)
            co_await shareDraft(context, linkType);
    } else if (type == QLatin1StringView("internalLinkTypeSavedMessages")) {
        co_await openSavedMessages(context);
    } else if (type == QLatin1StringView("internalLinkTypeStickerSet")) {
        co_await openStickerSet(context, text(linkType, "sticker_set_name"));
    } else if (type == QLatin1StringView("internalLinkTypeSearch")) {
        // An opener that is no longer mounted is passed over without a toast; unsupported() is for
        // one that is there but can't show a search.
        if (m_options.opener->isMounted() && !m_options.opener->openSearch())
            unsupported(context);
    } else if (type == QLatin1StringView("internalLinkTypeAuthenticationCode")) {
        co_await confirmAuthenticationCode(context, text(linkType, "code"));
    } else if (type == QLatin1StringView("internalLinkTypeUserToken")) {
        const QJsonObject searchUserByTokenRequest{{kType, QStringLiteral("searchUserByToken")},
                                                   {QStringLiteral("token"), text(linkType, "token")}};
        const QJsonObject user = co_await query(searchUserByTokenRequest);
        const std::optional<qint64> id = integer(user, "id");
        if (id)
            co_await openUser(context, *id);
    } else if (type == QLatin1StringView("internalLinkTypeDirectMessagesChat")) {
        co_await openPublicChat(context, text(linkType, "channel_username"));
    } else if (type == QLatin1StringView("internalLinkTypeBusinessChat")) {
        co_await openBusinessChat(context, text(linkType, "link_name"));
    } else if (type == QLatin1StringView("internalLinkTypeProxy")) {
        const std::optional<QJsonObject> proxy = TdJson::obj(linkType, QLatin1StringView("proxy"));
        if (proxy && mounted)
            co_await addProxyFromLink(context, ProxyConfig::fromTdProxy(*proxy));
        else if (mounted)
            context->toast(QStringLiteral("proxyAddFailed"));
    } else if (type == QLatin1StringView("internalLinkTypeSettings")) {
        if (!mounted)
            co_return true;
        // Settings sections without a page here come back as false and get the toast. The link
        // still counts as handled, so it is not passed to the system.
        const bool opened = co_await openSettingsLink(TdJson::obj(linkType, QLatin1StringView("section")));
        if (!opened)
            unsupported(context);
    } else if (type == QLatin1StringView("internalLinkTypeQrCodeAuthentication")) {
        if (mounted)
            co_await confirmQrAuthentication(context, normalized);
    } else if (type == QLatin1StringView("internalLinkTypeWebApp")) {
        // The view is tested first, so the opener is not started for a view that has gone.
        if (mounted
            && !co_await m_options.opener->openMiniAppFromWebAppLink(text(linkType, "bot_username"),
                                                                     text(linkType, "start_parameter"),
                                                                     text(linkType, "web_app_short_name")))
            unsupported(context);
    } else if (type == QLatin1StringView("internalLinkTypeMainWebApp")) {
        if (mounted
            && !co_await m_options.opener->openMiniAppFromMainWebAppLink(text(linkType, "bot_username"),
                                                                         text(linkType, "start_parameter")))
            unsupported(context);
    } else if (type == QLatin1StringView("internalLinkTypeUnknownDeepLink")) {
        co_await external(context, normalized, {});
    } else {
        co_return false;
    }
    co_return true;
}

// Hands a link to the system in a fixed order: parse, check the scheme, ask if needed, open. The
// scheme is checked before the question, so a refused link is not offered for confirmation.
QCoro::Task<> LinkHandler::external(Context context, QString link, QString shownText)
{
    const std::optional<QUrl> url = LinkRules::externalUrl(link);
    if (!url) {
        if (context->isMounted())
            context->toast(QStringLiteral("linkHandlerCannotOpenLink"));
        co_return;
    }
    if (!LinkRules::isAllowedExternalScheme(url->scheme())) {
        // Local files, network shares, scripts and other programs' schemes are not handed on.
        qCInfo(lcLinks) << QStringLiteral("refused to hand a link to the system, scheme:") << url->scheme().toLower();
        // A tg link that gets this far is a Telegram link that could not be opened inside the app,
        // so its message says that. Other refused schemes get the general one.
        if (context->isMounted())
            context->toast(url->scheme().compare(QLatin1StringView("tg"), Qt::CaseInsensitive) == 0
                               ? QStringLiteral("linkHandlerOpenTelegramLinkFailed")
                               : QStringLiteral("linkHandlerCannotOpenLink"));
        co_return;
    }
    // A link from outside is asked about whatever its text says; a link from within is asked about
    // when its shown text does not match the real target. If the view is gone, nobody can be asked
    // and the link stays unopened.
    if (context->fromOutside() || !LinkRules::shownTextMatches(shownText, *url)) {
        if (!context->isMounted())
            co_return;
        ConfirmDialogOptions options;
        // The question names the target taken from the parsed URL, the same value that is opened
        // afterwards, not the text shown in the chat.
        options.message = AppStrings::t(QStringLiteral("linkHandlerOpenLinkMessage"),
                                        {{QStringLiteral("value1"), LinkRules::displayedTarget(*url)}});
        options.confirmText = QStringLiteral("linkHandlerOpenLinkConfirm");
        if (!co_await context->confirm(QStringLiteral("linkHandlerOpenLinkTitle"), options))
            co_return;
    }
    ExternalUrlOpener &opener = *m_options.external;
    bool opened = false;
    // An exception counts like a refusal, so the second attempt is made in both cases and the
    // toast appears just when both have failed.
    try {
        opened = opener.openInExternalApplication(*url);
    } catch (...) {
        opened = false;
    }
    if (!opened) {
        try {
            opened = opener.openWithPlatformDefault(*url);
        } catch (...) {
            opened = false;
        }
    }
    if (!opened && context->isMounted())
        context->toast(QStringLiteral("linkHandlerCannotOpenLink"));
}

QCoro::Task<> LinkHandler::applyThemePackFromLink(Context context, ThemePack pack)
{
    ConfirmDialogOptions options;
    options.message = QStringLiteral("themePackApplyMessage");
    options.confirmText = QStringLiteral("themePackApplyConfirm");
    const bool confirmed = co_await context->confirm(QStringLiteral("themePackApplyTitle"), options);
    // The question may have stayed open for long, so the view is checked again before its
    // appearance is changed. If applyThemePack() throws, the success toast below is not reached.
    if (!confirmed || !context->isMounted())
        co_return;
    co_await context->applyThemePack(pack);
    if (context->isMounted())
        context->toast(QStringLiteral("themePackApplied"));
}

QCoro::Task<> LinkHandler::addProxyFromLink(Context context, ProxyConfig config)
{
    // A ping function from the options takes precedence. The default one captures the client
    // pointer and not the handler, and resolves it through TdClient::given() when a ping is made.
    ProxyLinkSheetState::PingFunction ping = m_options.ping;
    if (!ping) {
        TdClient *client = m_options.client;
        ping = [client](ProxyConfig record) -> QCoro::Task<ProxyPingResult> {
            co_return co_await ProxyPing::pingProxyConfig(std::move(record), TdClient::given(client));
        };
    }
    // Goes after the sheet, whose own deletion is queued first and whose bindings read it.
    std::unique_ptr<ProxyLinkSheetState, QScopedPointerDeleteLater> state(new ProxyLinkSheetState(config, ping));
    const std::optional<ProxyLinkAction> action = co_await context->showProxySheet(state.get());
    // Cancel and a dismissed sheet both end here without changing anything.
    if (action != ProxyLinkAction::Add || !context->isMounted())
        co_return;
    try {
        TdClient &client = TdClient::given(m_options.client);
        // TDLib gets the proxy first, and it is saved after that step succeeded. An error in
        // either step leads to the same toast and does not reach openLink(), so the link is not
        // tried again by the fallback.
        co_await client.applyProxyConfig(config.tdSetting());
        co_await config.save(m_options.prefs, m_options.secrets);
    } catch (const std::exception &error) {
        qCInfo(lcLinks) << QStringLiteral("adding a proxy from a link failed:") << error.what();
        if (context->isMounted())
            context->toast(QStringLiteral("proxyAddFailed"));
    }
}

// The common end of the branches that open a chat. Callers may pass on an id they did not find:
// none or 0 returns quietly, as does a handler without a client, which is dereferenced below. A
// chat that is not found still opens by its id, with an empty title.
QCoro::Task<> LinkHandler::openChat(Context context, std::optional<qint64> chatId, std::optional<qint64> messageId)
{
    if (!chatId || *chatId == 0 || !m_options.client)
        co_return;
    const std::optional<TdChat> chat = co_await AccountSession::of(*m_options.client).chats().chat(*chatId);
    const QString title = chat ? chat->title : QString();
    if (m_options.opener->isMounted() && !m_options.opener->openChat(*chatId, title, messageId))
        unsupported(context);
}

// True means that the steps ran without an error, even if the answer held no id and nothing
// opened. openFallback() returns this result, so false lets openLink() try the system next.
QCoro::Task<bool> LinkHandler::openPublicChat(Context context, QString username, QString draftText,
                                              std::optional<qint64> messageId)
{
    try {
        const QJsonObject searchPublicChatRequest{{kType, QStringLiteral("searchPublicChat")},
                                                  {QStringLiteral("username"), username}};
        const QJsonObject chat = co_await query(searchPublicChatRequest);
        const std::optional<qint64> id = integer(chat, "id");
        // A blank draft text sends no request, so a draft already in the chat is left alone.
        // Otherwise the trimmed text is stored before the chat opens.
        if (id && !draftText.trimmed().isEmpty())
            co_await setChatDraft(*id, formattedText(draftText.trimmed()));
        co_await openChat(context, id, messageId);
        co_return true;
    } catch (const TimeoutError &) {
        // Rethrown ahead of the general handler, which would otherwise turn a timeout into false
        // and start further attempts instead of the toast in openLink().
        throw;
    } catch (...) {
        co_return false;
    }
}

// Opens a user through their private chat, because openChat() works with chat ids. The result has
// the same meaning as in openPublicChat().
QCoro::Task<bool> LinkHandler::openUser(Context context, qint64 userId)
{
    try {
        const QJsonObject createPrivateChatRequest{{kType, QStringLiteral("createPrivateChat")},
                                                   {QStringLiteral("user_id"), userId},
                                                   {QStringLiteral("force"), false}};
        const QJsonObject chat = co_await query(createPrivateChatRequest);
        co_await openChat(context, integer(chat, "id"));
        co_return true;
    } catch (const TimeoutError &) {
        throw;
    } catch (...) {
        co_return false;
    }
}

// Saved Messages is the private chat with oneself, so the own user id is read from the my_id
// option and a private chat is requested for it.
QCoro::Task<> LinkHandler::openSavedMessages(Context context)
{
    const QJsonObject getOptionRequest{{kType, QStringLiteral("getOption")},
                                       {QStringLiteral("name"), QStringLiteral("my_id")}};
    const QJsonObject option = co_await query(getOptionRequest);
    const std::optional<qint64> myId = integer(option, "value");
    if (!myId)
        co_return;
    const QJsonObject createPrivateChatRequest{{kType, QStringLiteral("createPrivateChat")},
                                               {QStringLiteral("user_id"), *myId},
                                               {QStringLiteral("force"), false}};
    const QJsonObject chat = co_await query(createPrivateChatRequest);
    co_await openChat(context, integer(chat, "id"));
}

// Replaces the chat's draft and waits for TDLib's answer, so an error stops the caller before it
// opens the chat. The argument must be a formattedText object; it is nested as the text of the
// content, which is nested in the draft. Each caller leaves out blank text beforehand.
QCoro::Task<> LinkHandler::setChatDraft(qint64 chatId, QJsonObject formatted)
{
    const QJsonObject content{{kType, QStringLiteral("draftMessageContentText")}, {QStringLiteral("text"), formatted}};
    const QJsonObject draft{{kType, QStringLiteral("draftMessage")},
                            {QStringLiteral("date"), QDateTime::currentSecsSinceEpoch()},
                            {QStringLiteral("content"), content}};
    const QJsonObject setChatDraftMessageRequest{{kType, QStringLiteral("setChatDraftMessage")},
                                                 {QStringLiteral("chat_id"), chatId},
                                                 {QStringLiteral("draft_message"), draft}};
    co_await query(setChatDraftMessageRequest);
}

QCoro::Task<> LinkHandler::openBusinessChat(Context context, QString linkName)
{
    const QString name = linkName.trimmed();
    if (name.isEmpty())
        co_return;
    const QJsonObject getBusinessChatLinkInfoRequest{{kType, QStringLiteral("getBusinessChatLinkInfo")},
                                                     {QStringLiteral("link_name"), name}};
    const QJsonObject info = co_await query(getBusinessChatLinkInfoRequest);
    const std::optional<qint64> chatId = integer(info, "chat_id");
    if (!chatId)
        co_return;
    // The prepared text is looked for under message, then under text. It is passed on as the whole
    // object, so its formatting is kept; a blank one leaves the chat's draft untouched.
    std::optional<QJsonObject> draft = TdJson::obj(info, QLatin1StringView("message"));
    if (!draft)
        draft = TdJson::obj(info, QLatin1StringView("text"));
    if (draft && !text(*draft, "text").trimmed().isEmpty())
        co_await setChatDraft(*chatId, *draft);
    co_await openChat(context, chatId);
}

QCoro::Task<> LinkHandler::openBotStart(Context context, QJsonObject linkType)
{
    const QString bot = text(linkType, "bot_username");
    if (bot.isEmpty())
        co_return;
    const QJsonObject searchPublicChatRequest{{kType, QStringLiteral("searchPublicChat")},
                                              {QStringLiteral("username"), bot}};
    const QJsonObject chat = co_await query(searchPublicChatRequest);
    const std::optional<qint64> chatId = integer(chat, "id");
    // The search returns a chat, and the bot's user id sits in that chat's type. For a group or
    // channel there is none, and no start message is sent.
    const std::optional<qint64> botUserId
        = integer(TdJson::obj(chat, QLatin1StringView("type")).value_or(QJsonObject()), "user_id");
    // The start message is sent without a further question just when the link type has autostart
    // set and both ids were found. Otherwise the chat opens and starting the bot is left to the
    // user.
    if (TdJson::boolean(linkType, QLatin1StringView("autostart")).value_or(false) && chatId && botUserId) {
        const QJsonObject sendBotStartMessageRequest{{kType, QStringLiteral("sendBotStartMessage")},
                                                     {QStringLiteral("bot_user_id"), *botUserId},
                                                     {QStringLiteral("chat_id"), *chatId},
                                                     {QStringLiteral("parameter"), text(linkType, "start_parameter")}};
        co_await query(sendBotStartMessageRequest);
    }
    co_await openChat(context, chatId);
}

QCoro::Task<> LinkHandler::openBotStartInGroup(Context context, QJsonObject linkType)
{
    const QString bot = text(linkType, "bot_username");
    if (bot.isEmpty())
        co_return;
    const QJsonObject searchPublicChatRequest{{kType, QStringLiteral("searchPublicChat")},
                                              {QStringLiteral("username"), bot}};
    const QJsonObject chat = co_await query(searchPublicChatRequest);
    const std::optional<qint64> botUserId
        = integer(TdJson::obj(chat, QLatin1StringView("type")).value_or(QJsonObject()), "user_id");
    // Without a user id the name does not belong to a bot, so there is no sense in asking for a
    // chat. The view is checked here because the search above had to be waited for.
    if (!botUserId || !context->isMounted())
        co_return;
    const LinkOpener::ChatPick pick = co_await m_options.opener->pickChat(QStringLiteral("chatPickerChooseChat"));
    // The two empty outcomes differ: an opener that can't offer a picker gets the toast, while a
    // picker closed without a choice ends quietly.
    if (!pick.supported) {
        unsupported(context);
        co_return;
    }
    if (!pick.chatId)
        co_return;
    const QString parameter = text(linkType, "start_parameter");
    // A start parameter travels in sendBotStartMessage. Without one an ordinary message is sent:
    // for a bot named examplebot the text is /start@examplebot, which names the bot in case the
    // group has several.
    if (!parameter.isEmpty()) {
        const QJsonObject sendBotStartMessageRequest{{kType, QStringLiteral("sendBotStartMessage")},
                                                     {QStringLiteral("bot_user_id"), *botUserId},
                                                     {QStringLiteral("chat_id"), *pick.chatId},
                                                     {QStringLiteral("parameter"), parameter}};
        co_await query(sendBotStartMessageRequest);
    } else {
        const QJsonObject content{{kType, QStringLiteral("inputMessageText")},
                                  {QStringLiteral("text"), formattedText(QStringLiteral("/start@") + bot)}};
        const QJsonObject sendMessageRequest{{kType, QStringLiteral("sendMessage")},
                                             {QStringLiteral("chat_id"), *pick.chatId},
                                             {QStringLiteral("input_message_content"), content}};
        co_await query(sendMessageRequest);
    }
    co_await openChat(context, pick.chatId);
}

// Puts the link's text into a chat the user picks, as a draft; nothing is sent. Blank text ends
// the call before the picker opens.
QCoro::Task<> LinkHandler::shareDraft(Context context, QJsonObject linkType)
{
    const QJsonObject formatted = TdJson::obj(linkType, QLatin1StringView("text")).value_or(QJsonObject());
    if (text(formatted, "text").trimmed().isEmpty() || !context->isMounted())
        co_return;
    const LinkOpener::ChatPick pick = co_await m_options.opener->pickChat(QStringLiteral("topicChatShare"));
    if (!pick.supported) {
        unsupported(context);
        co_return;
    }
    if (!pick.chatId)
        co_return;
    // The draft is stored before the chat opens, and it takes the place of any draft the picked
    // chat had.
    co_await setChatDraft(*pick.chatId, formatted);
    co_await openChat(context, pick.chatId);
}

// Checks the invite first, because the answer decides whether a question is needed: a chat id
// other than 0 opens that chat at once, while 0 or none leads to the question whether to join.
QCoro::Task<> LinkHandler::joinInvite(Context context, QString link)
{
    const QJsonObject checkChatInviteLinkRequest{{kType, QStringLiteral("checkChatInviteLink")},
                                                 {QStringLiteral("invite_link"), link}};
    const QJsonObject info = co_await query(checkChatInviteLinkRequest);
    const qint64 chatId = integer(info, "chat_id").value_or(0);
    if (chatId != 0) {
        co_await openChat(context, chatId);
        co_return;
    }
    if (!context->isMounted())
        co_return;
    QString title = TdText::nameOr(info, QLatin1StringView("title"));
    if (title.isEmpty())
        title = AppStrings::t(QStringLiteral("linkHandlerGroupLabel"));
    ConfirmDialogOptions options;
    options.message
        = AppStrings::t(QStringLiteral("linkHandlerJoinNamedGroupQuestion"), {{QStringLiteral("value1"), title}});
    options.confirmText = QStringLiteral("linkHandlerJoin");
    if (!co_await context->confirm(QStringLiteral("linkHandlerJoin"), options))
        co_return;
    try {
        const QJsonObject joinChatByInviteLinkRequest{{kType, QStringLiteral("joinChatByInviteLink")},
                                                      {QStringLiteral("invite_link"), link}};
        // The check gave no chat id, so the one to open comes from the answer to joining.
        const QJsonObject chat = co_await query(joinChatByInviteLinkRequest);
        co_await openChat(context, integer(chat, "id"));
    } catch (const TimeoutError &) {
        throw;
    } catch (...) {}
}

// Asks before adding a shared folder, with the folder's name in the question. The invite is
// checked first, since that answer holds both the name and the chats to add.
QCoro::Task<> LinkHandler::joinFolderInvite(Context context, QString link)
{
    const QJsonObject checkChatFolderInviteLinkRequest{{kType, QStringLiteral("checkChatFolderInviteLink")},
                                                       {QStringLiteral("invite_link"), link}};
    const QJsonObject info = co_await query(checkChatFolderInviteLinkRequest);
    const QJsonObject folder = TdJson::obj(info, QLatin1StringView("chat_folder_info")).value_or(QJsonObject());
    // The folder's name is a formatted text inside a chatFolderName.
    const QJsonObject name = TdJson::obj(folder, QLatin1StringView("name")).value_or(QJsonObject());
    // The name is looked for from the most nested form to the plainest: the text inside the name's
    // formatted text, then a plain text in the name, then the folder's title, then a general
    // label. The question therefore has a name to show even when the answer lacks these fields.
    QString title = text(TdJson::obj(name, QLatin1StringView("text")).value_or(QJsonObject()), "text");
    if (title.isEmpty())
        title = text(name, "text");
    if (title.isEmpty())
        title = TdText::nameOr(folder, QLatin1StringView("title"));
    if (title.isEmpty())
        title = AppStrings::t(QStringLiteral("chatInfoChatFolders"));
    if (!context->isMounted())
        co_return;
    ConfirmDialogOptions options;
    options.message
        = AppStrings::t(QStringLiteral("linkHandlerJoinNamedGroupQuestion"), {{QStringLiteral("value1"), title}});
    options.confirmText = QStringLiteral("linkHandlerJoin");
    if (!co_await context->confirm(QStringLiteral("linkHandlerJoin"), options))
        co_return;
    // The chats the folder holds that the user has not joined yet are the ones it adds.
    QJsonArray chatIds;
    // The ids come from the check made before the question. A missing list gives an empty array,
    // and the request is still sent.
    for (const qint64 id : TdJson::int64Array(info, QLatin1StringView("missing_chat_ids")).value_or(QList<qint64>()))
        chatIds.append(id);
    try {
        const QJsonObject addChatFolderByInviteLinkRequest{{kType, QStringLiteral("addChatFolderByInviteLink")},
                                                           {QStringLiteral("invite_link"), link},
                                                           {QStringLiteral("chat_ids"), chatIds}};
        co_await query(addChatFolderByInviteLinkRequest);
    } catch (const TimeoutError &) {
        throw;
    } catch (const std::exception &error) {
        // Caught here so that the user learns that joining failed. Passed up, the error would make
        // openLink() go on to the fallback and then to the system with the same invite.
        qCInfo(lcLinks) << QStringLiteral("joining a chat folder failed:") << error.what();
        if (context->isMounted())
            context->toast(QStringLiteral("linkHandlerFolderJoinFailed"));
        co_return;
    }
    // Reached after a successful join alone; the views return to the root instead of opening one
    // particular chat.
    if (m_options.opener->isMounted())
        m_options.opener->popToRoot();
}

QCoro::Task<> LinkHandler::openStickerSet(Context context, QString name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return;
    const QJsonObject searchStickerSetRequest{{kType, QStringLiteral("searchStickerSet")},
                                              {QStringLiteral("name"), trimmed},
                                              {QStringLiteral("ignore_cache"), false}};
    const QJsonObject set = co_await query(searchStickerSetRequest);
    const std::optional<qint64> id = integer(set, "id");
    // A set that was not found, or an opener that has gone, ends quietly. The toast is for an
    // opener that can't show sticker sets.
    if (id && m_options.opener->isMounted() && !m_options.opener->openStickerSet(*id))
        unsupported(context);
}

// Just the proxy pages of the data and storage section can be opened. The subsection is compared
// in lower case: proxy/add-proxy passes true to openProxySettings(), and any other subsection
// beginning with proxy passes false. Everything else returns false, which dispatch() answers with
// a toast.
QCoro::Task<bool> LinkHandler::openSettingsLink(std::optional<QJsonObject> section)
{
    if (!section)
        co_return false;
    if (text(*section, "@type") != QLatin1StringView("settingsSectionDataAndStorage"))
        co_return false;
    const QString subsection = text(*section, "subsection").toLower();
    if (!subsection.startsWith(QLatin1StringView("proxy")))
        co_return false;
    co_return co_await m_options.opener->openProxySettings(subsection == QLatin1StringView("proxy/add-proxy"));
}

// Confirming lets another device sign in to this account, so the request is sent after a yes and
// not before. An error is not caught here and travels up to openLink().
QCoro::Task<> LinkHandler::confirmQrAuthentication(Context context, QString link)
{
    ConfirmDialogOptions options;
    options.message = QStringLiteral("linkHandlerQrLoginWarning");
    options.confirmText = QStringLiteral("confirmOk");
    if (!co_await context->confirm(QStringLiteral("loginQrCodeTitle"), options))
        co_return;
    const QJsonObject confirmQrCodeAuthenticationRequest{{kType, QStringLiteral("confirmQrCodeAuthentication")},
                                                         {QStringLiteral("link"), link}};
    co_await query(confirmQrCodeAuthenticationRequest);
}

QCoro::Task<> LinkHandler::confirmAuthenticationCode(Context context, QString code)
{
    // A tapped link never signs in on its own: the user confirms first.
    if (!context->isMounted())
        co_return;
    ConfirmDialogOptions options;
    options.message = QStringLiteral("linkHandlerLoginCodeWarning");
    options.confirmText = QStringLiteral("linkHandlerLoginCodeConfirm");
    if (!co_await context->confirm(QStringLiteral("linkHandlerLoginCodeTitle"), options))
        co_return;
    try {
        const QJsonObject checkAuthenticationCodeRequest{{kType, QStringLiteral("checkAuthenticationCode")},
                                                         {QStringLiteral("code"), code}};
        // The code is sent just after the user's yes. An error other than a timeout becomes a
        // toast below, so dispatch() counts the link as handled and the fallback does not run.
        co_await query(checkAuthenticationCodeRequest);
    } catch (const TimeoutError &) {
        throw;
    } catch (...) {
        if (context->isMounted())
            context->toast(QStringLiteral("linkHandlerOpenTelegramLinkFailed"));
    }
}

// Reads the link without TDLib's help in naming its type, for the few forms that can be recognised
// from the URL: a user by id, a public name, and a message in a private channel. False means that
// the form is not one of these or that opening failed, and openLink() then turns to external().
QCoro::Task<bool> LinkHandler::openFallback(Context context, QString link)
{
    const QUrl url(link, QUrl::TolerantMode);
    if (!url.isValid())
        co_return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1StringView("tg")) {
        const QString host = url.host().toLower();
        // This local variable hides the method query() for the rest of the block, so requests
        // can't be sent by that name here.
        const QUrlQuery query(url);
        if (host == QLatin1StringView("user")) {
            const std::optional<qint64> id = parseInteger(query.queryItemValue(QStringLiteral("id")));
            if (id)
                co_return co_await openUser(context, *id);
            co_return false;
        }
        if (host == QLatin1StringView("resolve")) {
            QString name = query.queryItemValue(QStringLiteral("domain"), QUrl::FullyDecoded);
            if (!query.hasQueryItem(QStringLiteral("domain")))
                name = query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded);
            const std::optional<qint64> post = parseInteger(query.queryItemValue(QStringLiteral("post")));
            if (!name.trimmed().isEmpty())
                co_return co_await openPublicChat(context, name.trimmed(), {}, post);
        }
        co_return false;
    }
    if (!LinkRules::isServiceHost(url.host()))
        co_return false;
    QStringList segments;
    // Empty parts are dropped, so doubled or trailing slashes don't shift the positions:
    // /example//7/ gives example and 7.
    for (const QString &segment : url.path(QUrl::FullyDecoded).split(u'/'))
        if (!segment.isEmpty())
            segments << segment;
    if (segments.isEmpty())
        co_return false;
    const QString first = segments.first();
    // These are invite links, with the invite's code in the path. They name no chat that could be
    // looked up here, so they are left to the caller. This test and the one for c come before the
    // username test because these parts stand where a username would.
    if (first.startsWith(u'+') || first.toLower() == QLatin1StringView("joinchat"))
        co_return false;
    if (first.toLower() == QLatin1StringView("c"))
        co_return co_await openPrivateMessageLink(context, segments);
    if (LinkRules::isPublicUsername(first)) {
        // A second part that is missing or no number gives no message id, and just the chat opens.
        const std::optional<qint64> messageId = segments.size() > 1 ? parseInteger(segments[1]) : std::nullopt;
        co_return co_await openPublicChat(context, first, {}, messageId);
    }
    co_return false;
}

// Expects the parts c, channel number and message number, so /c/123/45 is read as channel 123 and
// message 45, while /c/123 is too short and gives false. Parts after the third are ignored.
QCoro::Task<bool> LinkHandler::openPrivateMessageLink(Context context, QStringList segments)
{
    if (segments.size() < 3)
        co_return false;
    const std::optional<qint64> channel = parseInteger(segments[1]);
    if (!channel)
        co_return false;
    const std::optional<qint64> messageId = parseInteger(segments[2]);
    // The number in the link is not the chat id that TDLib uses, so it is converted first; one
    // that can't be converted gives false. A message part that is no number does not stop the chat
    // from opening.
    const std::optional<qint64> chatId = LinkRules::privateChannelChatId(*channel);
    if (!chatId)
        co_return false;
    co_await openChat(context, chatId, messageId);
    co_return true;
}
