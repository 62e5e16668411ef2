#include "app_delegate.h"
#include "main_window.h"
#include "screenshot.h"

#include "app/launch_screen.h"
#include "auth/api_credentials_config.h"
#include "chat/bubbles/message_bubble_model.h"
#include "platform/preferences.h"
#include "support/fake_td.h"
#include "support/test_wait.h"
#include "td_objects.h"
#include "world_builder.h"
#include "world_ids.h"

#include "chat/bubbles/message_bubble_model.h"
#include <QJsonArray>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>

namespace {

void collect(QQuickItem *item, const std::function<bool(QQuickItem *)> &match, QList<QQuickItem *> *out)
{
    if (!item || !item->isVisible())
        return;
    if (match(item))
        out->append(item);
    for (QQuickItem *child : item->childItems())
        collect(child, match, out);
}

QList<QQuickItem *> shown(QQuickWindow &window, const QString &name)
{
    QList<QQuickItem *> out;
    collect(
        window.contentItem(), [&](QQuickItem *i) { return i->objectName() == name; }, &out);
    return out;
}

QQuickItem *first(QQuickWindow &window, const char *name) { return shown(window, QString::fromLatin1(name)).value(0); }

QPoint centreOf(QQuickItem *item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }

void click(QQuickWindow &window, QQuickItem *item, Qt::MouseButton button = Qt::LeftButton)
{
    ASSERT_TRUE(item);
    QTest::mouseClick(&window, button, Qt::NoModifier, centreOf(item));
}

QList<QJsonObject> requestsOf(const char *type)
{
    QList<QJsonObject> out;
    for (const FakeTdRequest &r : fakeTd().requestsOf(QString::fromLatin1(type)))
        out << r.request;
    return out;
}

} // namespace

// The conversation in the real window: a reaction chip toggles its reaction and its hold
// shows who reacted, a sender's avatar inserts a mention that goes out as one, and a
// chat opened at its first unread message is read once its newest message shows.
TEST(HostConversation, ReactionsMentionsAndReadingInTheRealWindow)
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    auto prefs = std::make_shared<MemoryPreferences>();
    prefs->setBool(QStringLiteral("vesk.terms.accepted.v2"), true);
    // The features sheet would come up over the window 3 s in and take the clicks.
    prefs->setBool(QStringLiteral("growthFeatures.promptSeen"), true);
    ApiCredentialsConfig::save(*prefs, {true, 12345, QStringLiteral("0123456789abcdef0123456789abcdef")});
    Preferences::setShared(prefs);
    fakeTd().world().load(standardWorld());

    AppDelegate delegate;
    delegate.launch();
    MainWindow *window = delegate.mainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return window->rootObject() != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return first(*window, "mainTabView") && !LaunchScreen::shared().isHeld(); }));

    // A new message brings the group to the top of the list; a click opens it.
    fakeTd().world().pushIncomingMessage(world::kDesignChat, td::senderUser(world::kEli),
                                         td::textContent(td::formattedText("Looks good")));
    QQuickItem *title = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QQuickItem *t : shown(*window, "chatTitle"))
            if (t->property("text").toString() == "Design Team")
                title = t;
        return title != nullptr;
    }));
    click(*window, title);
    QQuickItem *chip = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (chip = first(*window, "reactionChip")) != nullptr; }, 10000));
    // Opened at its first unread message, whose window reaches the newest: read.
    ASSERT_TRUE(waitUntil([&] { return !requestsOf("viewMessages").isEmpty(); }));
    EXPECT_TRUE(
        waitUntil([&] { return fakeTd().world().chat(world::kDesignChat).value("unread_count").toInt() == 0; }));
    ASSERT_TRUE(quicktest::waitUntilSettled(window));
    writeScreenshot(*window, "conversation-01-reactions");

    // Tap: added; tap again: removed.
    click(*window, first(*window, "reactionChip"));
    ASSERT_TRUE(waitUntil([&] { return requestsOf("addMessageReaction").size() == 1; }));
    EXPECT_EQ(requestsOf("addMessageReaction").first()["reaction_type"].toObject()["emoji"].toString(),
              QStringLiteral("🔥"));
    ASSERT_TRUE(waitUntil([&] {
        const QJsonObject last
            = fakeTd().world().history(world::kDesignChat).at(fakeTd().world().history(world::kDesignChat).size() - 2);
        return last["interaction_info"]["reactions"]["reactions"][0]["total_count"].toInt() == 4;
    }));
    // The chip follows the world's update before it is tapped again.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *c = first(*window, "reactionChip");
        if (!c)
            return false;
        return c->property("modelData").value<BubbleReactionItem>().chosen;
    }));
    click(*window, first(*window, "reactionChip"));
    ASSERT_TRUE(waitUntil([&] { return requestsOf("removeMessageReaction").size() == 1; }));
    // The chip is drawn anew with the world's answer before it is held.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *c = first(*window, "reactionChip");
        return c && !c->property("modelData").value<BubbleReactionItem>().chosen;
    }));

    // Hold (right click): the users sheet, with a tab for the reaction.
    click(*window, first(*window, "reactionChip"), Qt::RightButton);
    ASSERT_TRUE(waitUntil([&] { return first(*window, "reactionUsersSheet") != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return !requestsOf("getMessageAddedReactions").isEmpty(); }));
    EXPECT_EQ(shown(*window, "reactionUsersTab").size(), 1);
    ASSERT_TRUE(quicktest::waitUntilSettled(window));
    writeScreenshot(*window, "conversation-02-reaction-users");
    EXPECT_FALSE(first(*window, "messageMenu")) << "a chip's hold opens no message menu";
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return first(*window, "reactionUsersSheet") == nullptr; }));
    // The sheet's overlay is gone and the list stands still before the avatar is clicked.
    ASSERT_TRUE(quicktest::waitUntilSettled(window));

    // A right click on a member's avatar mentions them; the mention goes out as one.
    // The lowest of Eli's avatars in the transcript: the header, the pinned bar and the
    // delegates kept above the list's top cover or hold the higher ones.
    QQuickItem *transcript = first(*window, "transcriptLayer");
    ASSERT_TRUE(transcript);
    const QRectF visible = transcript->mapRectToScene(QRectF(0, 0, transcript->width(), transcript->height()));
    QQuickItem *avatar = nullptr;
    for (QQuickItem *a : shown(*window, "bubbleAvatar")) {
        const QPoint centre = centreOf(a);
        if (a->property("name").toString() == "Eli Brooks" && visible.contains(centre)
            && (!avatar || centre.y() > centreOf(avatar).y()))
            avatar = a;
    }
    ASSERT_TRUE(avatar);
    click(*window, avatar, Qt::RightButton);
    QQuickItem *field = first(*window, "composerField");
    ASSERT_TRUE(field);
    ASSERT_TRUE(waitUntil([&] { return field->property("text").toString() == "@Eli Brooks "; }))
        << "composer: " << field->property("text").toString().toStdString()
        << ", menu open: " << (first(*window, "messageMenu") != nullptr);
    click(*window, field);
    QTest::keyClick(window, 'h');
    QTest::keyClick(window, 'i');
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        for (const QJsonObject &r : requestsOf("sendMessage"))
            if (r["input_message_content"]["text"]["text"].toString() == "@Eli Brooks hi")
                return true;
        return false;
    }));
    QJsonObject mention;
    for (const QJsonObject &r : requestsOf("sendMessage"))
        for (const QJsonValue &e : r["input_message_content"]["text"]["entities"].toArray())
            if (e["type"]["@type"].toString() == "textEntityTypeMentionName")
                mention = e.toObject();
    const QJsonObject found = mention;
    EXPECT_EQ(found["offset"].toInt(), 0);
    EXPECT_EQ(found["length"].toInt(), 11);
    EXPECT_EQ(found["type"]["user_id"].toInteger(), world::kEli);
    writeScreenshot(*window, "conversation-03-mention-sent");
    Preferences::setShared(nullptr);
}
