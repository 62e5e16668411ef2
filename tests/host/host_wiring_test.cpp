/*
 * The whole desktop host runs here over a scripted account, and the test checks that links, taps,
 * search hits and buttons reach their places. launch() prepares the preferences, seeds the
 * messages, points the system URL opener at a recorder and brings up the window. The step methods
 * then run in the order the single test calls them, sharing that window, its opener registry and
 * the recorder, so each step starts from what the one before left on screen. The free functions
 * find items by object name or QML type and turn them into scene points for mouse clicks.
 */
#include "app_delegate.h"
#include "main_window.h"
#include "screenshot.h"

#include "app/launch_screen.h"
#include "app/shell/opener_registry.h"
#include "auth/api_credentials_config.h"
#include "components/toast.h"
#include "l10n/app_strings.h"
#include "platform/preferences.h"
#include "support/fake_td.h"
#include "support/quick_view.h"
#include "support/test_wait.h"
#include "td_objects.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QDesktopServices>
#include <QMetaMethod>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

// Stands in for the system's URL opener: records what the app hands over.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // In the order of opening. Steps that check it clear it first, so that first() is their own
    // link.
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this slot by its name as a string, so the name has to match the one
    // given to setUrlHandler in launch().
    void open(const QUrl &url) { urls << url; }
};

namespace {

QQuickItem *findShown(QQuickItem *item, const QString &name) { return quicktest::findIn(item, name, true); }

void collectShown(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
{
    // A hidden item ends the search of its whole branch, since its children are not shown either.
    if (!item || !item->isVisible())
        return;
    if (item->objectName() == name)
        out << item;
    // The search goes on below a match too, so nested items of the same name are all collected,
    // parents before children.
    for (QQuickItem *child : item->childItems())
        collectShown(child, name, out);
}

// Items whose QML type is the named file ("ConversationScreen" for ConversationScreen.qml).
void collectOfType(QQuickItem *item, const QByteArray &type, QList<QQuickItem *> &out)
{
    if (!item)
        return;
    // Climbs the base classes as well, so an item whose QML type extends the wanted one is also
    // found.
    for (const QMetaObject *mo = item->metaObject(); mo; mo = mo->superClass()) {
        // The QML engine names its generated classes like "ComposerBar_QMLTYPE_12". Including
        // "_QML" in the prefix keeps a longer name, such as "ComposerBarButton_QMLTYPE_3", from
        // matching.
        if (QByteArray(mo->className()).startsWith(type + "_QML")) {
            out << item;
            // One match is enough; without the break an item could be listed again for a base
            // class.
            break;
        }
    }
    // Unlike collectShown(), this goes into hidden items too.
    for (QQuickItem *child : item->childItems())
        collectOfType(child, type, out);
}

// The shown transcript row of a message, on screen inside the transcript.
QQuickItem *shownRow(QQuickItem *page, qint64 messageId)
{
    QList<QQuickItem *> rows;
    collectShown(page, QStringLiteral("transcriptRow"), rows);
    QQuickItem *layer = findShown(page, QStringLiteral("transcriptLayer"));
    if (!layer)
        return nullptr;
    // Layer and rows are both mapped to scene coordinates, because their own coordinates have
    // different origins.
    const QRectF visible = layer->mapRectToScene(QRectF(0, 0, layer->width(), layer->height()));
    for (QQuickItem *row : rows) {
        // Compares the row's firstMessageId only, so callers have to ask for the message that a
        // row begins with.
        if (row->property("firstMessageId").toLongLong() != messageId)
            continue;
        const QRectF rect = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
        // The centre has to be inside the layer, since click() aims at an item's centre. A row
        // that exists but is scrolled away is passed over, and the caller keeps waiting.
        if (visible.contains(rect.center()))
            return row;
    }
    return nullptr;
}

void clickAt(QQuickWindow &window, QPointF scenePoint)
{
    quicktest::waitUntilSettled(&window);
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, scenePoint.toPoint());
}

void click(QQuickWindow &window, QQuickItem *item)
{
    // A null item is a fatal failure, but it returns from this helper only; the calling step goes
    // on.
    ASSERT_TRUE(item);
    // Settled before the position is read; an item still moving would be clicked where it used to
    // be.
    quicktest::waitUntilSettled(&window);
    clickAt(window, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
}

// The scene point of the first link in a text item, found with the item's own linkAt().
std::optional<QPointF> linkPoint(QQuickItem *text)
{
    // Probes a 4-pixel grid starting 2 pixels in, row by row: a text 20 high is tried at y = 2, 6,
    // 10, 14 and 18. The first hit is therefore the topmost link, then the leftmost.
    for (qreal y = 2; y < text->height(); y += 4) {
        for (qreal x = 2; x < text->width(); x += 4) {
            QString link;
            // Called by name because the C++ class behind QML's Text is not public. If the call
            // fails, link stays empty and the point counts as having no link.
            QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, x), Q_ARG(qreal, y));
            if (!link.isEmpty())
                return text->mapToScene(QPointF(x, y));
        }
    }
    return std::nullopt;
}

// Signals that QML declares on the item (property change signals aside) that nobody hears.
QStringList unheardSignals(QObject *object)
{
    using IsConnected = bool (QObject::*)(const QMetaMethod &) const;
    // isSignalConnected() is protected in QObject. A derived class may take its address, and the
    // pointer has the type of a QObject member, so it can then be called on any object.
    struct Peek : QObject {
        static IsConnected isConnected() { return &Peek::isSignalConnected; }
    };
    QStringList unheard;
    for (const QMetaObject *mo = object->metaObject(); mo; mo = mo->superClass()) {
        const QByteArray className(mo->className());
        // Skips the levels written in C++, whose signals often have no listener by design.
        if (!className.contains("_QML"))
            continue;
        // Indexes of the change signals, counted over the whole class chain just like i below. A
        // property without one adds -1, which matches no method.
        QSet<int> notifiers;
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
            notifiers.insert(mo->property(i).notifySignalIndex());
        // Starts at this level's own methods; those of the base classes get their turn in the
        // outer loop.
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
            const QMetaMethod method = mo->method(i);
            if (method.methodType() != QMetaMethod::Signal || notifiers.contains(i))
                continue;
            if (!(object->*Peek::isConnected())(method))
                unheard << QString::fromLatin1(className.left(className.indexOf("_QML")) + "." + method.name());
        }
    }
    return unheard;
}

// Returns the id of the first match in the order of the world's history, or 0 when there is none;
// callers that go on to use the id as a place check for 0, because openChat() takes 0 to mean the
// default place.
qint64 messageOfKind(qint64 chatId, const char *contentType, const QString &text = {})
{
    const QList<QJsonObject> history = fakeTd().world().history(chatId);
    for (const QJsonObject &message : history) {
        const QJsonObject content = message.value("content").toObject();
        if (content.value("@type").toString() != QLatin1StringView(contentType))
            continue;
        // Looks in the body of a text message. Content without such a body gives an empty string
        // here, so a text filter rules it out.
        if (!text.isEmpty() && !content.value("text").toObject().value("text").toString().contains(text))
            continue;
        return message.value("id").toInteger();
    }
    return 0;
}

QStringList toastTexts(QQuickWindow &window)
{
    QStringList texts;
    // A window without a toast center gives an empty list, the same as one without toasts.
    if (ToastCenter *center = ToastCenter::forWindow(&window)) {
        for (int row = 0; row < center->rowCount(); ++row)
            texts << center->data(center->index(row), ToastCenter::MessageRole).toString();
    }
    return texts;
}

} // namespace

// The whole host over the scripted world, one signed-in account: every way out of the chat
// list and the conversation reaches a receiver, and taps and links reach their places.
class HostWiring : public ::testing::Test {
protected:
    // The scripted TDLib starts afresh with every test, so the window and all its paths live
    // in one test.
    void launch()
    {
        // Preferences and world have to be complete before the AppDelegate is made, since its
        // launch starts from them.
        prefs = std::make_shared<MemoryPreferences>();
        prefs->setBool(QStringLiteral("vesk.terms.accepted.v2"), true);
        prefs->setBool(QStringLiteral("growthFeatures.promptSeen"), true);
        ApiCredentialsConfig::save(*prefs, {true, 12345, QStringLiteral("0123456789abcdef0123456789abcdef")});
        Preferences::setShared(prefs);
        // Loaded first, because the messages below are added to this world.
        fakeTd().world().load(standardWorld());
        // The links the tests tap, newest in Dana's chat.
        const QString outside = QStringLiteral("Read https://example.org/page first");
        // An entity is offset, length and type, counted in UTF-16 units like QString: "Read "
        // takes 5 and the address 24, which leaves " first" outside the link.
        fakeTd().world().pushIncomingMessage(
            world::kDanaChat, td::senderUser(world::kDana),
            td::textContent(td::formattedText(outside, {{5, 24, td::entityType("textEntityTypeUrl")}})));
        const QString proxy = QStringLiteral("Our proxy: https://t.me/socks?server=proxy.example.org&port=1080");
        // "Our proxy: " takes 11 units, and the link runs from there to the end of the text, so
        // the port belongs to it.
        fakeTd().world().pushIncomingMessage(
            world::kDanaChat, td::senderUser(world::kDana),
            td::textContent(
                td::formattedText(proxy, {{11, int(proxy.size()) - 11, td::entityType("textEntityTypeUrl")}})));
        // A text link whose label names another place, and a mention of a member.
        const QString labelled = QStringLiteral("See example.org/docs here");
        // The 16 units of "example.org/docs" after "See " are only the label; the address to open
        // is in the entity's url.
        fakeTd().world().pushIncomingMessage(
            world::kDanaChat, td::senderUser(world::kDana),
            td::textContent(td::formattedText(
                labelled,
                {{4, 16, td::entityType("textEntityTypeTextUrl", {{"url", "https://elsewhere.example.net/x"}})}})));
        // "Kim" is 3 units at offset 4. The mention carries the user id, so it works without a
        // user name in the text.
        fakeTd().world().pushIncomingMessage(
            world::kDanaChat, td::senderUser(world::kDana),
            td::textContent(
                td::formattedText(QStringLiteral("Ask Kim about the route"),
                                  {{4, 3, td::entityType("textEntityTypeMentionName", {{"user_id", world::kKim}})}})));
        // From here on QDesktopServices::openUrl() calls the recorder for web addresses and no
        // browser starts. The setting holds for the whole process.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");

        delegate = new AppDelegate;
        delegate->launch();
        window = delegate->mainWindow();
        ASSERT_TRUE(window);
        // The tab view can exist while the launch screen is still held, so both conditions are
        // waited for.
        ASSERT_TRUE(waitUntil([] {
            return findShown(window->contentItem(), QStringLiteral("mainTabView")) && !LaunchScreen::shared().isHeld();
        }));
        tabs = findShown(window->contentItem(), QStringLiteral("mainTabView"));
        // Looked up among the QObject children by name, not among the visible items.
        registry = tabs->findChild<OpenerRegistry *>(QStringLiteral("openerRegistry"));
        ASSERT_TRUE(registry);
    }
    void TearDown() override
    {
        // The handlers would otherwise stay in place for later tests in the same process.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        Preferences::setShared(nullptr);
    }

    // Opens a chat at a message (0: its default place) through the shell's chat entry, the
    // one that links use.
    QQuickItem *openChat(qint64 chatId, qint64 messageId)
    {
        QQuickItem *page = nullptr;
        // The target's arguments are chat id, an empty string and the message. Message 0 is sent
        // as null, not as the number, and the wait below then expects focusMessageId to read as 0.
        registry->open(OpenerRegistry::Chat, tabs,
                       {chatId, QString(), messageId ? QVariant(messageId) : QVariant::fromValue(nullptr)});
        // A page from an earlier step may still be showing, so it counts only when both its chat
        // and its focused message are the wanted ones.
        const bool shown = waitUntil([&] {
            page = findShown(window->contentItem(), QStringLiteral("chatPlacePage"));
            return page && page->property("chatId").toLongLong() == chatId
                && page->property("focusMessageId").toLongLong() == messageId;
        });
        return shown ? page : nullptr;
    }
    QQuickItem *openDana(qint64 messageId) { return openChat(world::kDanaChat, messageId); }
    // Looks the row up anew on each try, because a list may replace its rows while it loads and
    // scrolls. Returns null if the row does not appear in time.
    QQuickItem *waitForRow(QQuickItem *page, qint64 messageId)
    {
        QQuickItem *row = nullptr;
        waitUntil([&] {
            row = shownRow(page, messageId);
            return row != nullptr;
        });
        return row;
    }

    // Opens Dana's chat at her text message that holds the piece and clicks its first link.
    void clickLinkOf(const QString &piece)
    {
        // Takes the first text message that contains the piece, so the piece has to be one that no
        // earlier message in the history has.
        const qint64 id = messageOfKind(world::kDanaChat, "messageText", piece);
        ASSERT_NE(id, 0);
        QQuickItem *page = openDana(id);
        ASSERT_TRUE(page);
        QQuickItem *row = waitForRow(page, id);
        ASSERT_TRUE(row);
        // Found where it stands once the opening has placed the list.
        ASSERT_TRUE(quicktest::waitUntilSettled(window));
        row = shownRow(page, id);
        ASSERT_TRUE(row);
        QQuickItem *text = findShown(row, QStringLiteral("textRun"));
        ASSERT_TRUE(text);
        const std::optional<QPointF> point = linkPoint(text);
        ASSERT_TRUE(point);
        clickAt(*window, *point);
    }

    // Asks the live objects, so a signal counts as heard only if something is connected to it at
    // this moment. That is why the composer has to be up and the window settled before anything is
    // collected.
    void everySignalLeavingTheChatListConversationAndComposerHasAReceiver()
    {
        QQuickItem *page = openDana(0);
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitUntil([&] { return findShown(page, QStringLiteral("composerBar")) != nullptr; }));
        // Every loader of the screens has made its item.
        ASSERT_TRUE(quicktest::waitUntilSettled(window));
        QStringList unheard;
        int screens = 0;
        for (const QByteArray &type :
             {QByteArray("ChatListScreen"), QByteArray("ConversationScreen"), QByteArray("ComposerBar")}) {
            QList<QQuickItem *> items;
            collectOfType(window->contentItem(), type, items);
            // Without this check a renamed screen would find no items and the test would pass with
            // nothing examined.
            EXPECT_FALSE(items.isEmpty()) << type.constData() << " is not in the window";
            screens += int(items.size());
            for (QQuickItem *item : items)
                unheard << unheardSignals(item);
        }
        EXPECT_GE(screens, 3);
        // Several items of one type report the same name; one mention is enough in the failure
        // text.
        unheard.removeDuplicates();
        EXPECT_TRUE(unheard.isEmpty()) << unheard.join(u", ").toStdString();
    }

    void aTextLinkOpensThroughTheSystemOpener()
    {
        recorder.urls.clear();
        clickLinkOf(QStringLiteral("https://example.org/page"));
        ASSERT_TRUE(waitUntil([] { return !recorder.urls.isEmpty(); }));
        EXPECT_EQ(recorder.urls.first(), QUrl(QStringLiteral("https://example.org/page")));
    }

    void aTextLinkNamingAnotherPlaceIsConfirmedFirst()
    {
        recorder.urls.clear();
        clickLinkOf(QStringLiteral("See example.org/docs"));
        QQuickItem *dialog = nullptr;
        // If no dialog comes, the failure text gives the number of addresses opened, which shows
        // whether the question was skipped.
        ASSERT_TRUE(waitUntil([&] {
            return (dialog = findShown(window->contentItem(), QStringLiteral("dialogMessage"))) != nullptr;
        })) << "opened at once: "
            << recorder.urls.size();
        // The dialog has to show the address that will open, not the label the message displays.
        EXPECT_TRUE(dialog->property("text").toString().contains("elsewhere.example.net"))
            << dialog->property("text").toString().toStdString();
        EXPECT_TRUE(recorder.urls.isEmpty()) << "nothing opens before the confirmation";
        writeScreenshot(*window, "wiring-00-link-confirmation");
        click(*window, findShown(window->contentItem(), QStringLiteral("confirmButton")));
        ASSERT_TRUE(waitUntil([] { return !recorder.urls.isEmpty(); }));
        EXPECT_EQ(recorder.urls.first(), QUrl(QStringLiteral("https://elsewhere.example.net/x")));
    }

    void aMentionOpensTheMembersProfile()
    {
        // Made before the click, because a spy sees only what is emitted after it.
        QSignalSpy opened(registry.data(), &OpenerRegistry::opened);
        clickLinkOf(QStringLiteral("Ask Kim"));
        // clickLinkOf() opens the chat through this same registry first, so the profile need not
        // be the first entry and any position is accepted.
        ASSERT_TRUE(waitUntil([&] {
            return std::any_of(opened.begin(), opened.end(), [](const QList<QVariant> &o) {
                return o.at(0).toInt() == int(OpenerRegistry::Profile);
            });
        }));
        // The profile page opens over the conversation; its back button returns to it.
        QQuickItem *profile = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] { return (profile = findShown(window->contentItem(), QStringLiteral("profilePage"))) != nullptr; }));
        ASSERT_TRUE(waitUntil([&] { return findShown(profile, QStringLiteral("profileName")) != nullptr; }));
        // Past the page's push transition.
        auto *navigator = profile->property("navigator").value<QObject *>();
        ASSERT_TRUE(navigator);
        // The back button is clicked only after the navigator is no longer busy with the push.
        ASSERT_TRUE(waitUntil([&] { return !navigator->property("busy").toBool(); }));
        EXPECT_TRUE(quicktest::waitUntilSettled(window));
        writeScreenshot(*window, "wiring-00-profile");
        click(*window, findShown(profile, QStringLiteral("profileBack")));
        ASSERT_TRUE(
            waitUntil([&] { return findShown(window->contentItem(), QStringLiteral("profilePage")) == nullptr; }));
    }

    void aProxyLinkShowsTheProxySheet()
    {
        recorder.urls.clear();
        clickLinkOf(QStringLiteral("t.me/socks"));
        QQuickItem *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            sheet = findShown(window->contentItem(), QStringLiteral("serverLine"));
            return sheet != nullptr;
        }));
        // Put together from the link's query: server=proxy.example.org and port=1080 give
        // "proxy.example.org:1080".
        EXPECT_EQ(sheet->property("text").toString(), "proxy.example.org:1080");
        // The proxy link is an https address as well, so this shows that the app kept it and did
        // not pass it to the system.
        EXPECT_TRUE(recorder.urls.isEmpty());
        writeScreenshot(*window, "wiring-01-proxy-link-sheet");
        click(*window, findShown(window->contentItem(), QStringLiteral("cancelButton")));
        // Waits until the sheet is gone, so that it does not cover the chat in the next step.
        EXPECT_TRUE(waitUntil([] { return !findShown(window->contentItem(), QStringLiteral("serverLine")); }));
    }

    void photoVideoAndStickerTapsReachTheirOpeners()
    {
        struct Case {
            const char *contentType;
            OpenerRegistry::Target target;
        };
        for (const Case &c :
             {Case{"messagePhoto", OpenerRegistry::ImageViewer}, Case{"messageVideo", OpenerRegistry::VideoPlayer},
              Case{"messageSticker", OpenerRegistry::Sticker}}) {
            // Names the content type in any failure below, as the three cases share the same
            // lines.
            SCOPED_TRACE(c.contentType);
            const qint64 id = messageOfKind(world::kDanaChat, c.contentType);
            ASSERT_NE(id, 0);
            QQuickItem *page = openDana(id);
            ASSERT_TRUE(page);
            QQuickItem *row = waitForRow(page, id);
            ASSERT_TRUE(row);
            QQuickItem *picture = findShown(row, QStringLiteral("mediaPicture"));
            ASSERT_TRUE(picture);
            // Made after the chat has opened and anew for each case, so its first entry comes from
            // the tap.
            QSignalSpy opened(registry.data(), &OpenerRegistry::opened);
            click(*window, picture);
            ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
            // The signal's first argument is the target; the second tells whether a viewer opened.
            EXPECT_EQ(opened.first().at(0).toInt(), int(c.target));
            if (c.target == OpenerRegistry::ImageViewer) {
                // The image viewer opens over the whole window on the tapped photo.
                EXPECT_TRUE(opened.first().at(1).toBool());
                QQuickItem *viewer = nullptr;
                ASSERT_TRUE(waitUntil([&] {
                    return (viewer = findShown(window->contentItem(), QStringLiteral("fullImageViewer"))) != nullptr;
                }));
                // As wide as the window, so it is not confined to the conversation's column.
                EXPECT_EQ(viewer->width(), window->width());
                EXPECT_TRUE(quicktest::waitUntilSettled(window));
                writeScreenshot(*window, "wiring-02-image-viewer");
                // Each viewer is closed and waited out before the next case, which needs the
                // transcript uncovered for its own click.
                quicktest::settledKey(window, Qt::Key_Escape);
                EXPECT_TRUE(
                    waitUntil([] { return !findShown(window->contentItem(), QStringLiteral("fullImageViewer")); }));
            } else if (c.target == OpenerRegistry::Sticker) {
                // The sticker viewer exists: it opens over the chat.
                EXPECT_TRUE(opened.first().at(1).toBool());
                EXPECT_TRUE(waitUntil(
                    [] { return findShown(window->contentItem(), QStringLiteral("stickerViewer")) != nullptr; }));
                EXPECT_TRUE(quicktest::waitUntilSettled(window));
                writeScreenshot(*window, "wiring-02-sticker-viewer");
                quicktest::settledKey(window, Qt::Key_Escape);
                EXPECT_TRUE(
                    waitUntil([] { return !findShown(window->contentItem(), QStringLiteral("stickerViewer")); }));
            } else if (c.target == OpenerRegistry::VideoPlayer) {
                // The player opens over the chat and plays the world's video; Escape closes it.
                EXPECT_TRUE(opened.first().at(1).toBool());
                QQuickItem *player = nullptr;
                EXPECT_TRUE(waitUntil([&] {
                    player = findShown(window->contentItem(), QStringLiteral("videoPlayerView"));
                    return player != nullptr;
                }));
                ASSERT_TRUE(player);
                // Either outcome ends the wait: a machine that cannot decode the video reports
                // loadFailed, and that is accepted too. The player object is read again on each
                // try because it may not be there yet.
                EXPECT_TRUE(waitUntil([&] {
                    QObject *state = player->property("player").value<QObject *>();
                    return state && (state->property("ready").toBool() || state->property("loadFailed").toBool());
                }));
                EXPECT_TRUE(quicktest::waitUntilSettled(window));
                writeScreenshot(*window, "wiring-03-video-player");
                quicktest::settledKey(window, Qt::Key_Escape);
                EXPECT_TRUE(
                    waitUntil([] { return !findShown(window->contentItem(), QStringLiteral("videoPlayerView")); }));
            } else {
                // The viewer is not here yet: its fallback shows.
                EXPECT_FALSE(opened.first().at(1).toBool());
                const QString fallback = AppStrings::t(OpenerRegistry::fallbackKey(c.target));
                EXPECT_TRUE(waitUntil([&] { return toastTexts(*window).contains(fallback); }))
                    << toastTexts(*window).join(u", ").toStdString();
            }
        }
    }

    void aGlobalSearchMessageHitOpensTheChatAtThatMessage()
    {
        // Back on the list; the search from its pill.
        registry->open(OpenerRegistry::Root, tabs);
        // The chat has to be gone first, so that the page found at the end is the one the search
        // hit opened.
        ASSERT_TRUE(waitUntil([] { return !findShown(window->contentItem(), QStringLiteral("chatPlacePage")); }));
        QQuickItem *pill = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] { return (pill = findShown(window->contentItem(), QStringLiteral("searchPill"))) != nullptr; }));
        click(*window, pill);
        QQuickItem *field = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] { return (field = findShown(window->contentItem(), QStringLiteral("searchField"))) != nullptr; }));
        // Typed keys go to the item with focus, so text typed any earlier would miss the field.
        ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
        quicktest::settledType(window, "Bring the map");
        // Found messages are under the second tab.
        QQuickItem *postsTab = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            QList<QQuickItem *> searchTabs;
            collectShown(window->contentItem(), QStringLiteral("searchTab"), searchTabs);
            for (QQuickItem *tab : searchTabs) {
                // The tabs share one object name and are told apart by index, which counts from 0.
                if (tab->property("index").toInt() == 1)
                    postsTab = tab;
            }
            return postsTab != nullptr;
        }));
        // The page may still be sliding in: the tap is repeated until the tab is the current one.
        ASSERT_TRUE(waitUntil([&] {
            // Clicked only while it is not current, so a tap that has already worked is not
            // repeated.
            if (!postsTab->property("current").toBool())
                click(*window, postsTab);
            // The short limit lets the outer wait come round and tap again when this tap missed.
            return waitUntil([&] { return postsTab->property("current").toBool(); }, 300);
        }));
        QQuickItem *hit = nullptr;
        QStringList shown;
        ASSERT_TRUE(waitUntil([&] {
            QList<QQuickItem *> hits;
            collectShown(window->contentItem(), QStringLiteral("hitSubtitle"), hits);
            // Emptied on each try, so a failure prints the subtitles of the last look only.
            shown.clear();
            for (QQuickItem *subtitle : hits) {
                shown << subtitle->property("text").toString();
                if (subtitle->property("text").toString().contains("Bring the map")) {
                    // The text is in the subtitle but the click belongs on the whole hit, so this
                    // climbs the parents to the item named searchHit. It ends at null if there is
                    // none, and the wait goes on.
                    for (hit = subtitle; hit && hit->objectName() != u"searchHit"; hit = hit->parentItem()) {}
                    return hit != nullptr;
                }
            }
            return false;
        })) << shown.join(u" | ").toStdString();
        writeScreenshot(*window, "wiring-03-search-message-hit");
        // The expected id comes from the scripted world and not from the hit, so the focus check
        // below compares two independent sources.
        const qint64 id = messageOfKind(world::kDanaChat, "messageText", QStringLiteral("Bring the map"));
        click(*window, hit);
        QQuickItem *page = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            page = findShown(window->contentItem(), QStringLiteral("chatPlacePage"));
            return page && page->property("chatId").toLongLong() == world::kDanaChat;
        }));
        EXPECT_EQ(page->property("focusMessageId").toLongLong(), id);
        EXPECT_TRUE(waitForRow(page, id));
    }

    void thePinnedBarOpensThePinnedMessages()
    {
        QQuickItem *page = openChat(world::kHikersChat, 0);
        ASSERT_TRUE(page);
        QQuickItem *button = nullptr;
        ASSERT_TRUE(
            waitUntil([&] { return (button = findShown(page, QStringLiteral("pinnedListButton"))) != nullptr; }));
        click(*window, button);
        // The page can show before its content exists; its item property stays null until then, as
        // with a QML Loader.
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem *pinned = findShown(page, QStringLiteral("pinnedPage"));
            return pinned && pinned->property("item").value<QQuickItem *>() != nullptr;
        }));
        ASSERT_TRUE(quicktest::waitUntilSettled(window));
        writeScreenshot(*window, "wiring-04-pinned-messages");
    }

    // Being static, these can be read by the wait lambdas that capture nothing.
    static inline std::shared_ptr<MemoryPreferences> prefs;
    static inline AppDelegate *delegate = nullptr;
    static inline MainWindow *window = nullptr;
    // QPointer turns null if the QML side destroys the object, so a later check fails instead of
    // reading freed memory.
    static inline QPointer<QQuickItem> tabs;
    static inline QPointer<OpenerRegistry> registry;
    // Static because the URL handlers keep a pointer to it beyond any single fixture object.
    static inline UrlRecorder recorder;
};

TEST_F(HostWiring, EveryWayOutOfTheSignedInScreensReachesItsPlace)
{
    launch();
    // An ASSERT inside launch() leaves only launch(), so this stops the steps when the start did
    // not get as far as the registry.
    ASSERT_TRUE(registry);
    // Steps with a dialog, sheet or viewer close it before they end, because the next one clicks
    // in the same window.
    everySignalLeavingTheChatListConversationAndComposerHasAReceiver();
    aTextLinkOpensThroughTheSystemOpener();
    aTextLinkNamingAnotherPlaceIsConfirmedFirst();
    aMentionOpensTheMembersProfile();
    aProxyLinkShowsTheProxySheet();
    photoVideoAndStickerTapsReachTheirOpeners();
    aGlobalSearchMessageHitOpensTheChatAtThatMessage();
    thePinnedBarOpensThePinnedMessages();
}

#include "host_wiring_test.moc"
