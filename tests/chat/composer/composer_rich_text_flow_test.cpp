#include "panel_composer_target.h"

#include "chat/composer/composer_view_model.h"
#include "chat/composer/rich_text_composer_model.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

class RichTextFlowTest : public testing::Test {
protected:
    void SetUp() override
    {
        vm.setPrompts(&prompts);
        vm.setTarget(&target);
    }
    RichTextComposerModel *open()
    {
        vm.openRichTextComposer();
        return vm.richTextComposer();
    }

    AnsweringPrompts prompts;
    PanelComposerTarget target;
    ComposerViewModel vm;
};

} // namespace

TEST_F(RichTextFlowTest, SendsTheResultAndClearsTheField)
{
    vm.controller()->setTextWithCursorAtEnd(QStringLiteral("draft "));
    vm.controller()->insertCustomEmoji(55, QStringLiteral("😺"));
    RichTextComposerModel *sheet = open();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("Rich text message"));
    EXPECT_EQ(sheet->submitText(), QStringLiteral("Send"));
    EXPECT_FALSE(sheet->allowMedia());
    // Custom emoji come in as their emoji, never as private-use codes.
    EXPECT_EQ(sheet->controller()->text(), QStringLiteral("draft 😺"));
    sheet->controller()->formatRange(0, 5);
    sheet->submit();
    EXPECT_EQ(vm.richTextComposer(), nullptr);
    ASSERT_EQ(target.sent.size(), 1);
    EXPECT_EQ(target.sent.first().text.text, QStringLiteral("draft 😺"));
    EXPECT_EQ(target.sent.first().text.entities.size(), 1);
    EXPECT_TRUE(vm.controller()->text().isEmpty());
}

TEST_F(RichTextFlowTest, BlankResultsOnlyClearACaption)
{
    struct Case {
        const char *name;
        ChatMessagePtr edit;
        bool edited;
    };
    const QList<Case> cases{
        {"new message", nullptr, false},
        {"text message", textMessage(5, "text", true, {.contentType = QStringLiteral("messageText")}), false},
        {"photo caption", textMessage(6, "caption", true, {.contentType = QStringLiteral("messagePhoto")}), true},
    };
    for (const Case &c : cases) {
        target.edits.clear();
        target.setEdit(c.edit);
        RichTextComposerModel *sheet = open();
        ASSERT_NE(sheet, nullptr) << c.name;
        if (c.edit)
            EXPECT_EQ(sheet->title(), QStringLiteral("Edit Message")) << c.name;
        sheet->controller()->setText(QStringLiteral("   "));
        sheet->submit();
        EXPECT_TRUE(target.sent.isEmpty()) << c.name;
        EXPECT_EQ(target.edits.size(), c.edited ? 1 : 0) << c.name;
        if (c.edited)
            EXPECT_EQ(target.edits.first().messageId, 6);
        target.setEdit(nullptr);
    }
}

TEST_F(RichTextFlowTest, PaidMessagesAskFirstAndCancelSendsNothing)
{
    target.setPaidMessageStarCount(5);
    prompts.answer = false;
    RichTextComposerModel *sheet = open();
    sheet->controller()->setText(QStringLiteral("hi"));
    sheet->submit();
    EXPECT_EQ(prompts.questions, QStringList{"composerSendPaidMessageQuestion"});
    EXPECT_TRUE(target.sent.isEmpty());

    prompts.answer = true;
    sheet = open();
    sheet->controller()->setText(QStringLiteral("hi"));
    sheet->submit();
    EXPECT_EQ(target.sent.size(), 1);

    sheet = open();
    sheet->controller()->setText(QStringLiteral("never"));
    sheet->cancel();
    EXPECT_EQ(target.sent.size(), 1);
    EXPECT_EQ(vm.richTextComposer(), nullptr);
}

TEST_F(RichTextFlowTest, LocationPickerSendsThroughTheTarget)
{
    vm.openLocationPicker(39.9087, 116.3974);
    LocationPickerModel *picker = vm.locationPicker();
    ASSERT_NE(picker, nullptr);
    picker->send();
    EXPECT_EQ(vm.locationPicker(), nullptr);
    ASSERT_EQ(target.locations.size(), 1);
    EXPECT_DOUBLE_EQ(target.locations.first().second, 116.3974);
}
