/*
 * The main window's remembered frame is tested here, along with what closing, the quit key and
 * reactivation do. Each test installs fresh in-memory preferences as the shared ones, and
 * MainWindow reads and writes its frame there as JSON. Whether closing quits or only hides depends
 * on QGuiApplication's quitOnLastWindowClosed, a process-wide flag, so the tests about closing set
 * it before they build a window.
 */
#include "app_delegate.h"
#include "host_status_tray.h"
#include "main_window.h"

#include "platform/preferences.h"
#include "support/test_wait.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override { Preferences::setShared(prefs); }
    void TearDown() override { Preferences::setShared(nullptr); }

    // Writes the frame in the form that MainWindow itself stores, so a test can seed one without
    // showing a window.
    void saveFrame(const QRect &frame)
    {
        const QJsonObject saved{
            {"x", frame.x()}, {"y", frame.y()}, {"width", frame.width()}, {"height", frame.height()}};
        prefs->setString(MainWindow::kFrameKey, QString::fromUtf8(QJsonDocument(saved).toJson()));
    }

    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
};

} // namespace

TEST_F(MainWindowTest, SavedFrameComesUpAtLeastMinimumSize)
{
    struct Case {
        QRect saved;
        QRect shown;
    };
    // The position is kept and each side is raised on its own: 1000 x 300 becomes 1000 x 480,
    // while 900 x 700 already fits and stays.
    const Case cases[] = {
        {{40, 50, 600, 400}, {40, 50, 720, 480}},
        {{40, 50, 1000, 300}, {40, 50, 1000, 480}},
        {{10, 20, 900, 700}, {10, 20, 900, 700}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MainWindow::clampedFrame(c.saved), c.shown);
        // Saved before the window is built, so the same clamping is also checked on the way
        // through the preferences.
        saveFrame(c.saved);
        MainWindow window;
        window.setUpWindow();
        EXPECT_EQ(window.geometry(), c.shown);
        EXPECT_EQ(window.minimumSize(), QSize(720, 480));
        EXPECT_FALSE(window.windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    }
}

TEST_F(MainWindowTest, BadSavedFrameGivesTheDefaultSize)
{
    // Empty text, text that is no JSON, a negative width, and a wrong type with no size at all.
    // Only the size is compared; the default position is left open.
    for (const char *text : {"", "not json", "{\"x\":1,\"y\":2,\"width\":-5,\"height\":100}", "{\"x\":\"a\"}"}) {
        prefs->setString(MainWindow::kFrameKey, text);
        MainWindow window;
        window.setUpWindow();
        EXPECT_EQ(window.size(), QSize(1024, 720)) << text;
    }
}

TEST_F(MainWindowTest, FrameIsRememberedWhenHidden)
{
    {
        // The inner scope destroys this window before the second one reads the frame, so nothing
        // but the preferences can carry it over.
        MainWindow window;
        window.setUpWindow();
        window.show();
        window.setGeometry(30, 40, 800, 600);
        window.hide();
    }
    // If nothing was saved, this becomes an empty object and the comparison fails cleanly.
    const QJsonObject saved
        = QJsonDocument::fromJson(prefs->getString(MainWindow::kFrameKey).value_or("").toUtf8()).object();
    EXPECT_EQ(saved, (QJsonObject{{"x", 30}, {"y", 40}, {"width", 800}, {"height", 600}}));
    MainWindow again;
    again.setUpWindow();
    EXPECT_EQ(again.geometry(), QRect(30, 40, 800, 600));
}

// No tray yet: closing the window quits, as it does on Linux without one.
TEST_F(MainWindowTest, ClosingTheWindowQuitsWhileThereIsNoTray)
{
    QGuiApplication::setQuitOnLastWindowClosed(AppDelegate::shouldTerminateAfterLastWindowClosed());
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    MainWindow window;
    QSignalSpy quit(&window, &MainWindow::quitRequested);
    window.setUpWindow();
    window.show();
    // close() returns true when the window accepts the close event; the tray test below expects
    // false.
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(quit.count(), 1);
}

// Ctrl+Q asks to quit wherever the focus is; other keys go to the view.
TEST_F(MainWindowTest, QuitKeyAsksToQuit)
{
    MainWindow window;
    QSignalSpy quit(&window, &MainWindow::quitRequested);
    window.setUpWindow();
    window.show();
    QTest::keyClick(&window, Qt::Key_Q);
    // Q alone and Ctrl with another letter both have to leave the app running.
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(quit.count(), 0);
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quit.count(), 1);
}

// With a tray, closing only hides the window and activation brings it back.
TEST_F(MainWindowTest, ClosingHidesTheWindowWhenTheAppOutlivesItAndActivationBringsItBack)
{
    // Takes the place of a tray: the app is set to outlive its last window.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    auto *window = new MainWindow;
    // Turns null if closing deletes the window, which the check after the event loop pass would
    // show.
    QPointer<MainWindow> alive(window);
    QSignalSpy quit(window, &MainWindow::quitRequested);
    window->setUpWindow();
    window->show();
    ASSERT_TRUE(window->isVisible());

    // The close is refused, yet the window ends up hidden and no quit is asked for.
    EXPECT_FALSE(window->close());
    QCoreApplication::processEvents();
    ASSERT_TRUE(alive);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(quit.count(), 0);

    HostStatusTray::activateMainWindow();
    EXPECT_TRUE(window->isVisible());

    window->setWindowStates(Qt::WindowMinimized);
    HostStatusTray::activateMainWindow();
    EXPECT_TRUE(window->isVisible());
    // Qt counts a minimized window as visible, so isVisible() alone would not show that it was
    // restored.
    EXPECT_FALSE(window->windowStates().testFlag(Qt::WindowMinimized));

    AppDelegate delegate;
    window->hide();
    EXPECT_TRUE(delegate.handleReopen());
    EXPECT_TRUE(window->isVisible());
    // Reopening answers true as well when the window is already showing.
    EXPECT_TRUE(delegate.handleReopen());
    delete window;
    // Puts the process-wide flag back to the app's own answer for the tests that follow.
    QGuiApplication::setQuitOnLastWindowClosed(AppDelegate::shouldTerminateAfterLastWindowClosed());
}
