/*
 * Runs a TdClient against a scripted TDLib so that channel feed tests work on known chats. SetUp
 * loads the world and starts the client; openFeed then builds a feed over that client and waits
 * for its posts. The lookups go through active(), so a test whose screen made the feed must set
 * shown before using them. Updates go in through push and requests are read back through sent,
 * both on the same fake.
 */
#pragma once

#include "channels/channel_feed_model.h"
#include "components/screen_prompts.h"
#include "platform/preferences.h"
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
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Toasts recorded; every question answered yes.
class RecordingPrompts : public ScreenPrompts {
public:
    QCoro::Task<bool> confirm(QString, ConfirmDialogOptions) override { co_return true; }
    void toast(QString keyOrText) override { toasts << keyOrText; }
    QStringList toasts;
};

inline QJsonObject tdError(int code, const QString &message)
{
    return QJsonObject{{"@type", "error"}, {"code", code}, {"message", message}};
}

// The standard world served by the scripted TDLib and a started client over it; delays of
// the app's clock pass at once.
class ChannelsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // world() is virtual and called here, not in the constructor, so a derived fixture's
        // override decides what is loaded. It must be in before the client starts asking.
        fake.world().load(world());
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
        ASSERT_TRUE(waitUntil([&] { return client->latestChatFoldersUpdate().has_value(); }));
    }
    void TearDown() override
    {
        // The order matters: the tester watches the feed and the feed was given a bare pointer to
        // the client, so each goes before what it depends on.
        tester.reset();
        feed.reset();
        client->shutdown();
    }
    virtual QJsonObject world() { return standardWorld(); }

    // The feed, started, once its first pages are in and hydrated.
    ChannelFeedModel &openFeed(const std::function<bool()> &until = {})
    {
        feed = std::make_unique<ChannelFeedModel>(client.get());
        feed->setPrompts(&prompts);
        // Attached before start(), so the first insertions are checked too; Fatal ends the run at
        // the first broken model rule.
        tester = std::make_unique<QAbstractItemModelTester>(feed.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        feed->start();
        EXPECT_TRUE(
            waitUntil([&] { return !feed->showsSpinner() && feed->count() > 0 && (!until || until()); }, 20000));
        return *feed;
    }

    // The feed the helpers read: the test's own, or one a screen made.
    ChannelFeedModel *active() const { return shown ? shown : feed.get(); }
    // The entry of a message, or nullptr.
    ChannelPostPtr entry(qint64 chatId, qint64 messageId) const
    {
        // An entry can hold several messages; the id of any one of them finds it.
        for (const ChannelPostPtr &p : active()->posts()) {
            for (const ChatMessagePtr &m : p->messages) {
                if (p->chat->id == chatId && m->id == messageId)
                    return p;
            }
        }
        return nullptr;
    }
    ChannelPostPtr entryWithText(const QString &text) const
    {
        for (const ChannelPostPtr &p : active()->posts()) {
            for (const ChatMessagePtr &m : p->messages) {
                if (m->text.contains(text))
                    return p;
            }
        }
        return nullptr;
    }
    // Dereferences p, so a null from entry() or entryWithText() has to be ruled out first.
    int rowOf(const ChannelPostPtr &p) const { return active()->rowOf(ChannelPosts::postKey(*p)); }
    QVariant role(const ChannelPostPtr &p, int role) const { return active()->index(rowOf(p)).data(role); }
    void push(const QJsonObject &update) { fake.push(client->activeClientId(), update); }
    QList<FakeTdRequest> sent(const QString &type) const { return fake.requestsOf(type); }
    // TDLib keeps the low 20 bits of a server message's id clear: messageId(3) is 3145728.
    static qint64 messageId(int n) { return qint64(n) << 20; }

    FakeClock clock{FakeClock::Mode::Fast};
    FakeTdControl &fake = fakeTd();
    QTemporaryDir dir;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<TdClient> client;
    RecordingPrompts prompts;
    std::unique_ptr<ChannelFeedModel> feed;
    ChannelFeedModel *shown = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};
