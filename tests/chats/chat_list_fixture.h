/*
 * Provides the ground for chat list tests: builders for TDLib-shaped JSON, a small world that
 * answers requests from that data, and a fixture that runs a real client and model over it. A test
 * fills the world, calls appear(), and the model's requests go through the client to the world's
 * handlers, whose updates come back the same way. The world must be filled before the model loads,
 * since adding a chat pushes no update. Tests change later state with push() and call settle()
 * before checking that something did not happen.
 */
#pragma once

#include "chats/chat_list_view_model.h"
#include "platform/preferences.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "tdlib/td_client.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QJsonArray>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Small chat JSON builders.
namespace tdjson {

// A folderId of 0 means a list without a folder, and the key is then left out.
inline QJsonObject list(const char *type, int folderId = 0)
{
    QJsonObject l{{"@type", type}};
    if (folderId)
        l.insert("chat_folder_id", folderId);
    return l;
}

// order is a decimal text, as TDLib sends 64-bit integers.
inline QJsonObject position(const QJsonObject &list, const QString &order, bool pinned = false, bool sponsored = false)
{
    QJsonObject p{{"@type", "chatPosition"}, {"list", list}, {"order", order}, {"is_pinned", pinned}};
    // The source object is what makes a position a sponsored one; ordinary positions have no such
    // key.
    if (sponsored)
        p.insert("source", QJsonObject{{"@type", "chatSourceMtprotoProxy"}});
    return p;
}
inline QJsonObject mainPosition(qint64 order, bool pinned = false)
{
    return position(list("chatListMain"), QString::number(order), pinned);
}

inline QJsonObject privateType(qint64 userId) { return {{"@type", "chatTypePrivate"}, {"user_id", userId}}; }
inline QJsonObject basicGroupType(qint64 groupId)
{
    return {{"@type", "chatTypeBasicGroup"}, {"basic_group_id", groupId}};
}
inline QJsonObject supergroupType(qint64 id, bool channel = false)
{
    return {{"@type", "chatTypeSupergroup"}, {"supergroup_id", id}, {"is_channel", channel}};
}

inline QJsonObject userSender(qint64 userId) { return {{"@type", "messageSenderUser"}, {"user_id", userId}}; }

inline QJsonObject message(qint64 chatId, qint64 id, const QString &text, qint64 date,
                           const QJsonObject &sender = userSender(1), bool outgoing = false)
{
    return {
        {"@type", "message"},
        {"id", id},
        {"chat_id", chatId},
        {"sender_id", sender},
        {"is_outgoing", outgoing},
        {"date", date},
        {"content",
         QJsonObject{{"@type", "messageText"},
                     {"text", QJsonObject{{"@type", "formattedText"}, {"text", text}, {"entities", QJsonArray{}}}}}}};
}

// The chat is unmuted (mute_for 0) and has no is_marked_as_unread key; a test that needs other
// values inserts them into the result.
inline QJsonObject chat(qint64 id, const QString &title, const QJsonObject &type, const QJsonArray &positions,
                        const QJsonObject &lastMessage = {}, int unread = 0)
{
    QJsonObject c{{"@type", "chat"},
                  {"id", id},
                  {"type", type},
                  {"title", title},
                  {"positions", positions},
                  {"unread_count", unread},
                  {"notification_settings", QJsonObject{{"@type", "chatNotificationSettings"}, {"mute_for", 0}}}};
    // A chat without a last message lacks the key altogether, as opposed to holding an empty
    // object.
    if (!lastMessage.isEmpty())
        c.insert("last_message", lastMessage);
    return c;
}

inline QJsonObject user(qint64 id, const QString &first, bool bot = false)
{
    return {{"@type", "user"},
            {"id", id},
            {"first_name", first},
            {"last_name", ""},
            {"type", QJsonObject{{"@type", bot ? "userTypeBot" : "userTypeRegular"}}}};
}

inline QJsonObject status(const char *type, bool isMember = false)
{
    QJsonObject s{{"@type", type}};
    // Only the restricted status carries is_member, so the argument has no effect for other types.
    // QByteArray makes this a comparison of text and not of pointers.
    if (QByteArray(type) == "chatMemberStatusRestricted")
        s.insert("is_member", isMember);
    return s;
}

} // namespace tdjson

// A few chats served statefully by the scripted TDLib: "loadChats" hands out the next page
// as "updateNewChat" updates and answers 404 at the end of a list, "getChats" lists the
// loaded chats of a list, "getChat", "getUser", "getSupergroup", "getBasicGroup", "getMe"
// and "createPrivateChat" answer from the data.
struct MiniWorld {
    // The first loaded entries of order have been handed out; the rest are still unknown to the
    // client. With 5 chats and loaded at 2, the next page starts at index 2.
    struct ListState {
        QList<qint64> order; // display order, best first
        int loaded = 0;
    };
    QMap<qint64, QJsonObject> chats;
    QMap<QString, ListState> lists; // by chat list key
    QMap<qint64, QJsonObject> users;
    // Both kinds of group share this map, so a supergroup and a basic group with the same id would
    // get the same status.
    QMap<qint64, QJsonObject> memberStatus; // supergroup or basic group id -> status
    qint64 meUserId = 0;
    // Has to be set before the first loadChats, whose updates are pushed under this id.
    int clientId = 0;

    // Appends in call order and does not look at the chat's positions, so add chats best first if
    // pages should follow the display order. The listKey must equal what chatListKey gives for the
    // requested list. Adding a chat under a second key lists it there too and replaces its stored
    // data.
    void add(const QJsonObject &chat, const QString &listKey = QStringLiteral("main"))
    {
        const qint64 id = chat.value("id").toInteger();
        chats.insert(id, chat);
        lists[listKey].order.append(id);
    }

    // The handlers look the data up at each request, so changes made to the maps after this call
    // show in later answers.
    void install(FakeTdControl &fake)
    {
        fake.respond("loadChats", [this, &fake](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            ListState &state = lists[chatListKey(r.value("chat_list").toObject())];
            const int limit = r.value("limit").toInt();
            // Tested before anything is handed out, so the last page still answers "ok" and only
            // the call after it gets 404. Five chats at a limit of 2 give pages of 2, 2 and 1,
            // then the error; an empty or unknown list gives it at once.
            if (state.loaded >= state.order.size())
                return QJsonObject{{"@type", "error"}, {"code", 404}, {"message", "Not Found"}};
            QList<QJsonObject> news;
            for (int i = 0; i < limit && state.loaded < state.order.size(); ++i)
                news << chats.value(state.order.at(state.loaded++));
            // Updates can only be queued once this answer is handed over.
            QMetaObject::invokeMethod(
                qApp,
                [news, &fake, id = clientId] {
                    // Runs after the handler has returned, which is why the chats and the client
                    // id are captured as copies.
                    for (const QJsonObject &c : news)
                        fake.push(id, QJsonObject{{"@type", "updateNewChat"}, {"chat", c}});
                },
                Qt::QueuedConnection);
            return QJsonObject{{"@type", "ok"}};
        });
        fake.respond("getChats", [this](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            const ListState &state = lists[chatListKey(r.value("chat_list").toObject())];
            QJsonArray ids;
            // Lists only what loadChats has handed out, while total_count covers the whole list: 5
            // chats with 2 loaded and a limit of 100 give two ids and a total of 5.
            for (int i = 0; i < std::min<int>(state.loaded, r.value("limit").toInt()); ++i)
                ids << state.order.at(i);
            return QJsonObject{{"@type", "chats"}, {"total_count", int(state.order.size())}, {"chat_ids", ids}};
        });
        fake.respond("getChat", [this](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            const qint64 id = r.value("chat_id").toInteger();
            if (!chats.contains(id))
                return QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "Chat not found"}};
            return chats.value(id);
        });
        fake.respond("getUser", [this](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            const qint64 id = r.value("user_id").toInteger();
            if (!users.contains(id))
                return QJsonObject{{"@type", "error"}, {"code", 404}, {"message", "User not found"}};
            return users.value(id);
        });
        // Makes the handler for either kind of group. The inner lambda copies key and type, since
        // the parameters are gone when a request arrives. A group without an entry in memberStatus
        // counts as joined.
        auto group = [this](const char *key, const char *type) {
            return [this, key, type](int, const QJsonObject &r) -> std::optional<QJsonObject> {
                const qint64 id = r.value(key).toInteger();
                QJsonObject g{{"@type", type},
                              {"id", id},
                              {"status", memberStatus.value(id, tdjson::status("chatMemberStatusMember"))}};
                if (QByteArray(type) == "supergroup")
                    g.insert("is_forum", forums.contains(id));
                return g;
            };
        };
        fake.respond("getSupergroup", group("supergroup_id", "supergroup"));
        fake.respond("getBasicGroup", group("basic_group_id", "basicGroup"));
        fake.respond("getMe", [this](int, const QJsonObject &) -> std::optional<QJsonObject> {
            // Without a meUserId the request fails, so a test that needs the own user must set it.
            if (!meUserId)
                return QJsonObject{{"@type", "error"}, {"code", 500}, {"message", "no user"}};
            return tdjson::user(meUserId, "Me");
        });
        fake.respond("createPrivateChat", [this](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            const qint64 userId = r.value("user_id").toInteger();
            // Goes through the chats by ascending id and returns the first whose type names this
            // user. No chat is created.
            for (const QJsonObject &c : std::as_const(chats)) {
                if (c.value("type").toObject().value("user_id").toInteger() == userId)
                    return c;
            }
            return QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "no chat"}};
        });
        // Answers for whatever id is asked, with a name made from it: folder 3 is called "Named
        // 3".
        fake.respond("getChatFolder", [](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            return QJsonObject{
                {"@type", "chatFolder"},
                {"name",
                 QJsonObject{{"@type", "chatFolderName"},
                             {"text",
                              QJsonObject{{"@type", "formattedText"},
                                          {"text", QStringLiteral("Named %1").arg(r.value("chat_folder_id").toInt())},
                                          {"entities", QJsonArray{}}}}}}};
        });
    }

    // Ids of supergroups, not of chats, that report is_forum as true.
    QSet<qint64> forums;
};

// A started client over the scripted TDLib and a chat list model over it, watched by
// QAbstractItemModelTester (fatal) on its rows, archive and tabs.
class ChatListTest : public testing::Test {
protected:
    void SetUp() override
    {
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
        // Read after start(), once the client is running, and needed by the world's queued
        // updates.
        world.clientId = client->activeClientId();
    }

    void TearDown() override
    {
        // The order matters: the testers watch the model and its archive and filter models, so
        // they go first, and the model uses the client, so it goes before the shutdown.
        testers.clear();
        if (model) {
            // Holds for every test that called appear(): rows must change through inserts, moves,
            // removals and data changes, because a reset would make a view lose its place.
            EXPECT_EQ(resets->count(), 0) << "a live update reset the model";
            model.reset();
        }
        client->shutdown();
    }

    ChatListViewModel &appear()
    {
        // A test that has installed the world itself, perhaps to replace some answers, keeps its
        // setup.
        if (!installed)
            installWorld();
        model = std::make_unique<ChatListViewModel>(client.get());
        for (QAbstractItemModel *m :
             {static_cast<QAbstractItemModel *>(model.get()), static_cast<QAbstractItemModel *>(model->archivedChats()),
              static_cast<QAbstractItemModel *>(model->filters())})
            testers.push_back(
                std::make_unique<QAbstractItemModelTester>(m, QAbstractItemModelTester::FailureReportingMode::Fatal));
        // Attached before onAppear(), so a reset during the first load is caught as well.
        resets = std::make_unique<QSignalSpy>(model.get(), &QAbstractItemModel::modelReset);
        model->onAppear();
        return *model;
    }

    void installWorld()
    {
        world.install(fake);
        installed = true;
    }

    void push(const QJsonObject &update) { fake.push(client->activeClientId(), update); }

    // Requests of the type get no answer until release.
    void hold(const QString &type)
    {
        fake.respond(type, [this](int, const QJsonObject &request) -> std::optional<QJsonObject> {
            held << request;
            // No value means no reply, so the caller keeps waiting while its request sits in held.
            return std::nullopt;
        });
    }
    // Answers the held requests of the type, late, through the answer function.
    void release(const QString &type, const std::function<QJsonObject(const QJsonObject &)> &answer)
    {
        // The index moves on only past requests of other types; after a removal the next request
        // slides into the same place. The handler set by hold() stays, so later requests of the
        // type are held again.
        for (qsizetype i = 0; i < held.size();) {
            if (held.at(i).value("@type").toString() != type) {
                ++i;
                continue;
            }
            QJsonObject reply = answer(held.at(i));
            // TDLib pairs a reply with its request by "@extra", so the value must be copied for
            // the waiting caller to resume.
            reply.insert("@extra", held.at(i).value("@extra"));
            push(reply);
            held.removeAt(i);
        }
    }

    // Runs the event loop until nothing is pending for the model: no resort waiting and a
    // marker update pushed after everything else has arrived.
    void settle()
    {
        bool seen = false;
        const int id
            = client->updates().subscribe(nullptr, {"updateTestMarker"}, [&](const QJsonObject &) { seen = true; });
        push(QJsonObject{{"@type", "updateTestMarker"}});
        waitUntil([&] { return seen; });
        // The callback refers to the local seen, so the subscription must end before this function
        // returns.
        client->updates().unsubscribe(id);
        // Answers routed before the marker resume their waiters in the next turns.
        QCoreApplication::processEvents();
        // A waiter resumed in the first turn can queue more work, which the second turn picks up.
        QCoreApplication::processEvents();
        // Before appear() there is no model, and settle() then only drains the updates.
        if (model)
            waitUntil([&] { return !model->hasPendingResort(); });
    }

    // The chat ids in row order, to compare a whole list at once.
    QList<qint64> ids(const ChatRowsModel &rows) const
    {
        QList<qint64> out;
        for (int r = 0; r < rows.count(); ++r)
            out << rows.chatIdAt(r);
        return out;
    }

    FakeTdControl &fake = fakeTd();
    QTemporaryDir dir;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<TdClient> client;
    MiniWorld world;
    std::unique_ptr<ChatListViewModel> model;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    std::unique_ptr<QSignalSpy> resets;
    // Requests of all held types together, in order of arrival; release() picks out its own.
    QList<QJsonObject> held;
    bool installed = false;
};
