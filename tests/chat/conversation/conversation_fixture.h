#pragma once

#include "chat/conversation/chat_view_model.h"
#include "chat/conversation/history_window.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "settings/keyword_blocker.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/fake_td.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "td_objects.h"
#include "tdlib/td_client.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QAbstractItemModelTester>
#include <QCoroSignal>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <coroutine>
#include <gtest/gtest.h>
#include <memory>

// The value at a path of nested objects.
inline QJsonValue at(const QJsonObject &object, std::initializer_list<const char *> path)
{
    QJsonValue v = object;
    for (const char *key : path)
        v = v.toObject().value(QLatin1StringView(key));
    return v;
}

// The conversation tests' clock: it stands still until the test moves it, and lives for the
// whole program, so sleepers left behind by a finished test never outlive it.
struct ManualClock {
    static FakeClock &instance()
    {
        static auto *clock = new FakeClock(FakeClock::Mode::Manual, FakeClock::Shared::No);
        return *clock;
    }
};

// The standard world served by the scripted TDLib, a started client over it and one
// conversation model, watched by QAbstractItemModelTester.
class ConversationTest : public testing::Test {
protected:
    void SetUp() override
    {
        fake.world().load(world());
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
        // Signed in: the world has sent the start-up.
        ASSERT_TRUE(waitUntil([&] { return client->latestChatFoldersUpdate().has_value(); }));
        keywords.initialize(prefs);
    }

    void TearDown() override
    {
        tester.reset();
        if (model) {
            EXPECT_EQ(resets->count(), 0) << "a live update reset the transcript";
        }
        model.reset();
        client->shutdown();
        Clock::setShared(nullptr);
    }

    virtual QJsonObject world() { return standardWorld(); }

    ChatViewModel &make(ChatViewModel::Setup setup)
    {
        ChatViewModel::Options options;
        options.client = client.get();
        options.keywords = &keywords;
        options.suppressReadReceipts = [this] { return ghost; };
        model = std::make_unique<ChatViewModel>(std::move(setup), options);
        tester = std::make_unique<QAbstractItemModelTester>(model->messages(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        resets = std::make_unique<QSignalSpy>(model->messages(), &QAbstractItemModel::modelReset);
        return *model;
    }

    ChatViewModel &open(qint64 chatId, bool openAtLatest = true, std::optional<qint64> focus = {})
    {
        ChatViewModel &m = make({chatId, focus, openAtLatest, nullptr, QStringLiteral("Chat")});
        m.open();
        EXPECT_TRUE(waitUntil([&] { return m.initialLoadDone(); }));
        settle();
        return m;
    }

    void push(const QJsonObject &update) { fake.push(client->activeClientId(), update); }

    // Runs until everything sent before now has arrived and its waiters resumed.
    void settle()
    {
        settleUpdates(*client, fake);
        // New messages go in with the history window's next take, not at once.
        EXPECT_TRUE(waitUntil([&] { return !model || !model->window() || !model->window()->arrivalsPending(); }));
        waitUntil([] { return false; }, 30);
    }

    QList<FakeTdRequest> sent(const QString &type) const { return fake.requestsOf(type); }

    QList<qint64> shownIds() const
    {
        QList<qint64> ids;
        for (const ChatMessagePtr &m : model->visibleMessages())
            ids << m->id;
        return ids;
    }

    QList<qint64> worldIds(qint64 chatId) const
    {
        QList<qint64> ids;
        for (const QJsonObject &m : fake.world().history(chatId))
            ids << m.value("id").toInteger();
        return ids;
    }

    static qint64 messageId(int n) { return qint64(n) << 20; }

    FakeTdControl &fake = fakeTd();
    QTemporaryDir dir;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<TdClient> client;
    KeywordBlocker keywords;
    bool ghost = false;
    std::unique_ptr<ChatViewModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<QSignalSpy> resets;
};
