/*
 * Checks what users see of a sticker set: its title and installed state in the viewer, its
 * stickers and the add or remove button, and custom emoji drawn in the text colour. The state
 * objects are tested alone first, over a scripted query that records requests and can hold or fail
 * their answers. The screens then run in a real window, where clicks travel through the page and
 * the client to a scripted TDLib. File source and client are set up before a page is shown and
 * outlive the view. Set ids travel as text all the way.
 */
#include "chat/stickers/animated_sticker_view.h"
#include "chat/stickers/custom_emoji_center.h"
#include "chat/stickers/sticker_set_detail_state.h"
#include "chat/stickers/sticker_viewer_state.h"

#include "components/client_context.h"
#include "components/image_file_source.h"
#include "components/view_fixture.h"
#include "platform/preferences.h"
#include "sticker_fixtures.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/quick_settle.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "tdlib/td_requests.h"

#include <QCoro/QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// TDLib as the screens see it: records requests, answers each when the test releases it.
class ScriptedSets : public QObject {
    Q_OBJECT
public:
    // The returned function is a coroutine that uses its captured pointer again after a wait. The
    // store that keeps the function must therefore stay alive while an answer is held.
    StickerSetStore::Query query()
    {
        return [this](QJsonObject request) -> QCoro::Task<QJsonObject> {
            sent << request;
            // Tells after each wait whether this object still exists, before its members are
            // touched.
            QPointer<ScriptedSets> self(this);
            if (held) {
                // The request's place in the order of sending, counted from 1. In the add and
                // remove test the load is 1 and the toggle is 2, so the toggle waits until
                // released reaches 2.
                const int mine = int(sent.size());
                while (self && released < mine)
                    co_await qCoro(this, &ScriptedSets::releasedOne);
            }
            // Read after the wait, as the answer is, so a test can still choose the outcome of a
            // request that is being held.
            if (!self || fails)
                throw std::runtime_error("STICKERSET_INVALID");
            QJsonObject reply = answer; // a copy: the task's result is moved on
            co_return reply;
        };
    }
    void releaseAll()
    {
        // Set before the signal, because each woken request compares it with its own number.
        // Requests sent later get higher numbers and are held again.
        released = int(sent.size());
        emit releasedOne();
    }

    QList<QJsonObject> sent;
    QJsonObject answer;
    bool fails = false;
    // Looked at only when a request arrives; clearing it does not let go of those already waiting.
    bool held = false;
    int released = 0;

signals:
    void releasedOne();
};

// The sticker id is ten times the file id, so file 101 belongs to sticker 1010 and a mix-up of the
// two would show.
QJsonObject sticker(int fileId, const char *format)
{
    return {{"@type", "sticker"},
            {"id", QString::number(fileId * 10)},
            {"width", 512},
            {"height", 512},
            {"emoji", "😀"},
            {"format", QJsonObject{{"@type", format}}},
            {"sticker", QJsonObject{{"@type", "file"}, {"id", fileId}}}};
}

// File ids count up from 100 while the formats take turns, so index 1 is file 101 in TGS and index
// 2 is file 102 in WEBM.
QJsonObject stickerSet(const QString &title, bool installed, int count)
{
    QJsonArray stickers;
    const char *formats[] = {"stickerFormatWebp", "stickerFormatTgs", "stickerFormatWebm"};
    for (int i = 0; i < count; ++i)
        stickers << sticker(100 + i, formats[i % 3]);
    // The id is 2^53 + 1. Sent as a JSON number and read as a double it would become
    // 9007199254740992, which is another set.
    return {{"@type", "stickerSet"},
            {"id", "9007199254740993"},
            {"title", title},
            {"is_installed", installed},
            {"stickers", stickers}};
}

// A set id beyond a double's exact range: it must travel as text.
constexpr qint64 kSetId = 9007199254740993LL;

} // namespace

// The bar trims the title and falls back to "Sticker" when there is no set, no usable title or no
// answer. An installed flag that comes as the number 1 counts as true.
TEST(StickerViewerTest, SetBarTitleAndInstalledLabel)
{
    struct Case {
        const char *name;
        qint64 setId;
        QJsonObject answer;
        bool fails;
        QString title;
        bool installed;
    } cases[] = {
        {"no set", 0, {}, false, "Sticker", false},
        {"named and installed", kSetId, stickerSet("  Cats  ", true, 2), false, "Cats", true},
        {"blank title", kSetId, stickerSet("   ", false, 1), false, "Sticker", false},
        {"installed as a number", kSetId,
         QJsonObject{{"id", "9007199254740993"}, {"title", "Dogs"}, {"is_installed", 1}}, false, "Dogs", true},
        {"request fails", kSetId, {}, true, "Sticker", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSets tdlib;
        tdlib.answer = c.answer;
        tdlib.fails = c.fails;
        // Each object here works on the one declared before it, so this order also gives the right
        // order of destruction.
        StickerSetStore sets(tdlib.query());
        StickerViewerState viewer(sets);
        viewer.setSetId(c.setId);
        awaitTask(viewer.load());
        EXPECT_EQ(viewer.setTitle(), c.title);
        EXPECT_EQ(viewer.isInstalled(), c.installed);
        // Follows from the id alone, so it stays true when the request fails.
        EXPECT_EQ(viewer.hasSet(), c.setId != 0);
        if (c.setId == 0) {
            EXPECT_TRUE(tdlib.sent.isEmpty());
        } else {
            ASSERT_EQ(tdlib.sent.size(), 1);
            EXPECT_EQ(tdlib.sent[0], (QJsonObject{{"@type", "getStickerSet"}, {"set_id", "9007199254740993"}}));
        }
    }
    // Both requests pass TDLib's own parser, the 64-bit id as text.
    for (const QJsonObject &request : {TdRequests::getStickerSet(kSetId), TdRequests::changeStickerSet(kSetId, true)})
        EXPECT_EQ(fakeTd().checkSchema(request), QStringList{}) << request.value("@type").toString().toStdString();
    // Ids from QML arrive as text.
    EXPECT_EQ(StickerSetRequests::parseSetId(QStringLiteral("9007199254740993")), kSetId);
    // Text that is only partly a number is refused whole instead of being read as 12. The result 0
    // is the same value that means no set above.
    EXPECT_EQ(StickerSetRequests::parseSetId(QStringLiteral("12ab")), 0);
    EXPECT_EQ(StickerSetRequests::parseSetId(QString()), 0);
}

TEST(StickerSetDetailTest, LoadsTitleStickersAndCount)
{
    ScriptedSets tdlib;
    tdlib.answer = stickerSet("Cats", false, 5);
    StickerSetStore sets(tdlib.query());
    StickerSetDetailState set(sets);
    set.setSetId(kSetId);
    // Loading counts from the moment the id is set, before load is called, so a screen does not
    // first show an empty set as if it were the answer.
    EXPECT_TRUE(set.isLoading());
    awaitTask(set.load());
    EXPECT_FALSE(set.isLoading());
    EXPECT_EQ(set.title(), "Cats");
    EXPECT_EQ(set.countText(), "5 stickers");
    ASSERT_EQ(set.stickerCount(), 5);
    // The second sticker has file id 100 + 1 and the second of the three formats.
    const QVariantMap second = set.stickers()[1].toMap();
    EXPECT_EQ(second.value("fileId").toLongLong(), 101);
    EXPECT_TRUE(second.value("isTgs").toBool());
    EXPECT_TRUE(set.stickers()[2].toMap().value("isWebm").toBool());
}

TEST(StickerSetDetailTest, FailedLoadShowsAnEmptySetThatCannotBeAdded)
{
    ScriptedSets tdlib;
    tdlib.fails = true;
    StickerSetStore sets(tdlib.query());
    StickerSetDetailState set(sets);
    set.setSetId(kSetId);
    awaitTask(set.load());
    EXPECT_FALSE(set.isLoading());
    EXPECT_TRUE(set.loadFailed());
    EXPECT_EQ(set.title(), "");
    EXPECT_EQ(set.countText(), "0 stickers");
    // Adding a set the user never saw is refused.
    set.toggle();
    EXPECT_FALSE(set.isBusy());
    // Only the load was sent; the toggle made no request.
    EXPECT_EQ(tdlib.sent.size(), 1);
}

TEST(StickerSetDetailTest, AddAndRemoveWithOneRequestATap)
{
    ScriptedSets tdlib;
    tdlib.answer = stickerSet("Cats", false, 2);
    StickerSetStore sets(tdlib.query());
    StickerSetDetailState set(sets);
    QStringList toasts;
    QObject::connect(&set, &StickerSetDetailState::toastShown, &set, [&](const QString &key) { toasts << key; });
    set.setSetId(kSetId);
    awaitTask(set.load());

    // Held from here on, as the load has already been answered. The tap stays pending, which gives
    // the second one time to land while the first is busy.
    tdlib.held = true;
    tdlib.answer = QJsonObject{{"@type", "ok"}};
    set.toggle();
    EXPECT_TRUE(set.isBusy());
    set.toggle(); // lands while the spinner shows
    // The load and one change; the second tap added nothing.
    ASSERT_EQ(tdlib.sent.size(), 2);
    EXPECT_EQ(tdlib.sent[1],
              (QJsonObject{{"@type", "changeStickerSet"},
                           {"set_id", "9007199254740993"},
                           {"is_installed", true},
                           {"is_archived", false}}));
    tdlib.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !set.isBusy(); }));
    // The reply is a bare ok without a set in it, so the state flips its own flag once the request
    // succeeds.
    EXPECT_TRUE(set.isInstalled());
    EXPECT_EQ(toasts, QStringList{"stickerSetDetailAddSuccess"});

    tdlib.held = false;
    set.toggle();
    ASSERT_TRUE(waitUntil([&] { return !set.isBusy(); }));
    EXPECT_FALSE(set.isInstalled());
    // The second tap asks for the opposite of the current state.
    EXPECT_EQ(tdlib.sent.last().value("is_installed"), false);
    EXPECT_EQ(toasts.last(), "stickerSetDetailRemoved");

    // A failure keeps the button as it was.
    tdlib.fails = true;
    set.toggle();
    ASSERT_TRUE(waitUntil([&] { return !set.isBusy(); }));
    EXPECT_FALSE(set.isInstalled());
    EXPECT_EQ(toasts.last(), "stickerSetDetailActionFailed");
}

TEST(StickerSetDetailTest, AnswerAfterTheScreenClosedIsDropped)
{
    ScriptedSets tdlib;
    tdlib.held = true;
    tdlib.answer = stickerSet("Cats", false, 2);
    StickerSetStore sets(tdlib.query());
    // Held by pointer so that it can be destroyed in the middle of its own load.
    auto set = std::make_unique<StickerSetDetailState>(sets);
    set->setSetId(kSetId);
    auto loading = set->load();
    set.reset();
    // The reply arrives after the state is gone. Coming through this and the next turn of the
    // event loop without a crash is the whole check.
    tdlib.releaseAll();
    QCoreApplication::processEvents();
    SUCCEED();
}

namespace {

// Image files by TDLib file id, answered on the next turn of the event loop.
class ScreenFiles : public ImageFileSource {
public:
    QHash<qint64, QString> paths;
    int activeSlot() const override { return 0; }
    // Has no wait of its own, so the answer can be ready as soon as the call returns.
    QCoro::Task<std::optional<QString>> path(qint64 fileId) override
    {
        const QString p = paths.value(fileId);
        if (p.isEmpty())
            co_return std::nullopt;
        co_return p;
    }
    std::unique_ptr<ImageProgressSubscription> subscribeProgress(qint64, ProgressHandler) override
    {
        return std::make_unique<ImageProgressSubscription>(nullptr);
    }
};

// Puts the page under test on a stack and hands it that stack as its navigator, so it can open and
// close pages as in use. The two required properties must be given when the component is created.
// A stack depth of 1 means only the first page is open.
const char *kNavigator = R"(
StackView {
    id: stack
    objectName: "navigator"
    required property string page
    required property var pageProperties
    Component.onCompleted: {
        const props = Object.assign({ navigator: stack }, pageProperties)
        stack.push(Qt.resolvedUrl("qrc:/qt/qml/Vesk/Chat/Stickers/" + page), props)
    }
}
)";

// Runs the real pages over a real client whose requests get scripted replies. The base class goes
// first in SetUp and last in TearDown, as it provides the view used in between.
class StickerScreensTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        files.paths.insert(601, QStringLiteral(VESK_WORLD_MEDIA_DIR "/sticker.webp"));
        files.paths.insert(602, StickerFixtures::tgsFile());
        // Stickers 100.. come as WEBP, TGS and WEBM in turn.
        const QString kinds[] = {QStringLiteral(VESK_WORLD_MEDIA_DIR "/sticker.webp"), StickerFixtures::tgsFile(),
                                 StickerFixtures::webmFile()};
        // The order of kinds has to match that of the formats in stickerSet, as both go by i % 3.
        // Without ffmpeg the WEBM path is empty, and those stickers get no file.
        for (int i = 0; i < 9; ++i)
            files.paths.insert(100 + i, kinds[i % 3]);
        ImageFileSource::setShared(&files);
        // The screens read the sets of the engine's client, over the scripted TDLib.
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
        // Nine stickers, the same number as the file ids from 100 to 108 filled in above.
        fake.answer("getStickerSet", stickerSet(QStringLiteral("Cheerful Cats"), false, 9));
        fake.answer("changeStickerSet", QJsonObject{{"@type", "ok"}});
        // Done before a page is loaded, because the pages look for their client through the
        // engine.
        ClientContext::install(*view->engine(), client.get());
    }
    void TearDown() override
    {
        // The pages use both the client and the file source, so the view has to go before either
        // of them.
        view.reset();
        client->shutdown();
        ImageFileSource::setShared(nullptr);
        ViewTest::TearDown();
    }
    QQuickItem *showPage(const char *page, const QVariantMap &properties, QSize size)
    {
        return quicktest::showIn(
            view.get(),
            [&] {
                // The engine owns the component, which is freed along with it. The imports are put
                // in front here because the navigator text has none.
                auto *component = new QQmlComponent(view->engine());
                component->setData(QByteArray("import QtQuick\nimport QtQuick.Controls\n") + kNavigator,
                                   QUrl(QStringLiteral("qrc:/test/Nav.qml")));
                return component;
            }(),
            {{"page", QString::fromLatin1(page)}, {"pageProperties", properties}}, size);
    }
    void shots(const QString &name)
    {
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        quicktest::shotBoth(view.get(), QStringLiteral("chat_stickers"), name + QStringLiteral("-800"), *theme);
        view->resize(1920, 1080);
        view->rootObject()->setSize({1920, 1080});
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        quicktest::shotBoth(view.get(), QStringLiteral("chat_stickers"), name + QStringLiteral("-1920"), *theme);
        // Back to the first size, so that the clicks after the pictures meet the layout the test
        // started with.
        view->resize(800, 600);
        view->rootObject()->setSize({800, 600});
    }

    ScreenFiles files;
    FakeTdControl &fake = fakeTd();
    QTemporaryDir dir;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    // Declared after the folder and the preferences it works with, so it is destroyed before them.
    std::unique_ptr<TdClient> client;
};

// An animated custom emoji that takes the text colour: drawn in that colour and still playing;
// without a colour, or one that keeps its own, it plays in its own colours.
class CustomEmojiViewTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        files.paths.insert(701, StickerFixtures::tgsFile());
        ImageFileSource::setShared(&files);
        // The centre is shared and may remember emoji from an earlier test, which would then be
        // shown without asking the query set here.
        CustomEmojiCenter::shared().reset();
        CustomEmojiCenter::shared().setQuery([](QJsonObject request) -> QCoro::Task<QJsonObject> {
            QJsonArray stickers;
            // Each id asked for gets the same animation file, and only kRepainted is marked as
            // taking the text colour. Any difference in the drawn colour therefore comes from that
            // mark and the colour given.
            for (const QJsonValue &id : request.value("custom_emoji_ids").toArray()) {
                stickers << QJsonObject{{"@type", "sticker"},
                                        {"format", QJsonObject{{"@type", "stickerFormatTgs"}}},
                                        {"sticker", QJsonObject{{"@type", "file"}, {"id", 701}}},
                                        {"full_type",
                                         QJsonObject{{"@type", "stickerFullTypeCustomEmoji"},
                                                     {"custom_emoji_id", id},
                                                     {"needs_repainting", id.toString() == kRepainted}}}};
            }
            co_return QJsonObject{{"@type", "stickers"}, {"stickers", stickers}};
        });
    }
    void TearDown() override
    {
        view.reset();
        CustomEmojiCenter::shared().setQuery({});
        CustomEmojiCenter::shared().reset();
        ImageFileSource::setShared(nullptr);
        ViewTest::TearDown();
    }

    static constexpr char kRepainted[] = "5368324170671202286";
    static constexpr char kOwnColours[] = "5368324170671202287";
    ScreenFiles files;
};

// Red must appear only when the emoji takes the text colour and a colour is given, so each of the
// two conditions is left out once.
TEST_F(CustomEmojiViewTest, TintedAnimationsPlayInTheTint)
{
    const struct {
        const char *name;
        const char *id;
        const char *color;
        bool red;
    } cases[] = {
        {"repainted with a colour", kRepainted, "#ff0000", true},
        {"repainted without a colour", kRepainted, "transparent", false},
        {"own colours", kOwnColours, "#ff0000", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QQuickItem *root = show(QStringLiteral("import Vesk.Chat.Stickers\nItem { CustomEmojiView { x: 20; y: 20; "
                                               "size: 60; customEmojiKey: \"%1\"; color: \"%2\" } }")
                                    .arg(QLatin1StringView(c.id), QLatin1StringView(c.color)),
                                {100, 100});
        ASSERT_TRUE(root);
        auto *player = find<AnimatedStickerView>("customEmojiAnimated");
        ASSERT_TRUE(player);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player->framesShown() >= 3; }, 20000))
            << "the animation does not play";
        EXPECT_TRUE(player->isVisible());
        // Three further frames are required, because a tinted animation must keep moving and not
        // stop at a single coloured picture.
        const int before = player->framesShown();
        ASSERT_TRUE(QTest::qWaitFor([&] { return player->framesShown() > before + 2; }, 20000))
            << "the animation stopped";
        // The middle of the box lies inside the turning square.
        const QColor middle = view->grabWindow().pixelColor(50, 50);
        // The box starts at 20 and is 60 wide, so its middle is 20 + 30 = 50 both ways. The limits
        // stop short of pure red to allow small differences from drawing.
        const bool red = middle.red() > 230 && middle.green() < 30 && middle.blue() < 30;
        EXPECT_EQ(red, c.red) << middle.name().toStdString();
    }
}

} // namespace

TEST_F(StickerScreensTest, ViewerOpensItsSetWhichAddsIt)
{
    // The set id is passed as text because a QML number is a double and would round it.
    QQuickItem *root = showPage("StickerViewer.qml",
                                {{"imageFileId", 601}, {"setId", QStringLiteral("9007199254740993")}}, {800, 600});
    ASSERT_TRUE(root);
    // The title item may not exist yet, and its text changes only after the set has been answered,
    // so both are checked on each try.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return find("stickerSetTitle") && find("stickerSetTitle")->property("text") == "Cheerful Cats"; }));
    // The scripted set is not installed, so the bar offers to view it.
    EXPECT_EQ(find("stickerSetState")->property("text").toString(), "View");
    shots(QStringLiteral("sticker-viewer"));

    QTest::mouseClick(view.get(), Qt::LeftButton, {}, quicktest::centreOf(find("stickerSetBar")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return quicktest::findIn(view->contentItem(), "stickerSetGrid", true) != nullptr; }));
    // The grid may create its cells over several turns, so the count is waited for rather than
    // read once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return quicktest::findAll(view->contentItem(), "stickerSetCell").size() == 9; }));
    EXPECT_EQ(quicktest::findAll(view->contentItem(), "stickerSetCell").size(), 9);
    EXPECT_EQ(quicktest::findIn(view->contentItem(), "stickerSetCount", true)->property("text").toString(),
              "9 stickers");
    shots(QStringLiteral("sticker-set"));

    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                      quicktest::centreOf(quicktest::findIn(view->contentItem(), "stickerSetToggle", true)));
    // Waiting for the request shows that the tap went through the client; the picture is taken
    // only after the page has settled on the answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.requestsOf("changeStickerSet").size() == 1; }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    shots(QStringLiteral("sticker-set-added"));

    // Escape goes back to the viewer.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->rootObject()->property("depth").toInt() == 1; }));
}

// With no properties given, the viewer has to stand on its fallbacks: the plain title, no state
// label and a bar that leads nowhere.
TEST_F(StickerScreensTest, ViewerWithoutASetOrFiles)
{
    QQuickItem *root = showPage("StickerViewer.qml", {}, {800, 600});
    ASSERT_TRUE(root);
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    EXPECT_EQ(find("stickerSetTitle")->property("text").toString(), "Sticker");
    EXPECT_FALSE(quicktest::findIn(view->contentItem(), "stickerSetState", true));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, quicktest::centreOf(find("stickerSetBar")));
    // A page opened by mistake would need time to appear, so the depth is read only once
    // everything is at rest.
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    EXPECT_EQ(root->property("depth").toInt(), 1);
    EXPECT_TRUE(fake.requestsOf("getStickerSet").isEmpty());
    shots(QStringLiteral("sticker-viewer-placeholder"));
}

#include "sticker_set_screens_test.moc"
