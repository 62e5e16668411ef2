#include "recording_composer_target.h"

#include "chat/composer/composer_text_document.h"
#include "chat/composer/composer_view_model.h"
#include "chat/composer/emoji_panel_model.h"
#include "chat/stickers/sticker_store.h"
#include "platform/preferences.h"
#include "support/test_wait.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The composer bar over a recording conversation side, offscreen.
class ComposerScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        display = std::make_unique<DisplaySettings>(prefs);
        vm.setTarget(&target);
        StickerStore::shared().reset();
    }
    void TearDown() override
    {
        view.reset();
        StickerStore::shared().reset();
    }

    QQuickItem *show(QSize size = {460, 160})
    {
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        auto *component = new QQmlComponent(view->engine(), view.get());
        component->setData(R"(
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
})", QUrl(QStringLiteral("qrc:/test/ComposerPage.qml")));
        if (!component->isReady()) {
            ADD_FAILURE() << component->errorString().toStdString();
            return nullptr;
        }
        QObject *object = component->createWithInitialProperties({{"vm", QVariant::fromValue(&vm)}});
        auto *item = qobject_cast<QQuickItem *>(object);
        if (!item) {
            ADD_FAILURE() << component->errorString().toStdString();
            return nullptr;
        }
        view->setContent(QUrl(), component, item);
        view->resize(size);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return item;
    }

    template <typename T = QQuickItem>
    T *find(const char *name) const
    {
        return qobject_cast<T *>(findIn(view->contentItem(), QString::fromLatin1(name)));
    }
    static QQuickItem *findIn(QQuickItem *item, const QString &name)
    {
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findIn(child, name))
                return found;
        }
        return nullptr;
    }
    QList<QQuickItem *> findAll(const char *name) const
    {
        QList<QQuickItem *> out;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->objectName() == QLatin1String(name) && item->isVisible())
                out.append(item);
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(view->contentItem());
        return out;
    }

    QTextDocument *document() const
    {
        auto *field = find("composerField");
        return field ? field->property("textDocument").value<QQuickTextDocument *>()->textDocument() : nullptr;
    }

    void click(QQuickItem *item)
    {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(view.get(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    void typeKeys(const char *text)
    {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(view.get(), *c);
    }

    void focusField()
    {
        auto *field = find("composerField");
        ASSERT_NE(field, nullptr);
        field->forceActiveFocus();
        ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    }

    void shotBoth(const QString &name)
    {
        for (const auto mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
            theme->setMode(mode);
            QTest::qWait(50);
            const QImage image = view->grabWindow();
            const QString dir = qEnvironmentVariable("VESK_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/chat/composer");
            QDir().mkpath(dir);
            const QString file = dir + u'/' + name + (mode == AppearanceMode::Light ? u"-light.png"_qs : u"-dark.png"_qs);
            EXPECT_TRUE(image.save(file)) << file.toStdString();
        }
        theme->setMode(AppearanceMode::Light);
    }

    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
    RecordingComposerTarget target;
    ComposerViewModel vm;
    std::unique_ptr<QQuickView> view;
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
        QTest::keyClick(view.get(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(view.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(vm.controller()->selectionHasFormat("textEntityTypeBold"));
    QTest::keyClick(view.get(), Qt::Key_End);
    typeKeys(" and ");
    vm.insertCustomEmoji("5368324170671202286", u"🔥"_qs);
    typeKeys(" italic");
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(view.get(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(view.get(), Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_End);

    // The document holds one object character where the controller holds the placeholder.
    ComposerTextDocument *binder = nullptr;
    for (QObject *child : find("composerField")->parent()->children()) {
        if (auto *b = qobject_cast<ComposerTextDocument *>(child))
            binder = b;
    }
    ASSERT_NE(binder, nullptr);
    EXPECT_EQ(binder->documentText(), vm.controller()->text());
    EXPECT_TRUE(document()->toRawText().contains(QChar::ObjectReplacementCharacter));
    EXPECT_TRUE(vm.hasText());
    shotBoth("composer-formatted");

    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_EQ(target.sent.size(), 1);
    const FormattedTextPayload &sent = target.sent.first().text;
    EXPECT_EQ(sent.text, u"Hello bold and 🔥 italic"_qs);
    QStringList kinds;
    for (const QJsonValue &e : sent.entities)
        kinds << QStringLiteral("%1:%2:%3").arg(e[u"type"][u"@type"].toString()).arg(e[u"offset"].toInt()).arg(e[u"length"].toInt());
    EXPECT_EQ(kinds, QStringList({"textEntityTypeCustomEmoji:15:2", "textEntityTypeBold:6:4", "textEntityTypeItalic:18:6"}));
    EXPECT_EQ(vm.controller()->text(), "");
    EXPECT_EQ(document()->toRawText(), "");
}

TEST_F(ComposerScreenTest, ShiftEnterBreaksTheLineAndUndoKeepsRangesInTheText)
{
    show();
    focusField();
    typeKeys("abc");
    QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_B, Qt::ControlModifier);
    ASSERT_EQ(vm.controller()->validEntities().size(), 1);
    QTest::keyClick(view.get(), Qt::Key_End);
    QTest::keyClick(view.get(), Qt::Key_Return, Qt::ShiftModifier);
    typeKeys("d");
    EXPECT_EQ(vm.controller()->text(), "abc\nd");
    EXPECT_TRUE(target.sent.isEmpty());
    // Undo and redo change the text only; ranges follow the text and never leave it.
    auto rangesInside = [&] {
        for (const ComposerTextEntity &e : vm.controller()->entities()) {
            if (e.start < 0 || e.start + e.length > vm.controller()->text().size())
                return false;
        }
        return true;
    };
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(QStringLiteral("abc\nd").startsWith(vm.controller()->text()));
    EXPECT_NE(vm.controller()->text(), "abc\nd");
    EXPECT_TRUE(rangesInside());
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(vm.controller()->text(), "abc\nd");
    EXPECT_TRUE(rangesInside());
    EXPECT_EQ(vm.controller()->toFormatted().text, "abc\nd");
}

TEST_F(ComposerScreenTest, PasteInsertsPlainTextAndPreeditIsNotSent)
{
    show();
    focusField();
    auto *mime = new QMimeData;
    mime->setHtml(QStringLiteral("<b>rich</b> <i>paste</i>"));
    mime->setText(QStringLiteral("rich paste"));
    QGuiApplication::clipboard()->setMimeData(mime);
    QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(vm.controller()->text(), "rich paste");
    EXPECT_TRUE(vm.controller()->entities().isEmpty());

    QInputMethodEvent composing(QStringLiteral("にほ"), {});
    QCoreApplication::sendEvent(find("composerField"), &composing);
    EXPECT_TRUE(vm.composing());
    EXPECT_EQ(vm.controller()->text(), "rich paste");
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("日本"));
    QCoreApplication::sendEvent(find("composerField"), &commit);
    EXPECT_FALSE(vm.composing());
    EXPECT_EQ(vm.controller()->text(), u"rich paste日本"_qs);
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_EQ(target.sent.size(), 1);
    EXPECT_EQ(target.sent.first().text.text, u"rich paste日本"_qs);
}

TEST_F(ComposerScreenTest, ReplyAndEditBanners)
{
    target.setReply(textMessage(1, "Could you send the file?", false, {.senderName = QStringLiteral("Bob")}));
    show({460, 140});
    auto *banner = find("composerBannerText");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->property("text").toString(), "Bob:Could you send the file?");
    shotBoth("composer-reply-banner");

    target.setEdit(textMessage(2, "Fixed the typo", true, {.contentType = QStringLiteral("messageText")}));
    EXPECT_EQ(banner->property("text").toString(), "Edit Message: Fixed the typo");
    EXPECT_EQ(find("composerField")->property("text").toString(), "Fixed the typo");
    // In edit mode there is no schedule button.
    EXPECT_FALSE(find("composerScheduleButton")->isVisible());
    shotBoth("composer-edit-banner");
    click(find("composerBannerClose"));
    EXPECT_EQ(vm.mode(), "plain");
}

TEST_F(ComposerScreenTest, ReplyKeyboardSendsButtonTexts)
{
    auto b = [](const char *text) { return MessageButton{.text = QString::fromUtf8(text), .type = QStringLiteral("keyboardButtonTypeText")}; };
    target.setReplyKeyboard(ReplyKeyboardMarkup{{{b("Yes")}, {b("No"), b("Maybe"), b("Later")}, {b("Help"), b("Stop")}}, false});
    show({460, 260});
    const QList<QQuickItem *> cells = findAll("replyKeyboardCell");
    ASSERT_EQ(cells.size(), 6);
    // Equal widths within a line.
    EXPECT_NEAR(cells.at(1)->width(), cells.at(3)->width(), 0.5);
    EXPECT_GT(cells.at(0)->width(), cells.at(1)->width());
    shotBoth("composer-reply-keyboard");
    click(cells.at(2));
    EXPECT_EQ(target.keyboardTexts, QStringList{"Maybe"});
}

TEST_F(ComposerScreenTest, EmojiPanelInsertsAtTheCursor)
{
    show({460, 420});
    vm.controller()->setValue("ab", 1, 1);
    click(find("composerEmojiToggle"));
    ASSERT_EQ(vm.panel(), "emoji");
    QTest::qWait(20);
    const QList<QQuickItem *> cells = findAll("emojiCell");
    ASSERT_FALSE(cells.isEmpty());
    shotBoth("composer-emoji-panel");
    click(cells.first());
    EXPECT_EQ(vm.controller()->text(), u"a😀b"_qs);
    EXPECT_EQ(vm.panel(), "emoji");
}

TEST_F(ComposerScreenTest, StickerPanelSendsAndCloses)
{
    auto item = [](qint64 id, const char *emoji) {
        return StickerStore::Item{.fileId = id, .width = 512, .height = 512, .emoji = QString::fromUtf8(emoji)};
    };
    QList<StickerStore::Item> recent{item(1, "😺"), item(2, "🐶"), item(3, "🦊"), item(4, "🐼"), item(5, "🐸")};
    StickerStore::shared().setPacks({{StickerStore::kRecentPackId, "Recent", recent.first(), recent, true},
                                     {7, "Animals", std::nullopt, {}, false}});
    show({460, 420});
    click(find("composerStickerToggle"));
    ASSERT_EQ(vm.panel(), "sticker");
    QTest::qWait(20);
    const QList<QQuickItem *> cells = findAll("stickerCell");
    ASSERT_EQ(cells.size(), 5);
    shotBoth("composer-sticker-panel");
    click(cells.at(2));
    ASSERT_EQ(target.stickers.size(), 1);
    EXPECT_EQ(target.stickers.first().fileId, 3);
    EXPECT_EQ(vm.panel(), "none");
}
