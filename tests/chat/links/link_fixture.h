/*
 * Runs a link handler against scripted TDLib replies and writes down what it leads to. LinkTest
 * gives the handler an opener and an external opener, and passes a context with each link; the
 * three share one LinkRecord, so their events form a single ordered list. The record also holds
 * the answers they give back, which a test may change between links. A test fills `answers` and
 * the record, calls open(), and then compares the returned request types and the events.
 */
#pragma once

#include "tdlib/td_client_fixture.h"

#include "chat/links/external_url_opener.h"
#include "chat/links/link_context.h"
#include "chat/links/link_handler.h"
#include "chat/links/link_opener.h"
#include "chat/links/proxy_link_sheet_state.h"
#include "settings/proxy_secret_store.h"
#include "settings/theme_pack.h"

#include <QHash>
#include <QJsonObject>
#include <QStringList>

// Everything a link can lead to, written down in the order it happened: "open <url>",
// "chat <id>[@<message>]", "toast <key>", "confirm <title key>", "pick <title key>",
// "search", "stickers <id>", "proxy-settings[ add]", "sheet <type> <server:port>",
// "miniapp <bot>[/<name>]", "theme", "root".
struct LinkRecord {
    QStringList events;
    // Answers isMounted() of the context, while the next flag answers it for the opener. They are
    // separate so a test can take away either one alone.
    bool mounted = true;
    bool navigatorMounted = true;
    bool confirmAnswer = true;
    // Left empty, pickChat() returns a pick without a chat id; the sheet answer below works the
    // same way, with no action chosen.
    std::optional<qint64> pickAnswer;
    std::optional<ProxyLinkAction> sheetAnswer;
    bool externalWorks = true;
    // Counts tries at opening a URL outside, including those that fail and so leave no event.
    int externalAttempts = 0;
};

// Plays the page a link is opened from. It keeps a reference to the record, which therefore has to
// outlive it, and reads the answers at the moment of each call.
class RecordingContext : public LinkContext {
public:
    explicit RecordingContext(LinkRecord &record) : r(record) {}
    bool isMounted() const override { return r.mounted; }
    QCoro::Task<bool> confirm(QString titleKey, ConfirmDialogOptions options) override
    {
        r.events << QStringLiteral("confirm ") + titleKey;
        // The event holds just the title key, so the message is kept apart for tests that check
        // its text. The next dialog overwrites it.
        lastMessage = options.message;
        co_return r.confirmAnswer;
    }
    void toast(const QString &key) override { r.events << QStringLiteral("toast ") + key; }
    QCoro::Task<std::optional<ProxyLinkAction>> showProxySheet(ProxyLinkSheetState *state) override
    {
        // The sheet state is read here at once and the pointer is not kept.
        r.events << QStringLiteral("sheet %1 %2").arg(state->typeLabel(), state->serverLine());
        co_return r.sheetAnswer;
    }
    QCoro::Task<> applyThemePack(ThemePack) override
    {
        r.events << QStringLiteral("theme");
        co_return;
    }
    QString lastMessage;

private:
    LinkRecord &r;
};

// Plays the app's navigation: each call adds its event and reports success, whatever
// `navigatorMounted` says. A test that clears that flag can thus see from the events whether the
// handler still tried to navigate.
class RecordingOpener : public LinkOpener {
public:
    explicit RecordingOpener(LinkRecord &record) : r(record) {}
    bool isMounted() const override { return r.navigatorMounted; }
    bool openChat(qint64 chatId, const QString &, std::optional<qint64> message) override
    {
        // Chat 5 with message 7 becomes "chat 5@7", and without a message "chat 5". The chat's
        // name is not recorded.
        r.events << QStringLiteral("chat %1").arg(chatId) + (message ? QStringLiteral("@%1").arg(*message) : QString());
        return true;
    }
    bool openSearch() override
    {
        r.events << QStringLiteral("search");
        return true;
    }
    bool openStickerSet(qint64 setId) override
    {
        r.events << QStringLiteral("stickers %1").arg(setId);
        return true;
    }
    bool popToRoot() override
    {
        r.events << QStringLiteral("root");
        return true;
    }
    QCoro::Task<ChatPick> pickChat(QString titleKey) override
    {
        r.events << QStringLiteral("pick ") + titleKey;
        // The first field is true even if no chat id is set, so an empty answer is still a pick
        // that took place.
        co_return ChatPick{true, r.pickAnswer};
    }
    QCoro::Task<bool> openProxySettings(bool addForm) override
    {
        r.events << (addForm ? QStringLiteral("proxy-settings add") : QStringLiteral("proxy-settings"));
        co_return true;
    }
    QCoro::Task<bool> openMiniAppFromWebAppLink(QString bot, QString, QString name) override
    {
        // The slash is written even for an empty name, so "miniapp shop/" differs from the
        // "miniapp shop" of the main app call below. The middle argument is left out of the event.
        r.events << QStringLiteral("miniapp %1/%2").arg(bot, name);
        co_return true;
    }
    QCoro::Task<bool> openMiniAppFromMainWebAppLink(QString bot, QString) override
    {
        r.events << QStringLiteral("miniapp ") + bot;
        co_return true;
    }

private:
    LinkRecord &r;
};

class RecordingExternal : public ExternalUrlOpener {
public:
    explicit RecordingExternal(LinkRecord &record) : r(record) {}
    bool openInExternalApplication(const QUrl &url) override { return attempt(url); }
    bool openWithPlatformDefault(const QUrl &url) override { return attempt(url); }

private:
    // Both ways of opening end here. With `externalWorks` false, a caller that tries one and then
    // the other leaves a count of 2 and no event.
    bool attempt(const QUrl &url)
    {
        ++r.externalAttempts;
        if (r.externalWorks)
            r.events << QStringLiteral("open ") + QString::fromUtf8(url.toEncoded());
        return r.externalWorks;
    }
    LinkRecord &r;
};

// A link handler over the scripted TDLib with recording places. Each TDLib request type
// it may send answers from `answers` (keyed by type, else by "type:key" for the request
// named by its main field); a type without an answer gets an error.
class LinkTest : public TdClientTest {
protected:
    void SetUp() override
    {
        TdClientTest::SetUp();
        started();
        // The handler is built only once the client has an active id, since it sends its requests
        // through that client.
        ASSERT_TRUE(waitUntil([&] { return client->activeClientId() != 0; }));
        const QStringList types = {"getInternalLinkType",
                                   "getMessageLinkInfo",
                                   "searchUserByPhoneNumber",
                                   "createPrivateChat",
                                   "checkChatInviteLink",
                                   "joinChatByInviteLink",
                                   "checkChatFolderInviteLink",
                                   "addChatFolderByInviteLink",
                                   "sendBotStartMessage",
                                   "sendMessage",
                                   "searchPublicChat",
                                   "searchStickerSet",
                                   "getChat",
                                   "checkAuthenticationCode",
                                   "searchUserByToken",
                                   "getBusinessChatLinkInfo",
                                   "setChatDraftMessage",
                                   "confirmQrCodeAuthentication",
                                   "getOption"};
        for (const QString &type : types) {
            // The type is captured by value because the loop variable changes, and `answers` is
            // looked up when a request arrives. Tests can therefore fill or change it after
            // SetUp().
            fake.respond(type, [this, type](int, const QJsonObject &request) -> std::optional<QJsonObject> {
                // Tries the fields in this order, and the first one with a matching answer wins.
                // Numbers become decimal text: createPrivateChat with user_id 42 looks up
                // "createPrivateChat:42". A field that is present but has no keyed answer does not
                // end the search.
                for (const char *field : {"username", "name", "user_id", "chat_id"}) {
                    const QJsonValue v = request.value(QLatin1StringView(field));
                    if (v.isUndefined())
                        continue;
                    const QString key = type + u':' + (v.isString() ? v.toString() : QString::number(v.toInteger()));
                    if (answers.contains(key))
                        return answers.value(key);
                }
                // Reached after the keyed lookup, so a plain type entry serves as the general
                // answer beside more specific ones.
                if (answers.contains(type))
                    return answers.value(type);
                // getChat is the exception to the error below: unscripted, it succeeds with a
                // plain chat under the id asked for.
                if (type == u"getChat")
                    return QJsonObject{{"@type", "chat"}, {"id", request["chat_id"]}, {"title", "Chat"}};
                return QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "NOT_FOUND"}};
            });
        }
        // The opener and the external opener are built on the same record, and the secret store is
        // shared with the fixture, so a test can look into it afterwards.
        handler = std::make_unique<LinkHandler>(LinkHandler::Options{client.get(),
                                                                     std::make_shared<RecordingOpener>(record),
                                                                     std::make_shared<RecordingExternal>(record),
                                                                     prefs,
                                                                     secrets,
                                                                     {},
                                                                     std::chrono::milliseconds(15000)});
        context = std::make_shared<RecordingContext>(record);
    }

    // Opens the link; the TDLib request types it sent, getChat left out.
    QStringList open(const QString &link, const QString &shown = {})
    {
        // The request log keeps growing through the test; remembering its size limits the result
        // to what this link sent.
        const qsizetype before = fake.requests().size();
        awaitTask(handler->openLink(context, link, shown));
        QStringList sent;
        const QList<FakeTdRequest> all = fake.requests();
        for (qsizetype i = before; i < all.size(); ++i) {
            const QString type = all[i].request["@type"].toString();
            // setTdlibParameters belongs to starting a client, not to the link. An open that sends
            // getInternalLinkType, getChat and joinChatByInviteLink returns the first and the last
            // of them.
            if (type != u"getChat" && type != u"setTdlibParameters")
                sent << type;
        }
        return sent;
    }
    // Needs at least one request of this type in the log, as last() must not be called on an empty
    // list.
    QJsonObject lastRequest(const QString &type) const { return fake.requestsOf(type).last().request; }

    // Declared ahead of the handler and the context, whose helpers refer to it. Members are
    // destroyed in reverse order, so it goes after them.
    LinkRecord record;
    QHash<QString, QJsonObject> answers;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::unique_ptr<LinkHandler> handler;
    std::shared_ptr<RecordingContext> context;
};

// The tag is inserted last and so replaces an "@type" already present in `fields`.
inline QJsonObject linkType(const QString &type, QJsonObject fields = {})
{
    fields.insert("@type", type);
    return fields;
}

// Without a bot id the chat has no "type" key at all. With one it becomes a private chat with that
// user, so `chatObject(7, 42)` is chat 7 with user 42.
inline QJsonObject chatObject(qint64 id, std::optional<qint64> botUserId = {})
{
    QJsonObject chat{{"@type", "chat"}, {"id", id}, {"title", "Chat"}};
    if (botUserId)
        chat.insert("type", QJsonObject{{"@type", "chatTypePrivate"}, {"user_id", *botUserId}});
    return chat;
}
