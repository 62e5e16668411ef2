#pragma once

#include "channels/forum/topic_chat_view_model.h"
#include "chat/conversation/conversation_fixture.h"
#include "forum_world.h"
#include "support/recording_prompts.h"

#include <QAbstractItemModelTester>
#include <memory>

// The standard world (its forum is kHubChat) with a started client, and one forum feed
// over it whose toasts are recorded; the feed's list is watched by QAbstractItemModelTester.
class ForumTest : public ConversationTest {
protected:
    void SetUp() override
    {
        ConversationTest::SetUp();
        Preferences::setShared(prefs);
    }
    void TearDown() override
    {
        feedTester.reset();
        feed.reset();
        Preferences::setShared(nullptr);
        ConversationTest::TearDown();
    }

    // Made and started; loaded when wait is set.
    TopicChatViewModel &openFeed(qint64 chatId = world::kHubChat, qint64 topicId = 0, bool wait = true)
    {
        feedTester.reset();
        feed = std::make_unique<TopicChatViewModel>(client.get());
        feed->setPrompts(&prompts);
        feed->setChatId(chatId);
        feed->setTitle(QStringLiteral("Open Source Hub"));
        feed->setInitialTopicId(topicId);
        feedTester = std::make_unique<QAbstractItemModelTester>(feed->posts(),
                                                                QAbstractItemModelTester::FailureReportingMode::Fatal);
        feed->start();
        if (wait)
            settleFeed();
        return *feed;
    }

    // Until the topics, their posts and the senders are in.
    void settleFeed()
    {
        EXPECT_TRUE(waitUntil([&] { return !feed->loading(); }));
        settle();
    }

    // The listed rows' texts (file captions for files), in order.
    QStringList rowTexts() const
    {
        QStringList out;
        for (const TopicPostRow &r : shownFeed()->posts()->rows())
            out << (r.hasDocument ? r.fileCaption : r.text);
        return out;
    }
    const TopicPostRow *rowWith(const QString &text) const
    {
        for (const TopicPostRow &r : shownFeed()->posts()->rows()) {
            if (r.text == text || r.fileCaption == text)
                return &r;
        }
        return nullptr;
    }

    QList<QJsonObject> requestsOf(const QString &type) const
    {
        QList<QJsonObject> out;
        for (const FakeTdRequest &r : fake.requestsOf(type))
            out << r.request;
        return out;
    }

    // The feed under test: a screen's when one shows, else the fixture's own.
    TopicChatViewModel *shownFeed() const { return screenFeed ? screenFeed : feed.get(); }

    RecordingPrompts prompts;
    TopicChatViewModel *screenFeed = nullptr;
    std::unique_ptr<TopicChatViewModel> feed;
    std::unique_ptr<QAbstractItemModelTester> feedTester;
};
