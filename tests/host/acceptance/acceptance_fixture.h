#pragma once

// The real window as users meet it: the whole app (AppDelegate → main window → main tab view)
// started once a program over the scripted world in an X server of its own, driven only by
// clicks and keys on the items a user sees. Every test fails on a QML warning or error in the
// log, on an entry that ends in its fallback, and on a request that the world left unanswered.
#include "app_delegate.h"
#include "main_window.h"

#include "app/launch_screen.h"
#include "app/shell/opener_registry.h"
#include "auth/api_credentials_config.h"
#include "components/toast.h"
#include "l10n/app_strings.h"
#include "platform/preferences.h"
#include "support/fake_td.h"
#include "support/qml_warning_guard.h"
#include "support/quick_settle.h"
#include "support/quick_view.h"
#include "support/test_session.h"
#include "support/test_wait.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QSet>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace acceptance {

// Stands in for the system's URL opener: records what the app hands over.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// The app's log while the program runs: the QML faults that fail a test, collected by the
// main of every test program.
class LogWatch {
public:
    static void install() { QmlFaultLog::install(); }
    static QStringList take() { return QmlFaultLog::take(); }
};

class Acceptance : public ::testing::Test {
public:
    // Starts the whole app once for the program, signed in over the standard world, its window
    // at that size. prepare runs on the world and the preferences before the app starts.
    static void launch(const char *group, QSize size = {1280, 800},
                       const std::function<void(Preferences &)> &prepare = {})
    {
        groupName() = QString::fromLatin1(group);
        if (qEnvironmentVariableIsSet("VESK_NO_DISPLAY"))
            return;
        keepScriptedTdAcrossTests(true);
        LogWatch::install();
        QLoggingCategory::setFilterRules(QStringLiteral("vesk.app.openers.info=true"));
        prefs = std::make_shared<MemoryPreferences>();
        prefs->setBool(QStringLiteral("vesk.terms.accepted.v2"), true);
        prefs->setBool(QStringLiteral("growthFeatures.promptSeen"), true);
        ApiCredentialsConfig::save(*prefs, {true, 12345, QStringLiteral("0123456789abcdef0123456789abcdef")});
        if (prepare)
            prepare(*prefs);
        Preferences::setShared(prefs);
        fakeTd().reset();
        fakeTd().world().load(standardWorld());
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls(), "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &urls(), "open");
        delegate = new AppDelegate;
        delegate->launch();
        window = delegate->mainWindow();
        if (!window)
            return;
        window->resize(size);
        window->show();
        (void)QTest::qWaitForWindowExposed(window);
        // The window takes the keys as a user's focused window does (no window manager here).
        window->requestActivate();
        (void)QTest::qWaitForWindowActive(window);
        const bool started = waitUntil([] {
            return quicktest::findIn(window->contentItem(), QStringLiteral("mainTabView"), true)
                && !LaunchScreen::shared().isHeld();
        });
        if (!started)
            return;
        tabs = quicktest::findIn(window->contentItem(), QStringLiteral("mainTabView"), true);
        registry = tabs->findChild<OpenerRegistry *>(QStringLiteral("openerRegistry"));
        if (!registry)
            return;
        QObject::connect(registry.data(), &OpenerRegistry::opened, registry.data(), [](int target, bool handled) {
            if (handled) {
                reachedTargets().insert(target);
                openedInTest().insert(target);
            } else
                fallbacks() << OpenerRegistry::targetName(OpenerRegistry::Target(target));
        });
        (void)quicktest::waitUntilSettled(window);
    }

    // Writes the targets and routes this program reached, for the check over all programs.
    static void finish()
    {
        const QString dir = outputDir();
        QDir().mkpath(dir);
        QFile file(dir + QStringLiteral("/reached-") + groupName() + QStringLiteral(".txt"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            QStringList lines;
            for (int target : std::as_const(reachedTargets()))
                lines << QStringLiteral("target ") + OpenerRegistry::targetName(OpenerRegistry::Target(target));
            for (const QString &route : std::as_const(reachedRoutes()))
                lines << QStringLiteral("route ") + route;
            lines.sort();
            file.write((lines.join(u'\n') + u'\n').toUtf8());
        }
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet("VESK_NO_DISPLAY"))
            GTEST_SKIP() << "no X server could be started here (Xvfb is missing): the real window is not tested";
        ASSERT_TRUE(window) << "the main window did not come up";
        ASSERT_TRUE(registry) << "the signed-in main tab view did not come up";
        // What the start and earlier tests left in the log fails this test through TearDown.
        openedInTest().clear();
    }

    void TearDown() override
    {
        if (!window)
            return;
        (void)quicktest::waitUntilSettled(window, 5000);
        checkClean();
    }

    // Fails on what the window did wrong since the last check.
    static void checkClean()
    {
        const QStringList logged = LogWatch::take();
        EXPECT_TRUE(logged.isEmpty()) << "the log has faults of the window:\n" << logged.join(u'\n').toStdString();
        const QStringList fell = std::exchange(fallbacks(), {});
        EXPECT_TRUE(fell.isEmpty()) << "entries ended in their fallback: " << fell.join(u", ").toStdString();
        const QString unavailable = AppStrings::t(QStringLiteral("composerFeatureUnavailable"));
        EXPECT_FALSE(toastTexts().contains(unavailable)) << "the fallback toast shows";
        QStringList unanswered = fakeTd().takeUnscripted();
        unanswered.removeDuplicates();
        EXPECT_TRUE(unanswered.isEmpty())
            << "requests the scripted world left unanswered: " << unanswered.join(u", ").toStdString();
        const QStringList rounded = fakeTd().takeUnknownIds();
        EXPECT_TRUE(rounded.isEmpty()) << "requests with ids the scripted world never gave (rounded?): "
                                       << rounded.join(u", ").toStdString();
    }

    // The shown item of that name under the item (the whole window by default).
    static QQuickItem *shown(const QString &name, QQuickItem *under = nullptr)
    {
        return quicktest::findIn(under ? under : window->contentItem(), name, true);
    }
    static QList<QQuickItem *> allShown(const QString &name, QQuickItem *under = nullptr)
    {
        QList<QQuickItem *> out;
        collectShown(under ? under : window->contentItem(), name, out);
        return out;
    }
    static QQuickItem *waitShown(const QString &name, QQuickItem *under = nullptr, int limitMs = 15000)
    {
        QQuickItem *item = nullptr;
        waitUntil([&] { return (item = shown(name, under)) != nullptr; }, limitMs);
        return item;
    }
    // Items of a QML type (the file's name: "ConversationScreen") under the item.
    static QList<QQuickItem *> ofType(const QByteArray &type, QQuickItem *under = nullptr)
    {
        QList<QQuickItem *> out;
        collectOfType(under ? under : window->contentItem(), type, out);
        return out;
    }

    // One wheel turn over the middle of the item, then the window settled.
    static void wheel(QQuickItem *over, int delta)
    {
        wheelAt(over->mapToScene(QPointF(over->width() / 2, over->height() / 2)), delta);
        (void)quicktest::waitUntilSettled(window, 5000);
    }

    // The transcript row of the message (or the album that holds it), wheeled into the
    // list's view: older messages lie above.
    static QQuickItem *rowOf(QQuickItem *page, qint64 messageId)
    {
        QQuickItem *list = shown(QStringLiteral("transcript"), page);
        if (!list)
            return nullptr;
        for (int step = 0; step < 120; ++step) {
            // Where the view stands: the rows in it, not those the list keeps built beyond.
            const QRectF view = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
            qint64 oldestInView = 0;
            for (QQuickItem *row : allShown(QStringLiteral("transcriptRow"), page)) {
                if (holds(row, messageId) && scrollTo(row) && holds(row, messageId))
                    return row;
                const qint64 first = row->property("firstMessageId").toLongLong();
                if (first > 0 && view.intersects(row->mapRectToScene(QRectF(0, 0, row->width(), row->height()))))
                    oldestInView = oldestInView == 0 ? first : std::min(oldestInView, first);
            }
            wheel(list, oldestInView > messageId ? 360 : -360);
        }
        shot(QStringLiteral("not-reached"));
        ADD_FAILURE() << "message " << messageId << " is not reached";
        return nullptr;
    }

    // Whether the transcript row shows the message (alone or in its album).
    static bool holds(QQuickItem *row, qint64 messageId)
    {
        const qint64 first = row->property("firstMessageId").toLongLong();
        const qint64 last = row->property("lastMessageId").toLongLong();
        return first <= messageId && messageId <= std::max(first, last);
    }
    // The named item in the message's row. A list reuses its rows as it moves and as pages
    // come: the row must still hold the message once the list stands still.
    static QQuickItem *inRow(QQuickItem *page, qint64 messageId, const QString &name)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            QQuickItem *row = rowOf(page, messageId);
            if (!row)
                return nullptr;
            QQuickItem *item = waitShown(name, row, 3000);
            if (item && scrollTo(item)) {
                (void)quicktest::waitUntilSettled(window);
                if (holds(row, messageId) && item->isVisible() && isInside(item, row))
                    return item;
            }
        }
        return nullptr;
    }

    // Whether the conversation page has its first history and stands where it opened: until
    // then the rows move as the history arrives, and a click lands elsewhere.
    static bool waitChatPlaced(QQuickItem *page)
    {
        const bool loaded = waitUntil([&] {
            QObject *chat = page ? page->property("chat").value<QObject *>() : nullptr;
            return chat && chat->property("initialLoadDone").toBool();
        });
        return loaded && quicktest::waitUntilSettled(window);
    }

    // A left click in the middle of the item, once the window has settled.
    static void tap(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        (void)quicktest::waitUntilSettled(window, 10000);
        const QPointer<QQuickItem> target(item);
        const auto centre = [&] { return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)); };
        // A list that is still placing its rows on a busy machine moves the item into view.
        const auto inView = [&] { return target && target->isVisible() && window->contentItem()->contains(centre()); };
        if (!waitUntil(inView, 5000) && target)
            (void)scrollTo(target);
        ASSERT_TRUE(target) << "the item went before the tap";
        ASSERT_TRUE(target->isVisible()) << target->objectName().toStdString() << " is hidden";
        ASSERT_TRUE(window->contentItem()->contains(centre()))
            << target->objectName().toStdString() << " lies outside the window";
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre().toPoint());
    }
    // Turns the mouse wheel over the list that holds the item until the item is wholly in the
    // list's view, or its middle is and the list can go no further; true then.
    // The list (the nearest flickable) that holds the item, if any.
    static QQuickItem *listOf(QQuickItem *item)
    {
        QQuickItem *list = item ? item->parentItem() : nullptr;
        while (list && !list->inherits("QQuickFlickable"))
            list = list->parentItem();
        return list;
    }
    static bool scrollTo(QQuickItem *item)
    {
        if (!item)
            return false;
        QQuickItem *list = listOf(item);
        for (int step = 0; step < 200; ++step) {
            (void)quicktest::waitUntilSettled(window, 5000);
            const QRectF area = list ? list->mapRectToScene(QRectF(0, 0, list->width(), list->height()))
                                     : QRectF(QPointF(0, 0), window->size());
            const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            if (area.contains(rect.center()) && (rect.height() > area.height() || area.contains(rect)))
                return true;
            if (!list)
                return false;
            const bool below = rect.center().y() > area.center().y();
            // A list already at its end that way cannot show more of the item; its middle is in view.
            if (area.contains(rect.center()) && list->property(below ? "atYEnd" : "atYBeginning").toBool())
                return true;
            wheelAt(area.center(), below ? -120 : 120);
        }
        return false;
    }
    // One notch of the mouse wheel at the point. Each event is later than the one before, as
    // a real wheel's: a list takes the notches that come at one instant as one.
    static void wheelAt(QPointF at, int delta)
    {
        static QElapsedTimer clock;
        static quint64 last = 0;
        if (!clock.isValid())
            clock.start();
        last = std::max<quint64>(last + 1, quint64(clock.elapsed()));
        QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(0, 0), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        wheel.setTimestamp(last);
        QCoreApplication::sendEvent(window, &wheel);
    }
    // Waits for the shown item of that name, scrolls it into view and taps it.
    static void tapNamed(const QString &name, QQuickItem *under = nullptr)
    {
        QQuickItem *item = waitShown(name, under);
        ASSERT_TRUE(item) << name.toStdString() << " is not shown";
        if (!scrollTo(item)) {
            shot(QStringLiteral("out-of-view-") + name);
            const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            QQuickItem *list = listOf(item);
            const QRectF area = list ? list->mapRectToScene(QRectF(0, 0, list->width(), list->height())) : QRectF();
            FAIL() << name.toStdString() << " cannot be scrolled into view: it lies at " << rect.x() << "," << rect.y()
                   << " " << rect.width() << "x" << rect.height() << ", its list "
                   << (list ? list->objectName().toStdString() + " " + list->metaObject()->className() : "none")
                   << " at " << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
        }
        tap(item);
    }
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        (void)quicktest::waitUntilSettled(window, 10000);
        QTest::keyClick(window, Qt::Key(key), modifiers);
    }
    // Types into the focused field as a keyboard does, key by key.
    static void typeText(const QString &text)
    {
        (void)quicktest::waitUntilSettled(window, 10000);
        for (const QChar c : text) {
            const QChar upper = c.toUpper();
            const bool plain = upper.unicode() >= 0x20 && upper.unicode() < 0x7f;
            const Qt::Key key = plain ? Qt::Key(upper.unicode()) : Qt::Key_unknown;
            const Qt::KeyboardModifiers modifiers = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
            QTest::sendKeyEvent(QTest::Click, window, key, QString(c), modifiers);
        }
    }
    // Taps the field, types the text and checks that it reached the field's text.
    static void typeInto(QQuickItem *field, const QString &text)
    {
        ASSERT_TRUE(field);
        tap(field);
        ASSERT_TRUE(
            waitUntil([&] { return field->hasActiveFocus() || isInside(window->activeFocusItem(), field); }, 5000))
            << field->objectName().toStdString() << " did not take the keyboard";
        typeText(text);
        EXPECT_TRUE(waitUntil([&] { return field->property("text").toString().contains(text); }, 5000))
            << "typed \"" << text.toStdString() << "\" but " << field->objectName().toStdString() << " holds \""
            << field->property("text").toString().toStdString() << "\"";
    }
    static bool isInside(QQuickItem *item, QQuickItem *ancestor)
    {
        for (; item; item = item->parentItem()) {
            if (item == ancestor)
                return true;
        }
        return false;
    }
    // Escape until the top of the shown tab's navigator is its first page and no popup is open.
    static void backToStart()
    {
        for (int i = 0; i < 8; ++i) {
            QObject *navigator = shownNavigator();
            const bool atStart = (!navigator || navigator->property("depth").toInt() <= 1) && !popupOpen();
            if (atStart)
                return;
            press(Qt::Key_Escape);
        }
    }
    static QObject *shownNavigator()
    {
        const int index = tabs->property("shownIndex").toInt();
        return quicktest::findIn(window->contentItem(), QStringLiteral("tabNavigator%1").arg(index));
    }
    static bool popupOpen()
    {
        for (QObject *object : quicktest::windowObjects(window)) {
            if (object->inherits("QQuickPopup") && object->property("visible").toBool())
                return true;
        }
        return false;
    }

    // Waits until the registry's target took an entry during this test.
    static bool waitReached(OpenerRegistry::Target target, int limitMs = 10000)
    {
        return waitUntil([&] { return openedInTest().contains(int(target)); }, limitMs);
    }
    static void reachRoute(const QString &route) { reachedRoutes().insert(route); }

    static QStringList toastTexts()
    {
        QStringList texts;
        if (ToastCenter *center = ToastCenter::forWindow(window)) {
            for (int row = 0; row < center->rowCount(); ++row)
                texts << center->data(center->index(row), ToastCenter::MessageRole).toString();
        }
        return texts;
    }

    // A picture of the window under the build tree's test output.
    static void shot(const QString &name)
    {
        (void)quicktest::waitUntilSettled(window, 10000);
        const QString dir = outputDir();
        QDir().mkpath(dir);
        window->grabWindow().save(dir + u'/' + groupName() + u'-' + name + QStringLiteral(".png"));
    }

    static QString outputDir()
    {
        return qEnvironmentVariable("VESK_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/vesk-test-output"))
            + QStringLiteral("/acceptance");
    }

    static UrlRecorder &urls()
    {
        static UrlRecorder recorder;
        return recorder;
    }

    static inline std::shared_ptr<MemoryPreferences> prefs;
    static inline AppDelegate *delegate = nullptr;
    static inline MainWindow *window = nullptr;
    static inline QPointer<QQuickItem> tabs;
    static inline QPointer<OpenerRegistry> registry;

private:
    static QString &groupName()
    {
        static QString name;
        return name;
    }
    static QSet<int> &reachedTargets()
    {
        static QSet<int> set;
        return set;
    }
    static QSet<int> &openedInTest()
    {
        static QSet<int> set;
        return set;
    }
    static QSet<QString> &reachedRoutes()
    {
        static QSet<QString> set;
        return set;
    }
    static QStringList &fallbacks()
    {
        static QStringList list;
        return list;
    }
    static void collectShown(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
    {
        if (!item || !item->isVisible())
            return;
        if (item->objectName() == name)
            out << item;
        for (QQuickItem *child : item->childItems())
            collectShown(child, name, out);
    }
    static void collectOfType(QQuickItem *item, const QByteArray &type, QList<QQuickItem *> &out)
    {
        if (!item || !item->isVisible())
            return;
        for (const QMetaObject *mo = item->metaObject(); mo; mo = mo->superClass()) {
            if (QByteArray(mo->className()).startsWith(type + "_QML")) {
                out << item;
                break;
            }
        }
        for (QQuickItem *child : item->childItems())
            collectOfType(child, type, out);
    }
};

} // namespace acceptance
