/*
 * Launches the app signed in over the scripted world and checks which frame earns the first-screen
 * mark. A Qt message handler collects the logged marks into a mutex-guarded list, while a slot on
 * FirstScreen samples the window at the moment of marking. Both are in place before launch, so
 * early marks are caught too.
 */
#include "app_delegate.h"
#include "main_window.h"

#include "auth/api_credentials_config.h"
#include "components/first_screen.h"
#include "platform/first_screen_gate.h"
#include "platform/preferences.h"
#include "support/fake_td.h"
#include "support/quick_view.h"
#include "support/test_wait.h"
#include "world_builder.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QQuickItem>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QMutex marksMutex;
QStringList marks;
// Receives each message after collectMarks() has looked at it, and is put back when the test ends.
QtMessageHandler previousHandler = nullptr;

// The start-up marks as they are logged (from the render thread too).
void collectMarks(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (context.category && qstrcmp(context.category, "vesk.startup") == 0 && text.startsWith(u"mark ")) {
        QMutexLocker lock(&marksMutex);
        // The second word is the name: "mark first-frame" yields "first-frame", and further words
        // are dropped.
        marks << text.section(u' ', 1, 1);
    }
    // The lock is released by now, so the chained handler runs without blocking loggedMarks().
    if (previousHandler)
        previousHandler(type, context, text);
}

QStringList loggedMarks()
{
    QMutexLocker lock(&marksMutex);
    return marks;
}

} // namespace

// A signed-in start marks its first screen with the first frame that shows the chat list's
// rows: not the skeleton, not the launch colour, and not the terms check before either.
TEST(HostStartMarks, SignedInStartMarksTheFrameWithChatRows)
{
    QLoggingCategory::setFilterRules(QStringLiteral("vesk.startup.info=true"));
    previousHandler = qInstallMessageHandler(collectMarks);
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    auto prefs = std::make_shared<MemoryPreferences>();
    prefs->setBool(QStringLiteral("vesk.terms.accepted.v2"), true);
    prefs->setBool(QStringLiteral("growthFeatures.promptSeen"), true);
    ApiCredentialsConfig::save(*prefs, {true, 12345, QStringLiteral("0123456789abcdef0123456789abcdef")});
    Preferences::setShared(prefs);
    fakeTd().world().load(standardWorld());

    AppDelegate delegate;
    // The row count and skeleton flag start at values that fail the expectations if the slot never
    // runs.
    int rowsAtMark = -1;
    bool skeletonAtMark = true;
    bool gateHeldAtMark = false;
    // Sampled inside the signal, because later frames may change the window before waitUntil()
    // returns.
    QObject::connect(&FirstScreen::shared(), &FirstScreen::markedChanged, [&] {
        MainWindow *window = delegate.mainWindow();
        QQuickItem *list
            = window ? quicktest::findIn(window->contentItem(), QStringLiteral("chatList"), true) : nullptr;
        rowsAtMark = list ? list->property("count").toInt() : 0;
        skeletonAtMark = window && quicktest::findIn(window->contentItem(), QStringLiteral("skeleton"), true);
        gateHeldAtMark = FirstScreenGate::isHeld();
    });
    delegate.launch();
    ASSERT_TRUE(waitUntil([] { return FirstScreen::shared().marked(); }, 30000));
    EXPECT_GT(rowsAtMark, 0) << "the first screen was marked before the chat rows";
    EXPECT_FALSE(skeletonAtMark);
    EXPECT_FALSE(gateHeldAtMark) << "the work waiting for the first screen was not let go";

    const QStringList logged = loggedMarks();
    EXPECT_EQ(logged.count(QStringLiteral("first-screen")), 1) << logged.join(u' ').toStdString();
    const qsizetype drawn = logged.indexOf(QStringLiteral("content-drawn"));
    // indexOf() gives -1 for a missing mark, which would pass the next comparison.
    ASSERT_GE(drawn, 0) << logged.join(u' ').toStdString();
    EXPECT_LT(drawn, logged.indexOf(QStringLiteral("first-screen")));
    // Logged as first-frame, content-drawn, first-screen, the indexes are 0, 1 and 2.
    EXPECT_LT(logged.indexOf(QStringLiteral("first-frame")), drawn);

    // The handler and preferences are process-wide and would carry over into later tests.
    qInstallMessageHandler(previousHandler);
    Preferences::setShared(nullptr);
}
