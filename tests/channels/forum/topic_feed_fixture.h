/*
 * Builds the feed across forums and the topic browser over one scripted client and gives tests the
 * means to wait for them and read their rows. Both open helpers construct the view model, attach a
 * fatal model tester to its rows and only then start it, so the first inserts are checked too. The
 * browser also needs a chat list, which openBrowser() loads and hands over before starting. The
 * settle helpers loop because an answer can set off further loads. A derived suite changes the
 * data by overriding world().
 */
#pragma once

#include "channels/forum/forum_topic_browser_view_model.h"
#include "channels/forum/topic_channels_view_model.h"
#include "chats/chat_list_view_model.h"
#include "forum_fixture.h"

#include <QJsonArray>

// The world with two forums (the hub and the muted guild); the feed across them and the
// topic browser, each watched by QAbstractItemModelTester.
class TopicFeedTest : public ForumTest {
protected:
    void TearDown() override
    {
        // Each tester goes before the model it watches, and the browser before the chat list it
        // was given; the base tear-down comes last because the view models were built on its
        // client.
        feedRowsTester.reset();
        topicsTester.reset();
        topicFeed.reset();
        browser.reset();
        // Only tests that called loadedChatList(), directly or through openBrowser(), have a list
        // to dispose.
        if (chatList)
            chatList->dispose();
        chatList.reset();
        ForumTest::TearDown();
    }

    QJsonObject world() override { return forumFeedWorld(); }

    // The standard world with no chat shown as topics.
    static QJsonObject plainWorld()
    {
        QJsonObject w = standardWorld();
        for (const char *key : {"chats", "supergroups"}) {
            QJsonArray list = w.value(QLatin1StringView(key)).toArray();
            for (qsizetype i = 0; i < list.size(); ++i) {
                QJsonObject o = list.at(i).toObject();
                o.insert("view_as_topics", false);
                o.insert("is_forum", false);
                // Qt's JSON containers are values: o and list are copies, so each edit has to be
                // written back, here into the array and below into the world.
                list[i] = o;
            }
            w.insert(QLatin1StringView(key), list);
        }
        w.remove("forum_topics");
        return w;
    }

    // Made and started; loaded when wait is set.
    TopicChannelsViewModel &openTopicFeed(bool wait = true)
    {
        feedRowsTester.reset();
        topicFeed = std::make_unique<TopicChannelsViewModel>(client.get(), prefs);
        feedRowsTester = std::make_unique<QAbstractItemModelTester>(
            topicFeed->posts(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        topicFeed->start();
        if (wait)
            settleTopicFeed();
        return *topicFeed;
    }
    // Until no load is in flight once everything sent has been answered and the feed's chat
    // list has taken in its chats (which start further loads).
    void settleTopicFeed()
    {
        // Looks the child up on each call, since the feed may not have a chat list yet; without
        // one nothing counts as pending.
        const auto listPending = [&] {
            const auto *list = topicFeed->findChild<ChatListViewModel *>();
            return list && list->hasPendingResort();
        };
        do {
            // A failed ASSERT returns from this helper only, so the calling test is marked failed
            // but still runs on.
            ASSERT_TRUE(waitUntil([&] { return !topicFeed->loading(); }));
            settle();
            ASSERT_TRUE(waitUntil([&] { return !listPending(); }));
        } while (topicFeed->loading());
    }

    // The texts of the feed's rows, in order.
    QStringList feedTexts() const
    {
        QStringList out;
        for (const TopicFeedRow &r : topicFeed->posts()->rows())
            out << r.text;
        return out;
    }
    const TopicFeedRow *feedRow(const QString &text) const
    {
        for (const TopicFeedRow &r : topicFeed->posts()->rows()) {
            if (r.text == text)
                return &r;
        }
        return nullptr;
    }

    // The chat list's model once it holds both forums.
    ChatListViewModel &loadedChatList()
    {
        // Each call replaces the list and so ends any reference from an earlier call, including
        // one taken before openBrowser().
        chatList = std::make_unique<ChatListViewModel>(client.get());
        chatList->onAppear();
        const auto has = [&](qint64 id) {
            // Held in a local so that begin() and end() belong to the same list.
            const QList<ChatSummaryPtr> chats = chatList->chats();
            return std::any_of(chats.begin(), chats.end(), [&](const ChatSummaryPtr &c) { return c->id == id; });
        };
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return has(world::kHubChat) && has(world::kGuildForumChat); }));
        return *chatList;
    }

    ForumTopicBrowserViewModel &openBrowser(qint64 chatId = world::kHubChat)
    {
        topicsTester.reset();
        browser = std::make_unique<ForumTopicBrowserViewModel>(client.get());
        topicsTester = std::make_unique<QAbstractItemModelTester>(
            browser->topics(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        browser->setChatList(&loadedChatList());
        browser->setSelectedChatId(chatId);
        browser->start();
        settleBrowser();
        return *browser;
    }
    void settleBrowser()
    {
        do {
            ASSERT_TRUE(waitUntil([&] { return !browser->showsSpinner(); }));
            settle();
        } while (browser->showsSpinner());
    }
    QStringList topicNames() const
    {
        QStringList out;
        for (const ForumTopicBrowserRow &r : browser->topics()->rows())
            out << r.name;
        return out;
    }
    const ForumTopicBrowserRow *topicRow(const QString &name) const
    {
        for (const ForumTopicBrowserRow &r : browser->topics()->rows()) {
            if (r.name == name)
                return &r;
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so this order also puts testers before models and
    // the browser before the list.
    std::unique_ptr<ChatListViewModel> chatList;
    std::unique_ptr<TopicChannelsViewModel> topicFeed;
    std::unique_ptr<QAbstractItemModelTester> feedRowsTester;
    std::unique_ptr<ForumTopicBrowserViewModel> browser;
    std::unique_ptr<QAbstractItemModelTester> topicsTester;
};
