/*
 * Drives the real composer bar in an offscreen window with key presses, clicks and input method
 * events, then checks the view model, the text document and what a recording target received. Each
 * test calls show() first, because items are looked up by object name in the loaded scene. Keys go
 * to the window and so to the item that has focus, which is why typing tests focus the field
 * beforehand. Sticker packs, emoji packs, the custom emoji lookup and the image file source are
 * shared by the whole process, so tests that fill them also put them back.
 */
#include "recording_composer_target.h"

#include "chat/composer/composer_text_document.h"
#include "chat/composer/composer_view_model.h"
#include "chat/composer/custom_emoji_pack_store.h"
#include "chat/composer/emoji_panel_model.h"
#include "chat/stickers/custom_emoji_center.h"
#include "chat/stickers/sticker_store.h"
#include "components/image_file_source.h"
#include "platform/preferences.h"
#include "support/quick_view.h"
#include "support/test_wait.h"
#include "support/world/td_objects.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

#include <QClipboard>
#include <QCoro/QCoroFuture>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPromise>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Files that stay missing until the test opens the gate.
class GatedFiles : public ImageFileSource {
public:
    // A promise has to be started before it can be finished; from here on the future counts as
    // running, and whoever awaits it is held.
    GatedFiles() { m_gate.start(); }
    void open() { m_gate.finish(); }
    int activeSlot() const override { return 0; }
    // Each caller is suspended on the same future, so one open() releases all of them, and a call
    // made after that goes straight through. The file id is ignored: every file resolves to the
    // same picture.
    QCoro::Task<std::optional<QString>> path(qint64) override
    {
        co_await m_gate.future();
        co_return QStringLiteral(VESK_WORLD_MEDIA_DIR "/sticker.webp");
    }
    std::unique_ptr<ImageProgressSubscription> subscribeProgress(qint64, ProgressHandler) override { return nullptr; }

private:
    QPromise<void> m_gate;
};

// The share of pixels that differ between two shots inside a rectangle of scene units.
double changedShare(const QImage &before, const QImage &after, const QRectF &scene, double dpr)
{
    // Scene units times the device pixel ratio give image pixels, rounded outwards so that partly
    // covered pixels count. At a ratio of 1.5, a box from x 10.3 with width 20 spans 15.45 to
    // 45.45 and takes pixels 15 to 45.
    const QRect r = QRectF(scene.topLeft() * dpr, scene.size() * dpr).toAlignedRect().intersected(before.rect());
    // An empty rectangle would divide by zero below, and images of different sizes have no
    // matching pixels. Both give 0, so a caller expecting a visible change fails instead of
    // passing by accident.
    if (r.isEmpty() || before.size() != after.size())
        return 0;
    int changed = 0;
    // QRect::bottom() and right() name the last row and column inside the rectangle, hence the
    // inclusive comparisons.
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor a = before.pixelColor(x, y);
            const QColor b = after.pixelColor(x, y);
            // The three channel differences are added up, so slight rendering noise is ignored: 10
            // + 10 + 10 = 30 does not count, 20 + 15 + 10 = 45 does.
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 40)
                ++changed;
        }
    }
    return double(changed) / double(r.width() * r.height());
}

// The composer bar over a recording conversation side, offscreen.
class ComposerScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Written before the theme controller is built from the same preferences, so the
        // appearance is already fixed at that point.
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        display = std::make_unique<DisplaySettings>(prefs);
        vm.setTarget(&target);
        // The sticker store outlives a single test, so packs from an earlier one are dropped
        // before the view is created.
        StickerStore::shared().reset();
        view = std::make_unique<QuickView>();
    }
    void TearDown() override
    {
        // The view goes first, so no item in the scene is still showing sticker packs when the
        // store is emptied.
        view.reset();
        StickerStore::shared().reset();
    }

    // Loads a page with the bar at its bottom edge and passes the view model as a required
    // property, without which the page could not be created. The default height suits the bar
    // alone; tests that open a panel ask for a taller window.
    QQuickItem *show(QSize size = {460, 160})
    {
        return view->showQml(R"(
import QtQuick
import Vesk.Theme
import Vesk.Chat.Composer
Rectangle {
    id: page
    required property ComposerViewModel vm
    color: AppColors.background
    ComposerBar {
        objectName: "bar"
        vm: page.vm
        width: page.width
        anchors.bottom: parent.bottom
    }
})",
                             {{"vm", QVariant::fromValue(&vm)}}, size);
    }

    template <typename T = QQuickItem> T *find(const char *name) const { return view->find<T>(name); }
    QList<QQuickItem *> findAll(const char *name) const { return view->findAll(name); }
    QQuickWindow *window() const { return view->window(); }

    // Reaches the QTextDocument behind the field, which holds object characters and layout that
    // the controller's text does not show. Gives null while no field is loaded.
    QTextDocument *document() const
    {
        auto *field = find("composerField");
        return field ? field->property("textDocument").value<QQuickTextDocument *>()->textDocument() : nullptr;
    }

    void click(QQuickItem *item)
    {
        // A fatal check inside a helper leaves just the helper: the test is marked as failed and
        // the click is skipped, but the calling test carries on with its next line.
        ASSERT_NE(item, nullptr);
        view->click(item);
    }

    // Sends one key click per byte, so the text must be ASCII; a multi-byte UTF-8 character would
    // be split into separate keys. Other characters are inserted through the view model or an
    // input method event.
    void typeKeys(const char *text)
    {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(window(), *c);
    }

    void focusField()
    {
        auto *field = find("composerField");
        ASSERT_NE(field, nullptr);
        field->forceActiveFocus();
        // Focus becomes active once the window itself is active, which may take a few turns of the
        // event loop. Keys sent earlier could miss the field.
        ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    }

    void shotBoth(const QString &name) { view->shotBoth(QStringLiteral("chat/composer"), name, *theme); }

    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
    RecordingComposerTarget target;
    ComposerViewModel vm;
    // Declared last and therefore destroyed first, so the scene is gone before the view model,
    // target and theme it uses.
    std::unique_ptr<QuickView> view;
};

} // namespace

TEST_F(ComposerScreenTest, TypedFormattedTextWithCustomEmojiIsSentAsShown)
{
    show();
    focusField();
    typeKeys("Hello bold");
    EXPECT_EQ(vm.controller()->text(), "Hello bold");
    // Select "bold" and make it bold with the shortcut.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(window(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(window(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(vm.controller()->selectionHasFormat("textEntityTypeBold"));
    // Drops the selection and moves to the end; typing while "bold" is still selected would
    // replace it.
    QTest::keyClick(window(), Qt::Key_End);
    typeKeys(" and ");
    vm.insertCustomEmoji("5368324170671202286", u"🔥"_qs);
    typeKeys(" italic");
    // Six steps back from the end select "italic", which covers offsets 18 to 24.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(window(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(window(), Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(window(), Qt::Key_End);

    // The document holds one object character where the controller holds the placeholder.
    ComposerTextDocument *binder = nullptr;
    // The binder is found by type among the siblings of the field, as it is an object and not a
    // visual item that find() could return.
    for (QObject *child : find("composerField")->parent()->children()) {
        if (auto *b = qobject_cast<ComposerTextDocument *>(child))
            binder = b;
    }
    ASSERT_NE(binder, nullptr);
    // Both sides agree although the document stores the emoji differently, so the binder must
    // translate the object character back when it reports its text.
    EXPECT_EQ(binder->documentText(), vm.controller()->text());
    EXPECT_TRUE(document()->toRawText().contains(QChar::ObjectReplacementCharacter));
    EXPECT_TRUE(vm.hasText());
    shotBoth("composer-formatted");

    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_EQ(target.sent.size(), 1);
    const FormattedTextPayload &sent = target.sent.first().text;
    EXPECT_EQ(sent.text, u"Hello bold and 🔥 italic"_qs);
    QStringList kinds;
    for (const QJsonValue &e : sent.entities)
        kinds << QStringLiteral("%1:%2:%3")
                     .arg(e[u"type"][u"@type"].toString())
                     .arg(e[u"offset"].toInt())
                     .arg(e[u"length"].toInt());
    // Offsets count UTF-16 units: "Hello " is 6, "bold" ends at 10, " and " ends at 15, and the
    // emoji takes 2, so after one more space "italic" starts at 18. The list is compared in the
    // order sent, where the emoji comes before the bold range despite its larger offset.
    EXPECT_EQ(kinds,
              QStringList({"textEntityTypeCustomEmoji:15:2", "textEntityTypeBold:6:4", "textEntityTypeItalic:18:6"}));
    EXPECT_EQ(vm.controller()->text(), "");
    EXPECT_EQ(document()->toRawText(), "");
}

TEST_F(ComposerScreenTest, ShiftEnterBreaksTheLineAndUndoKeepsRangesInTheText)
{
    show();
    focusField();
    typeKeys("abc");
    QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window(), Qt::Key_B, Qt::ControlModifier);
    ASSERT_EQ(vm.controller()->validEntities().size(), 1);
    // Collapses the select-all, so that the line break is added after "abc" and does not replace
    // it.
    QTest::keyClick(window(), Qt::Key_End);
    QTest::keyClick(window(), Qt::Key_Return, Qt::ShiftModifier);
    typeKeys("d");
    EXPECT_EQ(vm.controller()->text(), "abc\nd");
    EXPECT_TRUE(target.sent.isEmpty());
    // Undo and redo change the text only; ranges follow the text and never leave it.
    auto rangesInside = [&] {
        // Reads the raw entities, not the filtered validEntities(), to catch a stale range itself.
        // An end equal to the text size is allowed: start 0 and length 3 fit "abc" exactly.
        for (const ComposerTextEntity &e : vm.controller()->entities()) {
            if (e.start < 0 || e.start + e.length > vm.controller()->text().size())
                return false;
        }
        return true;
    };
    QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier);
    // How much one undo step removes is left open. The result has to be a shorter beginning of the
    // text, such as "abc\n" or "abc".
    EXPECT_TRUE(QStringLiteral("abc\nd").startsWith(vm.controller()->text()));
    EXPECT_NE(vm.controller()->text(), "abc\nd");
    EXPECT_TRUE(rangesInside());
    QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(vm.controller()->text(), "abc\nd");
    EXPECT_TRUE(rangesInside());
    EXPECT_EQ(vm.controller()->toFormatted().text, "abc\nd");
}

TEST_F(ComposerScreenTest, PasteInsertsPlainTextAndPreeditIsNotSent)
{
    show();
    focusField();
    // The clipboard takes ownership of the mime data in setMimeData(), so it is created on the
    // heap and not deleted here.
    auto *mime = new QMimeData;
    // Both forms are offered, so the checks below show that the plain one was used: the text has
    // no tags and no entities came with it.
    mime->setHtml(QStringLiteral("<b>rich</b> <i>paste</i>"));
    mime->setText(QStringLiteral("rich paste"));
    QGuiApplication::clipboard()->setMimeData(mime);
    QTest::keyClick(window(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(vm.controller()->text(), "rich paste");
    EXPECT_TRUE(vm.controller()->entities().isEmpty());

    // A preedit without a commit string: the characters are displayed while the user composes, but
    // must stay out of the controller's text.
    QInputMethodEvent composing(QStringLiteral("にほ"), {});
    QCoreApplication::sendEvent(find("composerField"), &composing);
    EXPECT_TRUE(vm.composing());
    EXPECT_EQ(vm.controller()->text(), "rich paste");
    // A default event has an empty preedit, so sending it with a commit string ends the
    // composition and inserts the final text in one step. Return can then send, as no composition
    // is open any more.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("日本"));
    QCoreApplication::sendEvent(find("composerField"), &commit);
    EXPECT_FALSE(vm.composing());
    EXPECT_EQ(vm.controller()->text(), u"rich paste日本"_qs);
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_EQ(target.sent.size(), 1);
    EXPECT_EQ(target.sent.first().text.text, u"rich paste日本"_qs);
}

TEST_F(ComposerScreenTest, ReplyAndEditBanners)
{
    // Set before the scene exists, so the bar has to show a banner that was already there when it
    // loaded. The edit further down covers a change while it is on screen.
    target.setReply(textMessage(1, "Could you send the file?", false, {.senderName = QStringLiteral("Bob")}));
    show({460, 140});
    auto *banner = find("composerBannerText");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->property("text").toString(), "Bob: Could you send the file?");
    shotBoth("composer-reply-banner");

    target.setEdit(textMessage(2, "Fixed the typo", true, {.contentType = QStringLiteral("messageText")}));
    // The same banner item is read again, so the switch from reply to edit has to update its text
    // in place.
    EXPECT_EQ(banner->property("text").toString(), "Edit Message: Fixed the typo");
    EXPECT_EQ(find("composerField")->property("text").toString(), "Fixed the typo");
    // In edit mode there is no schedule button.
    EXPECT_FALSE(find("composerScheduleButton")->isVisible());
    shotBoth("composer-edit-banner");
    click(find("composerBannerClose"));
    // Closing the edit leads to plain mode, not back to the reply that was set earlier.
    EXPECT_EQ(vm.mode(), "plain");
}

// The schedule sheet fits a small window, buttons included, and hides what is under it.
TEST_F(ComposerScreenTest, ScheduleSheetFitsTheWindowAndIsOpaque)
{
    for (const QSize size : {QSize(800, 600), QSize(1920, 1080)}) {
        // The view model is the same in both rounds while the page is loaded anew, so each round
        // has to close its sheet before the next one starts.
        show(size);
        vm.controller()->setTextWithCursorAtEnd(QStringLiteral("later please"));
        vm.schedule();
        ASSERT_NE(vm.scheduleSheet(), nullptr);
        QQuickItem *confirm = nullptr;
        // The button may be found before it has been laid out, so a positive height is required as
        // well; measuring too early would make the bounds checks below meaningless.
        ASSERT_TRUE(waitUntil([&] {
            confirm = find("scheduleConfirm");
            return confirm && confirm->isVisible() && confirm->height() > 0;
        }));
        // Maps the button into scene coordinates, which can be compared directly with the window
        // height.
        const QRectF button = confirm->mapRectToScene(QRectF(0, 0, confirm->width(), confirm->height()));
        EXPECT_LE(button.bottom(), size.height()) << size.width() << "x" << size.height();
        EXPECT_GE(button.top(), 0);
        QQuickItem *background = find("scheduleSheetBackground");
        ASSERT_TRUE(background);
        EXPECT_DOUBLE_EQ(background->property("color").value<QColor>().alphaF(), 1.0);
        shotBoth(QStringLiteral("composer-schedule-sheet-%1").arg(size.width()));
        vm.scheduleSheet()->dismiss();
        // Closing finishes through the event loop. Without the wait the next round could find the
        // old sheet and take it for its own.
        ASSERT_TRUE(waitUntil([&] { return vm.scheduleSheet() == nullptr; }));
    }
}

TEST_F(ComposerScreenTest, ReplyKeyboardSendsButtonTexts)
{
    auto b = [](const char *text) {
        return MessageButton{.text = QString::fromUtf8(text), .type = QStringLiteral("keyboardButtonTypeText")};
    };
    // Three lines of one, three and two buttons. The cells come back as one flat list in reading
    // order, so index 0 is "Yes", 1 to 3 are the middle line and 4 to 5 the last.
    target.setReplyKeyboard(
        ReplyKeyboardMarkup{{{b("Yes")}, {b("No"), b("Maybe"), b("Later")}, {b("Help"), b("Stop")}}, false});
    show({460, 260});
    const QList<QQuickItem *> cells = findAll("replyKeyboardCell");
    ASSERT_EQ(cells.size(), 6);
    // Equal widths within a line.
    EXPECT_NEAR(cells.at(1)->width(), cells.at(3)->width(), 0.5);
    // A line shares its width among its own buttons, so the lone "Yes" is wider than any of the
    // three below it.
    EXPECT_GT(cells.at(0)->width(), cells.at(1)->width());
    shotBoth("composer-reply-keyboard");
    click(cells.at(2));
    EXPECT_EQ(target.keyboardTexts, QStringList{"Maybe"});
}

TEST_F(ComposerScreenTest, EmojiPanelInsertsAtTheCursor)
{
    show({460, 420});
    // Puts the cursor between the two letters, so an insertion at either end would be noticed.
    vm.controller()->setValue("ab", 1, 1);
    click(find("composerEmojiToggle"));
    ASSERT_EQ(vm.panel(), "emoji");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !findAll("emojiCell").isEmpty(); }));
    // The cells are collected once the scene has come to rest, so that the click lands where the
    // first cell finally is.
    ASSERT_TRUE(quicktest::waitUntilSettled(view->window()));
    const QList<QQuickItem *> cells = findAll("emojiCell");
    ASSERT_FALSE(cells.isEmpty());
    shotBoth("composer-emoji-panel");
    click(cells.first());
    EXPECT_EQ(vm.controller()->text(), u"a😀b"_qs);
    // The panel stays open after a pick, so that several emoji can be chosen in a row.
    EXPECT_EQ(vm.panel(), "emoji");
}

// A custom-emoji set is drawn as its emoji, at 34 in the grid; its tab shows the first emoji,
// else the cover, else the title's first letter. Ids above 2^53 reach the views whole.
TEST_F(ComposerScreenTest, EmojiPanelDrawsSetsAsTheirEmoji)
{
    // QML numbers are doubles, which near 5.4e18 lie 1024 apart, so kFirst and kFirst + 1 would
    // become the same value. That is why the ids are compared as strings below.
    constexpr qint64 kCats = 7300000000000000031, kFirst = 5368324170671202286;
    auto item = [](qint64 file, qint64 customEmojiId) {
        return StickerStore::Item{.fileId = file, .emoji = QStringLiteral("🔥"), .customEmojiId = customEmojiId};
    };
    // One pack for each way to draw a tab: "Cats" has items with custom emoji ids, "Covered" has
    // none but brings a cover file, and "Ünder" has neither and falls back to its letter.
    CustomEmojiPackStore::shared().setPacks({{kCats, "Cats", std::nullopt, {item(61, kFirst), item(62, kFirst + 1)}},
                                             {32, "Covered", TdFileRef{.id = 77}, {item(63, 0)}},
                                             {33, u"Ünder"_qs, std::nullopt, {item(64, 0)}}});
    show({460, 420});
    click(find("composerEmojiToggle"));
    ASSERT_EQ(vm.panel(), "emoji");
    // Counts just the visible items, as a name lookup can also return ones that are loaded but
    // hidden.
    auto shown = [&](const char *name) {
        QList<QQuickItem *> items;
        for (QQuickItem *i : findAll(name)) {
            if (i->isVisible())
                items.append(i);
        }
        return items;
    };
    ASSERT_TRUE(waitUntil([&] { return shown("emojiTabEmoji").size() == 1; }));
    EXPECT_EQ(shown("emojiTabEmoji").first()->property("customEmojiKey").toString(), u"5368324170671202286"_qs);
    EXPECT_EQ(shown("emojiTabEmoji").first()->property("size").toDouble(), 28);
    ASSERT_EQ(shown("emojiTabCover").size(), 1);
    EXPECT_EQ(shown("emojiTabCover").first()->property("fileId").toLongLong(), 77);
    EXPECT_EQ(vm.emojiPanel()->packTabs().at(2).toMap().value("glyph").toString(), u"Ü"_qs);

    // A tab is named by its pack id in decimal, which keeps the large id exact on its way through
    // the panel.
    vm.emojiPanel()->setTab(QString::number(kCats));
    ASSERT_TRUE(waitUntil([&] { return shown("customEmojiCell").size() == 2; }));
    const QList<QQuickItem *> cells = shown("customEmojiCell");
    EXPECT_EQ(cells.at(0)->property("customEmojiKey").toString(), u"5368324170671202286"_qs);
    EXPECT_EQ(cells.at(1)->property("customEmojiKey").toString(), u"5368324170671202287"_qs);
    EXPECT_EQ(cells.at(0)->property("size").toDouble(), 34);
    shotBoth("composer-emoji-panel-set");
    // The fixture resets the sticker store but not this one, so the packs would otherwise show up
    // in later tests.
    CustomEmojiPackStore::shared().reset();
}

TEST_F(ComposerScreenTest, StickerPanelSendsAndCloses)
{
    auto item = [](qint64 id, const char *emoji) {
        return StickerStore::Item{.fileId = id, .width = 512, .height = 512, .emoji = QString::fromUtf8(emoji)};
    };
    QList<StickerStore::Item> recent{item(1, "😺"), item(2, "🐶"), item(3, "🦊"), item(4, "🐼"), item(5, "🐸")};
    // The recent pack holds all five stickers and "Animals" is empty, so the five cells expected
    // below can come from the recent pack alone.
    StickerStore::shared().setPacks({{StickerStore::kRecentPackId, "Recent", recent.first(), recent, true},
                                     {7, "Animals", std::nullopt, {}, false}});
    show({460, 420});
    click(find("composerStickerToggle"));
    ASSERT_EQ(vm.panel(), "sticker");
    ASSERT_TRUE(QTest::qWaitFor([&] { return findAll("stickerCell").size() == 5; }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view->window()));
    const QList<QQuickItem *> cells = findAll("stickerCell");
    ASSERT_EQ(cells.size(), 5);
    // Each cell is the sticker's preview, not a thumbnail.
    const QList<QQuickItem *> previews = findAll("stickerCellPreview");
    ASSERT_EQ(previews.size(), 5);
    EXPECT_EQ(previews.at(1)->property("fileId").toLongLong(), 2);
    // The class name of a QML type carries a generated suffix after an underscore, so just the
    // part before the first one is compared.
    EXPECT_EQ(QString::fromLatin1(previews.at(1)->metaObject()->className()).section(u'_', 0, 0), "StickerPreview");
    shotBoth("composer-sticker-panel");
    click(cells.at(2));
    ASSERT_EQ(target.stickers.size(), 1);
    EXPECT_EQ(target.stickers.first().fileId, 3);
    // Unlike an emoji pick, a sticker goes out at once and closes the panel.
    EXPECT_EQ(vm.panel(), "none");
}

TEST_F(ComposerScreenTest, CustomEmojiDrawsItsImageOnceItsFileIsThere)
{
    constexpr qint64 kId = 5368324170671202286;
    GatedFiles files;
    ImageFileSource::setShared(&files);
    CustomEmojiCenter::shared().reset();
    // Answers each query with the same single sticker, whatever was asked. The coroutine needs no
    // captures, since kId is a compile-time constant, and so holds no reference that could go
    // stale while it is suspended.
    CustomEmojiCenter::shared().setQuery([](QJsonObject) -> QCoro::Task<QJsonObject> {
        co_return td::obj(
            "stickers",
            {{"stickers",
              QJsonArray{td::obj("sticker",
                                 {{"id", td::int64(1)},
                                  {"format", td::obj("stickerFormatWebp")},
                                  {"sticker", td::file(77, 1000, QString(), false)},
                                  {"full_type",
                                   td::obj("stickerFullTypeCustomEmoji",
                                           {{"custom_emoji_id", td::int64(kId)}, {"needs_repainting", false}})}})}}});
    });
    show();
    focusField();
    typeKeys("Top ");
    vm.insertCustomEmoji(QString::number(kId), u"🔥"_qs);
    typeKeys(" pick");
    ComposerTextDocument *binder = nullptr;
    for (QObject *child : find("composerField")->parent()->children()) {
        if (auto *b = qobject_cast<ComposerTextDocument *>(child))
            binder = b;
    }
    ASSERT_NE(binder, nullptr);
    auto *field = find("composerField");
    QRectF cursor;
    // "Top " is four units long, so position 4 lies directly in front of the emoji.
    QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, cursor), Q_ARG(int, 4));
    // The box spans the emoji's width and the height of the line, then moves to scene coordinates
    // as changedShare() expects.
    const QRectF box
        = field->mapRectToScene(QRectF(cursor.x() + 1, cursor.y(), ComposerTextDocument::kEmojiSize, cursor.height()));
    // The fallback stands in while the file is missing.
    ASSERT_TRUE(waitUntil([&] { return CustomEmojiCenter::shared().get(kId).has_value(); }));
    // Must be taken while the gate is closed; after open() both shots could show the real image
    // and the comparison would find no difference.
    const QImage fallback
        = view->shot(QStringLiteral("chat/composer"), QStringLiteral("composer-custom-emoji-fallback"));
    EXPECT_FALSE(binder->hasEmojiImage(kId));
    files.open();
    ASSERT_TRUE(waitUntil([&] { return binder->hasEmojiImage(kId); }));
    const QImage drawn = view->shot(QStringLiteral("chat/composer"), QStringLiteral("composer-custom-emoji-image"));
    // More than a tenth of the pixels in the box must differ, enough to tell a drawn image from
    // small differences in rendering.
    EXPECT_GT(changedShare(fallback, drawn, box, window()->effectiveDevicePixelRatio()), 0.1);
    // The text sent is unchanged by drawing.
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_EQ(target.sent.size(), 1);
    EXPECT_EQ(target.sent.first().text.text, u"Top 🔥 pick"_qs);
    // The shared source points at a local object, so it is cleared before that object goes out of
    // scope. The query and its cached answers are dropped for the tests that follow.
    ImageFileSource::setShared(nullptr);
    CustomEmojiCenter::shared().setQuery({});
    CustomEmojiCenter::shared().reset();
}

TEST_F(ComposerScreenTest, CtrlKLinksTheSelectionThroughTheLinkDialog)
{
    show({460, 360});
    focusField();
    typeKeys("read the docs");
    // Four steps back from the end of the 13 characters select "docs", offsets 9 to 13.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(window(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(window(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_NE(vm.linkEditor(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return find("linkUrlField") && find("linkUrlField")->isVisible(); }));
    // The selection already supplies the words to link, so just the address is asked for.
    EXPECT_FALSE(find("linkTextField")->isVisible());
    // The named field wraps an inner input, and it is this inner item that receives the keys;
    // typing before it has focus would go elsewhere.
    auto *input = find("linkUrlField")->property("input").value<QQuickItem *>();
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(waitUntil([&] { return input->hasActiveFocus(); }));
    typeKeys("javascript:x");
    click(find("linkApply"));
    ASSERT_TRUE(waitUntil([&] { return find("linkError") && find("linkError")->isVisible(); }));
    shotBoth("composer-link-refused");
    // Empties the field through its property. The next keys are typed without focusing it again,
    // so the refused attempt must have left focus in the address field.
    find("linkUrlField")->setProperty("text", QString());
    typeKeys("docs.example.org");
    shotBoth("composer-link-dialog");
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return vm.linkEditor() == nullptr; }));
    // The End and Return below are meant for the message field, so focus has to be back there
    // before they are sent.
    ASSERT_TRUE(waitUntil([&] { return find("composerField")->hasActiveFocus(); }));
    shotBoth("composer-link");
    QTest::keyClick(window(), Qt::Key_End);
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_EQ(target.sent.size(), 1);
    const QJsonArray entities = target.sent.first().text.entities;
    ASSERT_EQ(entities.size(), 1);
    EXPECT_EQ(entities.at(0)[u"offset"].toInt(), 9);
    EXPECT_EQ(entities.at(0)[u"length"].toInt(), 4);
    EXPECT_EQ(entities.at(0)[u"type"][u"@type"].toString(), u"textEntityTypeTextUrl"_qs);
    // The typed address had no scheme; the link that goes out carries the completed one.
    EXPECT_EQ(entities.at(0)[u"type"][u"url"].toString(), u"https://docs.example.org"_qs);
}
