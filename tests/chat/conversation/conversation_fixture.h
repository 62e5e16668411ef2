#pragma once

#include "chat/conversation/chat_view_model.h"
#include "chat/conversation/history_window.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "settings/keyword_blocker.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/fake_td.h"
#include "support/quick_settle.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "td_objects.h"
#include "tdlib/td_client.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QAbstractItemModelTester>
#include <QCoroSignal>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQuickWindow>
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

    // Runs until everything sent before now has arrived, its waiters resumed, the model took
    // it in and shown views drew it: new messages go in with the history window's next take and the chat's
    // state with its next publish, not at once. Twice, as a take or a publish may ask
    // TDLib again.
    void settle()
    {
        for (int round = 0; round < 2; ++round) {
            settleUpdates(*client, fake);
            EXPECT_TRUE(waitUntil([&] { return modelIdle(); }));
        }
        // A shown view lays out what changed with its next frame.
        for (QWindow *window : QGuiApplication::topLevelWindows())
            if (auto *quick = qobject_cast<QQuickWindow *>(window); quick && quick->isExposed())
                EXPECT_TRUE(quicktest::waitForFrame(quick));
    }

    // Nothing that the fixture's models took waits for a frame; fixtures with models of
    // their own add theirs.
    virtual bool modelIdle() const
    {
        if (!model)
            return true;
        const bool arrivals = model->window() && model->window()->arrivalsPending();
        return !arrivals && !model->state()->publishPending();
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
