#include "app_delegate.h"
#include "main_window.h"
#include "screenshot.h"

#include "app/launch_screen.h"
#include "auth/api_credentials_config.h"
#include "platform/preferences.h"
#include "support/fake_td.h"
#include "support/quick_view.h"
#include "support/test_wait.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class SignedInKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        auto prefs = std::make_shared<MemoryPreferences>();
        prefs->setBool(QStringLiteral("vesk.terms.accepted.v2"), true);
        // The features sheet that shows a few seconds after the main view would cover the window.
        prefs->setBool(QStringLiteral("growthFeatures.promptSeen"), true);
        ApiCredentialsConfig::save(*prefs, {true, 12345, QStringLiteral("0123456789abcdef0123456789abcdef")});
        Preferences::setShared(prefs);
        fakeTd().world().load(standardWorld());
        delegate.launch();
        window = delegate.mainWindow();
        ASSERT_TRUE(window);
        ASSERT_TRUE(waitUntil([&] { return window->rootObject() != nullptr; }));
        ASSERT_TRUE(waitUntil([&] { return shown("mainTabView") && !LaunchScreen::shared().isHeld(); }));
        ASSERT_TRUE(waitUntil([&] { return rowOf(world::kDanaChat) != nullptr; }));
    }
    void TearDown() override { Preferences::setShared(nullptr); }

    QQuickItem *shown(const char *name) const
    {
        return quicktest::findIn(window->contentItem(), QString::fromLatin1(name), true);
    }
    QList<QQuickItem *> allShown(QQuickItem *item, const QString &name) const
    {
        QList<QQuickItem *> found;
        if (!item || !item->isVisible())
            return found;
        if (item->objectName() == name)
            found << item;
        for (QQuickItem *child : item->childItems())
            found << allShown(child, name);
        return found;
    }
    QQuickItem *rowOf(qint64 chatId) const
    {
        for (QQuickItem *row : allShown(window->contentItem(), QStringLiteral("chatRow"))) {
            auto *data = row->property("row").value<QObject *>();
            if (data && data->property("chatId").toLongLong() == chatId)
                return row;
        }
        return nullptr;
    }
    QQuickItem *messagesNavigator() const { return shown("tabNavigator0"); }
    int depth() const { return messagesNavigator() ? messagesNavigator()->property("depth").toInt() : 0; }
    QQuickItem *chatPage() const { return shown("chatPlacePage"); }
    QString focusName() const
    {
        for (QQuickItem *item = window->activeFocusItem(); item; item = item->parentItem()) {
            if (!item->objectName().isEmpty())
                return item->objectName();
        }
        return {};
    }
    void click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_TRUE(item);
        quicktest::waitUntilSettled(window);
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window, button, Qt::NoModifier, centre);
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        quicktest::settledKey(window, key, modifiers);
    }
    void type(const char *text) { quicktest::settledType(window, text); }
    // Opens a chat with a click on its row and waits for its composer.
    void openByClick(qint64 chatId)
    {
        click(rowOf(chatId));
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem *page = chatPage();
            return page && page->property("chatId").toLongLong() == chatId && shown("composerField");
        }));
    }
    void waitFrames(int frames)
    {
        for (int i = 0; i < frames; ++i)
            ASSERT_TRUE(quicktest::waitForFrame(window, 2000));
    }
    double listOffset() const
    {
        QQuickItem *list = shown("chatList");
        return list ? list->property("contentY").toDouble() - list->property("originY").toDouble() : -1;
    }

    QTemporaryDir data;
    AppDelegate delegate;
    MainWindow *window = nullptr;
};

} // namespace

// The keyboard in the real window (split layout at the window's first size): a chat opened
// from the list takes what is typed; Tab leaves the composer; Ctrl+F finds in the open chat;
// Escape closes the message menu, then the chat; the row menu closes on Escape; the global
// search keeps Escape for its text and moves and opens hits with the arrows and Enter.
// Then the split layout's pages and dropdowns. One test: the host's singletons start once
// in a process.
TEST_F(SignedInKeys, KeysReachTheItemThatHasTheKeyboardAndPagesFitTheLayout)
{
    ASSERT_TRUE(waitUntil([&] { return shown("splitSidebar") != nullptr; }));
    openByClick(world::kDanaChat);
    QQuickItem *composer = shown("composerField");
    ASSERT_TRUE(waitUntil([&] { return focusName() == "composerField"; })) << focusName().toStdString();
    type("hi");
    EXPECT_EQ(composer->property("text").toString(), "hi");

    // Tab moves the keyboard on (here nothing else takes it) and types no tab.
    key(Qt::Key_Tab);
    EXPECT_EQ(composer->property("text").toString(), "hi");
    click(composer);
    ASSERT_TRUE(waitUntil([&] { return composer->hasActiveFocus(); }));

    // Ctrl+F in the open chat finds in it; Escape closes the bar and leaves the chat open.
    key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shown("chatSearchBar") != nullptr; }));
    EXPECT_EQ(depth(), 2);
    EXPECT_FALSE(messagesNavigator()->findChild<QObject *>("searchField")) << "the list search opened";
    ASSERT_TRUE(waitUntil([&] { return focusName() == "chatSearchField"; })) << focusName().toStdString();
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown("chatSearchBar") == nullptr; }));
    EXPECT_EQ(depth(), 2);

    // Escape in the message menu closes the menu, not the chat.
    // The lowest bubble inside the transcript: delegates kept beyond its edges are not on screen.
    QQuickItem *transcript = shown("transcriptLayer");
    ASSERT_TRUE(transcript);
    const QRectF visible = transcript->mapRectToScene(QRectF(0, 0, transcript->width(), transcript->height()));
    QQuickItem *bubble = nullptr;
    for (QQuickItem *b : allShown(chatPage(), QStringLiteral("bubbleArea"))) {
        const QPointF centre = b->mapToScene(QPointF(b->width() / 2, b->height() / 2));
        if (visible.contains(centre)
            && (!bubble || centre.y() > bubble->mapToScene(QPointF(0, bubble->height() / 2)).y()))
            bubble = b;
    }
    ASSERT_TRUE(bubble);
    click(bubble, Qt::RightButton);
    ASSERT_TRUE(waitUntil([&] { return shown("messageMenu") != nullptr; }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown("messageMenu") == nullptr; }));
    EXPECT_EQ(depth(), 2);
    writeScreenshot(*window, "keys-01-chat-after-menu");

    // With nothing open in it, Escape closes the chat.
    click(composer);
    ASSERT_TRUE(waitUntil([&] { return composer->hasActiveFocus(); }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return depth() == 1; }));

    // The row menu closes on Escape and nothing else happens.
    click(rowOf(world::kEliChat), Qt::RightButton);
    ASSERT_TRUE(waitUntil([&] { return shown("contextMenuOverlay") != nullptr; }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown("contextMenuOverlay") == nullptr; }));
    EXPECT_EQ(depth(), 1);

    // Ctrl+F on the list opens the global search.
    key(Qt::Key_F, Qt::ControlModifier);
    QQuickItem *field = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        field = shown("searchField");
        return field && field->hasActiveFocus();
    }));
    type("Dana");
    ASSERT_TRUE(waitUntil([&] { return shown("searchHit") != nullptr; }));
    // The search page has slid in and its hits are laid out.
    ASSERT_TRUE(quicktest::waitUntilSettled(window));
    // Escape with text clears the field and keeps the search.
    key(Qt::Key_Escape);
    EXPECT_EQ(field->property("text").toString(), QString());
    ASSERT_TRUE(shown("searchField"));
    EXPECT_EQ(depth(), 2);
    type("Dana");
    ASSERT_TRUE(waitUntil([&] { return shown("searchHit") != nullptr; }));
    QQuickItem *search = field;
    while (search && !search->property("highlight").isValid())
        search = search->parentItem();
    ASSERT_TRUE(search);
    key(Qt::Key_Down);
    EXPECT_EQ(search->property("highlight").toInt(), 0);
    writeScreenshot(*window, "keys-02-search-highlight");
    key(Qt::Key_Return);
    ASSERT_TRUE(
        waitUntil([&] { return chatPage() && chatPage()->property("chatId").toLongLong() == world::kDanaChat; }));
    // The opened chat has the keyboard before Escape closes it.
    ASSERT_TRUE(waitUntil([&] {
        const QList<QQuickItem *> fields
            = chatPage() ? allShown(chatPage(), QStringLiteral("composerField")) : QList<QQuickItem *>{};
        return !fields.isEmpty() && fields.first()->hasActiveFocus();
    }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return depth() == 1; }));

    // Pages opened from the list into the detail pane have no back button; a press in the
    // pane closes the list's dropdowns; the list keeps its place over a layout switch.
    click(shown("searchPill"));
    ASSERT_TRUE(waitUntil([&] { return shown("searchField") != nullptr; }));
    QQuickItem *page = shown("searchField");
    while (page && !page->property("showBack").isValid())
        page = page->parentItem();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->property("showBack").toBool());

    click(shown("plusButton"));
    ASSERT_TRUE(waitUntil([&] { return shown("plusMenu") != nullptr; }));
    // The menu has opened before the press beside it.
    ASSERT_TRUE(quicktest::waitUntilSettled(window));
    click(shown("splitDetail"));
    ASSERT_TRUE(waitUntil([&] { return shown("plusMenu") == nullptr; }));

    // A narrow window pushes the search over the list, with its back button.
    const QSize wide = window->size();
    window->resize(560, 800);
    ASSERT_TRUE(waitUntil([&] { return shown("splitSidebar") == nullptr; }));
    EXPECT_TRUE(page->property("showBack").toBool());
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return depth() == 1 && shown("chatList"); }));
    EXPECT_DOUBLE_EQ(listOffset(), 0);
    window->resize(wide);
    ASSERT_TRUE(waitUntil([&] { return shown("splitSidebar") != nullptr; }));
    waitFrames(3);
    EXPECT_DOUBLE_EQ(listOffset(), 0) << "the search pill scrolled away";
    ASSERT_TRUE(shown("searchPill"));
    writeScreenshot(*window, "keys-03-split-after-switch");
}
