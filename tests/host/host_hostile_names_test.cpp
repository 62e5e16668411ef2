#include "app_delegate.h"
#include "main_window.h"
#include "screenshot.h"

#include "app/launch_screen.h"
#include "auth/api_credentials_config.h"
#include "platform/preferences.h"
#include "support/fake_td.h"
#include "support/loopback_http_server.h"
#include "support/quick_view.h"
#include "support/test_wait.h"
#include "td_objects.h"
#include "world_builder.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kMe = 500001;
constexpr qint64 kHostile = 500002;
constexpr qint64 kGroupId = 7001;
constexpr qint64 kGroupChat = -kGroupId;
constexpr qint64 kReversedChat = -7002;

QQuickItem *shown(QQuickWindow &window, const char *name)
{
    return quicktest::findIn(window.contentItem(), QString::fromLatin1(name), true);
}

// The shown item of the name whose text is the given one.
QQuickItem *shownWithText(QQuickWindow &window, const char *name, const QString &text)
{
    for (QQuickItem *item : quicktest::findAll(window.contentItem(), name)) {
        if (item->property("text").toString() == text)
            return item;
    }
    return nullptr;
}

// A group named like markup, a member named the same who sends a file named the same,
// and a chat whose title would reverse itself.
QJsonObject hostileWorld(const QString &markup)
{
    WorldBuilder::UserSpec me;
    me.id = kMe;
    me.firstName = QStringLiteral("Alex");
    WorldBuilder b(me);
    WorldBuilder::UserSpec hostile;
    hostile.id = kHostile;
    hostile.firstName = markup;
    b.addUser(hostile);
    b.addBasicGroup(kGroupChat, kGroupId, markup, WorldBuilder::Status::Member, {kHostile});
    WorldBuilder::MessageSpec file;
    file.senderUserId = kHostile;
    file.content = td::documentContent(b.mediaFile(QStringLiteral("document.pdf"), false), markup,
                                       QStringLiteral("application/pdf"));
    b.addMessage(kGroupChat, file);
    b.addBasicGroup(kReversedChat, -kReversedChat, QString(QChar(0x202E)) + QStringLiteral("gnp.exe"),
                    WorldBuilder::Status::Member, {kHostile});
    return b.build();
}

} // namespace

// Names, titles and file names that look like markup show as typed in the chat list, the
// conversation header, the sender line and the file row, and none of their images or
// links is fetched; a title with a direction override does not show reversed.
TEST(HostHostileNames, MarkupInNamesShowsAsTypedAndFetchesNothing)
{
    LoopbackHttpServer web;
    const QString markup
        = QStringLiteral("<b>x</b><img src=\"%1/a.png\"><a href=\"file:///etc/passwd\">link</a>").arg(web.baseUrl());
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    auto prefs = std::make_shared<MemoryPreferences>();
    prefs->setBool(QStringLiteral("vesk.terms.accepted.v2"), true);
    // The features sheet would come up over the window 3 s in and take the clicks.
    prefs->setBool(QStringLiteral("growthFeatures.promptSeen"), true);
    ApiCredentialsConfig::save(*prefs, {true, 12345, QStringLiteral("0123456789abcdef0123456789abcdef")});
    Preferences::setShared(prefs);
    fakeTd().world().load(hostileWorld(markup));

    AppDelegate delegate;
    delegate.launch();
    MainWindow *window = delegate.mainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return window->rootObject() != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return shown(*window, "mainTabView") && !LaunchScreen::shared().isHeld(); }));

    // The list's rows.
    QPointer<QQuickItem> row;
    ASSERT_TRUE(waitUntil([&] { return (row = shownWithText(*window, "chatTitle", markup)) != nullptr; }));
    EXPECT_EQ(row->property("textFormat").toInt(), 0) << "plain text";
    EXPECT_TRUE(waitUntil([&] { return shownWithText(*window, "chatTitle", QStringLiteral("gnp.exe")) != nullptr; }));

    // The conversation: its header, the sender line and the file row.
    const QPoint at = quicktest::centreOf(row);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
    for (const char *name : {"conversationTitle", "senderName", "documentTitle"}) {
        QPointer<QQuickItem> item;
        EXPECT_TRUE(waitUntil([&] { return (item = shownWithText(*window, name, markup)) != nullptr; })) << name;
        if (item) {
            EXPECT_EQ(item->property("textFormat").toInt(), 0) << name << " shows plain text";
        }
    }
    writeScreenshot(*window, "hostile-names");

    // A text that does take markup fetches its image at once: once its request is in, any
    // from the items above would be too.
    QQmlComponent probe(window->engine());
    probe.setData(
        QStringLiteral("import QtQuick\nText { textFormat: Text.RichText; text: '<img src=\"%1/probe.png\">' }")
            .arg(web.baseUrl())
            .toUtf8(),
        QUrl());
    std::unique_ptr<QObject> probeText(probe.create());
    ASSERT_TRUE(probeText) << probe.errorString().toStdString();
    qobject_cast<QQuickItem *>(probeText.get())->setParentItem(window->contentItem());
    ASSERT_TRUE(waitUntil([&] { return !web.requests().isEmpty(); }));
    for (const LoopbackHttpServer::Request &request : web.requests())
        EXPECT_EQ(request.path, "/probe.png");
    probeText.reset();
    Preferences::setShared(nullptr);
}
