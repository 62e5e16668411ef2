/*
 * Gives chat information tests a ChatInfoViewModel on the inherited client, with a fatal model
 * tester on its member list. Tests either build the model alone or have it loaded too, and may
 * record the local updates it emits from a chosen point on. The model, its tester and the
 * subscription all depend on the client, so they are undone before the base fixture.
 */
#pragma once

#include "chat/conversation/conversation_fixture.h"
#include "chat/info/chat_info_view_model.h"
#include "support/recording_prompts.h"
#include "tdlib/td_update_router.h"

#include <QAbstractItemModelTester>
#include <memory>

// The standard world, a client over it and one chat information model.
class ChatInfoTest : public ConversationTest {
protected:
    // The tester goes before the model it watches. The update handler writes into this fixture, so
    // it is unsubscribed while the client still exists; 0 means nothing was subscribed.
    void TearDown() override
    {
        memberTester.reset();
        info.reset();
        if (localSubscription)
            client->updates().unsubscribe(localSubscription);
        ConversationTest::TearDown();
    }

    ChatInfoViewModel &makeInfo(qint64 chatId, const QString &title = QStringLiteral("Chat"))
    {
        // Drops the tester of an earlier model before that model is replaced.
        memberTester.reset();
        info = std::make_unique<ChatInfoViewModel>(client.get(), chatId, title);
        info->setPrompts(&prompts);
        memberTester = std::make_unique<QAbstractItemModelTester>(
            info->members(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return *info;
    }

    // Made, loaded, and its members read.
    ChatInfoViewModel &loadInfo(qint64 chatId)
    {
        ChatInfoViewModel &m = makeInfo(chatId);
        m.load();
        // Waits only for Loading to end, so a failed load returns too and the caller checks the
        // state.
        EXPECT_TRUE(waitUntil([&] { return m.loadState() != ChatInfoViewModel::LoadState::Loading; }));
        settle();
        return m;
    }

    // The local updates the model emits from now on.
    void watchLocalUpdates()
    {
        localSubscription = client->updates().subscribe(
            nullptr, {"veskChatLeft", "veskChatHistoryCleared", "updateChatRemovedFromList"},
            [this](const QJsonObject &u) { localUpdates << u; });
    }

    static QJsonObject tdError(int code, const QString &message)
    {
        return QJsonObject{{"@type", "error"}, {"code", code}, {"message", message}};
    }

    QList<qint64> memberIds() const
    {
        QList<qint64> ids;
        for (const ChatInfoMember &m : info->members()->members())
            ids << m.userId;
        return ids;
    }

    RecordingPrompts prompts;
    std::unique_ptr<ChatInfoViewModel> info;
    std::unique_ptr<QAbstractItemModelTester> memberTester;
    QList<QJsonObject> localUpdates;
    int localSubscription = 0;
};
