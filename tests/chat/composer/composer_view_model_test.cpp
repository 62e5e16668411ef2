/*
 * Checks the composer's rules directly on its view model, without a scene. A test changes the text
 * through the controller or the mode through the target, calls an action such as send(),
 * handleKey() or schedule(), and reads what the target recorded and what the prompts were asked or
 * told. Information flows the other way too: replies, edits, drafts and keyboards set on the
 * target must show up in the view model. Most results can be read as soon as the call returns, but
 * closing the schedule sheet needs the event loop.
 */
#include "recording_composer_target.h"

#include "chat/composer/composer_banners.h"
#include "chat/composer/composer_view_model.h"
#include "chat/composer/emoji_panel_model.h"
#include "chat/composer/sticker_panel_model.h"
#include "support/fake_clock.h"
#include "support/test_wait.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class FakePrompts : public ComposerPrompts {
public:
    bool answer = true;
    QStringList questions;
    QStringList toasts;
    // The coroutine answers without waiting for anything, so a send that asks first can finish
    // within the call and tests may look at the target directly afterwards. The answer is read
    // when the question is put, so a test sets it before sending.
    QCoro::Task<bool> confirm(QString titleKey, ConfirmDialogOptions options) override
    {
        // Joins the three parts with a bar so that one string shows the title key, the button key
        // and the message, as in "composerSendPaidMessageQuestion|composerSend|" followed by the
        // text.
        questions.append(titleKey + u'|' + options.confirmText + u'|' + options.message);
        co_return answer;
    }
    void toast(const QString &key) override { toasts.append(key); }
};

class ComposerTest : public testing::Test {
protected:
    void SetUp() override
    {
        vm.setPrompts(&prompts);
        vm.setTarget(&target);
    }

    // Replaces the whole text and puts the cursor at its end; nothing is appended, so typing on is
    // written as type("h") and then type("he").
    void type(const QString &text) { vm.controller()->setValue(text, int(text.size()), int(text.size())); }

    // Declared first, so the clock exists before the view model is built and is still there when
    // that is destroyed.
    FakeClock clock;
    RecordingComposerTarget target;
    FakePrompts prompts;
    ComposerViewModel vm;
};

} // namespace

TEST_F(ComposerTest, EnterSendsAndOtherKeysReachTheField)
{
    // A key that is not handled is left for the text field, so this flag decides whether Enter
    // sends or the field gets to act on it.
    struct KeyCase {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool handled;
        int sends;
    };
    const QList<KeyCase> cases = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, true, 1},
        {"numpad Enter", Qt::Key_Enter, Qt::KeypadModifier, true, 1},
        {"Shift+Enter breaks the line", Qt::Key_Return, Qt::ShiftModifier, false, 0},
        {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, false, 0},
        {"a letter", Qt::Key_A, Qt::NoModifier, false, 0},
    };
    for (const KeyCase &tc : cases) {
        SCOPED_TRACE(tc.name);
        // The target keeps its list between cases, so it is emptied to make the count below belong
        // to one key press.
        target.sent.clear();
        type("hello");
        EXPECT_EQ(vm.handleKey(tc.key, int(tc.modifiers)), tc.handled);
        EXPECT_EQ(target.sent.size(), tc.sends);
    }
    // An input method that is composing owns Enter.
    target.sent.clear();
    type("hello");
    // While composing, Enter confirms the input method's candidate; sending here would cut the
    // word off halfway.
    vm.setComposing(true);
    EXPECT_FALSE(vm.handleKey(Qt::Key_Return, Qt::NoModifier));
    EXPECT_TRUE(target.sent.isEmpty());
}

TEST_F(ComposerTest, FormattingShortcutsToggleOverTheSelection)
{
    type("abcdef");
    // The selection covers "bcde" and is kept throughout, so all five formats pile up on the same
    // range.
    vm.controller()->setSelection(1, 4);
    const QList<std::tuple<int, Qt::KeyboardModifiers, QString>> shortcuts = {
        {Qt::Key_B, Qt::ControlModifier, "textEntityTypeBold"},
        {Qt::Key_I, Qt::ControlModifier, "textEntityTypeItalic"},
        {Qt::Key_U, Qt::ControlModifier, "textEntityTypeUnderline"},
        {Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier, "textEntityTypeStrikethrough"},
        {Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier, "textEntityTypeCode"},
    };
    // The name bound here is the format, and it hides the fixture's type() helper inside the loop.
    for (const auto &[key, modifiers, type] : shortcuts) {
        EXPECT_TRUE(vm.handleKey(key, int(modifiers)));
        EXPECT_TRUE(vm.controller()->selectionHasFormat(type)) << type.toStdString();
    }
    EXPECT_TRUE(vm.handleKey(Qt::Key_B, Qt::ControlModifier));
    EXPECT_FALSE(vm.controller()->selectionHasFormat("textEntityTypeBold"));
    vm.send();
    ASSERT_EQ(target.sent.size(), 1);
    // Five formats were put on and the second Ctrl+B took bold off again, which leaves four
    // entities.
    EXPECT_EQ(target.sent.first().text.entities.size(), 4);
}

TEST(ComposerLinkEditor, AddressesAreNormalisedOrRefused)
{
    // A missing scheme is completed with https when the input looks like a host, so
    // "localhost:3000" is read as host and port and not as a scheme. A bare word, a space inside,
    // a control character, an https address without a host and a text of 3004 characters are
    // refused. Accepted addresses keep their letter case and lose just the outer spaces.
    const QList<std::pair<QString, std::optional<QString>>> cases = {
        {"https://example.org/a?b=1", "https://example.org/a?b=1"},
        {"  example.org/path ", "https://example.org/path"},
        {"HTTP://Example.org", "HTTP://Example.org"},
        {"example.org:8080/x", "https://example.org:8080/x"},
        {"localhost:3000", "https://localhost:3000"},
        {"tg://resolve?domain=vesk", "tg://resolve?domain=vesk"},
        {"mailto:ann@example.org", "mailto:ann@example.org"},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"not a link", std::nullopt},
        {"word", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"https://", std::nullopt},
        {"https://exa mple.org", std::nullopt},
        {"https://example.org/\x01", std::nullopt},
        {QString(3000, u'a') + QStringLiteral(".org"), std::nullopt},
    };
    for (const auto &[typed, expected] : cases)
        EXPECT_EQ(ComposerLinkEditor::normalizedUrl(typed), expected) << typed.left(40).toStdString();
}

TEST_F(ComposerTest, CtrlKLinksTheSelectionOrInsertsALinkedText)
{
    type("read the docs");
    // Offsets 9 to 13 are the word "docs".
    vm.controller()->setSelection(9, 13);
    EXPECT_TRUE(vm.handleKey(Qt::Key_K, Qt::ControlModifier));
    ComposerLinkEditor *editor = vm.linkEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->needsText());
    EXPECT_FALSE(editor->canRemove());
    // A refused address keeps the dialog open with its reason and changes nothing.
    QSignalSpy errors(editor, &ComposerLinkEditor::errorChanged);
    // The text argument stays empty because the selection provides the words; just the address is
    // judged.
    EXPECT_FALSE(editor->apply({}, QStringLiteral("javascript:alert(1)")));
    EXPECT_EQ(errors.count(), 1);
    EXPECT_FALSE(editor->error().isEmpty());
    EXPECT_EQ(vm.linkEditor(), editor);
    EXPECT_TRUE(vm.controller()->entities().isEmpty());
    // Created after the refused attempt, so the single request counted below belongs to the apply
    // that succeeded.
    QSignalSpy focus(&vm, &ComposerViewModel::focusRequested);
    EXPECT_TRUE(editor->apply({}, QStringLiteral("docs.example.org")));
    // A successful apply closes the editor, so the earlier pointer must not be used from here on.
    EXPECT_EQ(vm.linkEditor(), nullptr);
    EXPECT_EQ(focus.count(), 1);

    // Opening it again over the link offers its address and its removal.
    vm.controller()->setSelection(10, 12);
    vm.openLinkEditor();
    ASSERT_NE(vm.linkEditor(), nullptr);
    EXPECT_EQ(vm.linkEditor()->initialUrl(), QStringLiteral("https://docs.example.org"));
    EXPECT_TRUE(vm.linkEditor()->canRemove());
    vm.linkEditor()->cancel();
    EXPECT_EQ(vm.linkEditor(), nullptr);

    // With nothing selected the dialog inserts the linked text at the cursor.
    vm.controller()->setSelection(0, 0);
    vm.openLinkEditor();
    ASSERT_TRUE(vm.linkEditor()->needsText());
    // The 7 characters of "Please " go in at offset 0 and push the existing link from 9 to 16,
    // which is what the list at the end checks. The new link covers 0 to 7, its trailing space
    // included.
    EXPECT_TRUE(vm.linkEditor()->apply(QStringLiteral("Please "), QStringLiteral("https://p.example")));
    vm.send();
    ASSERT_EQ(target.sent.size(), 1);
    const FormattedTextPayload &sent = target.sent.first().text;
    EXPECT_EQ(sent.text, QStringLiteral("Please read the docs"));
    QStringList links;
    for (const QJsonValue &e : sent.entities)
        links << QStringLiteral("%1:%2:%3")
                     .arg(e[u"offset"].toInt())
                     .arg(e[u"length"].toInt())
                     .arg(e[u"type"][u"url"].toString());
    EXPECT_EQ(links, QStringList({"0:7:https://p.example", "16:4:https://docs.example.org"}));
}

TEST_F(ComposerTest, TypingActionsAreAtLeastFourSecondsApart)
{
    // The first keystroke is reported at once and starts the four-second span.
    type("h");
    EXPECT_EQ(target.typing, 1);
    clock.advance(std::chrono::milliseconds(3999));
    type("he");
    EXPECT_EQ(target.typing, 1);
    // Brings the time to exactly 4000 ms after the first report. The keystroke at 3999 ms did not
    // restart the span, as it is measured from the last report and not from the last key.
    clock.advance(std::chrono::milliseconds(1));
    // A cursor move in a non-empty field counts too.
    vm.controller()->setSelection(0, 0);
    EXPECT_EQ(target.typing, 2);
    clock.advance(std::chrono::seconds(10));
    // Ten seconds have passed, so the interval alone would allow a report; an emptied field still
    // makes none.
    vm.controller()->clear();
    EXPECT_EQ(target.typing, 2);
    EXPECT_EQ(target.draft()->sendText(), "");
}

TEST_F(ComposerTest, DraftRestoreAndRemoteDraftRules)
{
    // Declared before the view model that points to it, so it is destroyed after it.
    RecordingComposerTarget other;
    other.draft()->replaceText("kept draft");
    ComposerViewModel fresh;
    fresh.setTarget(&other);
    EXPECT_EQ(fresh.controller()->text(), "kept draft");
    EXPECT_TRUE(fresh.hasText());
    // Showing the draft stores nothing.
    EXPECT_FALSE(other.draft()->savePending());

    // A draft that loads after the field took focus, before the user typed, is shown.
    vm.setFieldFocused(true);
    target.draft()->replaceText("saved earlier");
    EXPECT_EQ(vm.controller()->text(), "saved earlier");

    // A draft from another device while the user types is not pulled in.
    type("mine");
    // From here on the field has focus and holds typed text, so a foreign draft is ignored. The
    // exception below is a draft that begins with exactly what was typed, such as "mine" followed
    // by a mention.
    target.draft()->replaceText("from elsewhere");
    EXPECT_EQ(vm.controller()->text(), "mine");
    // An insertion after what the user typed (a mention) is shown at once.
    target.draft()->replaceText("mine @Ann Lee ");
    EXPECT_EQ(vm.controller()->text(), "mine @Ann Lee ");
    // Typing after the inserted mention makes the text the user's own again, so the next foreign
    // draft is ignored as well.
    type("mine @Ann Lee hi");
    target.draft()->replaceText("from elsewhere");
    EXPECT_EQ(vm.controller()->text(), "mine @Ann Lee hi");
    // Without focus nobody is typing, so the draft may replace the text even though it was typed
    // by hand.
    vm.setFieldFocused(false);
    target.draft()->replaceText("later");
    EXPECT_EQ(vm.controller()->text(), "later");
}

TEST_F(ComposerTest, BlankTextShowsNoSendAndSendsNothing)
{
    type("   ");
    // Three spaces count as no text, so the state behind the send button and send() itself agree.
    EXPECT_FALSE(vm.hasText());
    vm.send();
    EXPECT_TRUE(target.sent.isEmpty());
    type(" hi ");
    EXPECT_TRUE(vm.hasText());
    vm.send();
    ASSERT_EQ(target.sent.size(), 1);
    // Spaces are ignored when judging whether there is something to send, but the text goes out
    // with them in place.
    EXPECT_EQ(target.sent.first().text.text, " hi ");
    EXPECT_EQ(vm.controller()->text(), "");
    // The stored draft is emptied along with the field; otherwise the sent text would return the
    // next time the chat is opened.
    EXPECT_EQ(target.draft()->sendText(), "");
}

// A chat the user may not write to: Enter and the schedule button send nothing, keep the
// text and say why; an edit of an own message still goes.
TEST_F(ComposerTest, AChatWithoutWriteRightsRefusesSendsAndSaysWhy)
{
    target.setCanSendMessages(false);
    type("hello");
    // The key counts as handled although nothing is sent, so the field does not get it and no line
    // break slips into the text that is kept.
    EXPECT_TRUE(vm.handleKey(Qt::Key_Return, Qt::NoModifier));
    vm.schedule();
    EXPECT_TRUE(target.sent.isEmpty());
    EXPECT_EQ(vm.scheduleSheet(), nullptr);
    EXPECT_EQ(vm.controller()->text(), "hello");
    // One toast for the Enter key and one for the schedule button.
    EXPECT_EQ(prompts.toasts, QStringList({"chatCannotSendMessages", "chatCannotSendMessages"}));

    target.setEdit(textMessage(7, "old"));
    type("new");
    // Write permission is still off here, so this shows that an edit is not held to it.
    vm.send();
    EXPECT_EQ(target.edits.size(), 1);

    target.setEdit(nullptr);
    target.setCanSendMessages(true);
    type("hello");
    vm.send();
    EXPECT_EQ(target.sent.size(), 1);
}

TEST_F(ComposerTest, PaidMessagesAskFirstEditsDoNot)
{
    target.setPaidMessageStarCount(25);
    EXPECT_EQ(vm.paidStarCount(), 25);
    prompts.answer = false;
    type("pay?");
    vm.send();
    EXPECT_TRUE(target.sent.isEmpty());
    // A declined question leaves the text in place, which is why the second send below needs no
    // typing.
    EXPECT_EQ(vm.controller()->text(), "pay?");
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(prompts.questions.first().startsWith("composerSendPaidMessageQuestion|composerSend|"));
    // The question has to name the price.
    EXPECT_TRUE(prompts.questions.first().contains("25"));

    prompts.answer = true;
    vm.send();
    EXPECT_EQ(target.sent.size(), 1);

    target.setEdit(textMessage(7, "old"));
    type("new");
    vm.send();
    // The two questions come from the two sends before the edit; the edit added none.
    EXPECT_EQ(prompts.questions.size(), 2);
    ASSERT_EQ(target.edits.size(), 1);
}

TEST_F(ComposerTest, EditModeRules)
{
    bool focus = false;
    QObject::connect(&vm, &ComposerViewModel::focusRequested, [&] { focus = true; });
    target.setEdit(textMessage(7, "same text", true, {.contentType = QStringLiteral("messageText")}));
    EXPECT_EQ(vm.mode(), "edit");
    EXPECT_EQ(vm.controller()->text(), "same text");
    // The cursor stands after the 9 characters of the old text, ready for typing on.
    EXPECT_EQ(vm.controller()->selectionStart(), 9);
    EXPECT_TRUE(focus);

    // Unchanged and unformatted: leaves edit mode without a request.
    vm.send();
    EXPECT_TRUE(target.edits.isEmpty());
    EXPECT_EQ(vm.mode(), "plain");
    EXPECT_EQ(vm.controller()->text(), "");

    // The same text with a bold range is an edit.
    target.setEdit(textMessage(8, "same text", true, {.contentType = QStringLiteral("messageText")}));
    // Covers the word "same"; the text itself stays as it was, so formatting alone must be enough
    // to count as a change.
    vm.controller()->setSelection(0, 4);
    vm.controller()->toggleFormat("textEntityTypeBold");
    vm.send();
    ASSERT_EQ(target.edits.size(), 1);
    EXPECT_EQ(target.edits.first().messageId, 8);
    EXPECT_EQ(target.edits.first().text.entities.size(), 1);

    // A blank field sends nothing; edit mode and the text stay.
    target.setEdit(textMessage(9, "words", true, {.contentType = QStringLiteral("messageText")}));
    type(" ");
    vm.send();
    EXPECT_EQ(vm.mode(), "edit");
    EXPECT_EQ(vm.controller()->text(), " ");
    // The one edit is still that of message 8, so the blank attempt added nothing.
    EXPECT_EQ(target.edits.size(), 1);

    // Closing the banner puts the kept draft back.
    vm.closeBanner();
    EXPECT_EQ(vm.mode(), "plain");
}

TEST_F(ComposerTest, SchedulingPicksAFutureTime)
{
    QDateTime now(QDate(2026, 3, 1), QTime(10, 2, 30));
    // The function reads the local variable by reference, so the test can move time on later
    // simply by assigning to it.
    vm.setNowFunction([&] { return now; });
    type("later please");
    vm.schedule();
    ScheduleSheetState *sheet = vm.scheduleSheet();
    ASSERT_NE(sheet, nullptr);
    // Five minutes ahead with the seconds dropped: 10:02:30 becomes 10:07:30 and then 10:07:00.
    EXPECT_EQ(sheet->initial(), QDateTime(QDate(2026, 3, 1), QTime(10, 7, 0)));
    // One minute ahead with the seconds kept: 10:02:30 becomes 10:03:30.
    EXPECT_EQ(sheet->earliest(), QDateTime(QDate(2026, 3, 1), QTime(10, 3, 30)));
    // 9:00 has already passed, so the choice is raised to the earliest allowed time, 10:03:30.
    sheet->setChosen(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    EXPECT_EQ(sheet->chosen(), sheet->earliest());
    sheet->setChosen(QDateTime(QDate(2026, 3, 2), QTime(8, 15)));
    sheet->answer(true);
    // The answer is processed through the event loop, and the sheet disappearing marks the end of
    // it; the target is read after that.
    ASSERT_TRUE(waitUntil([&] { return vm.scheduleSheet() == nullptr; }));
    ASSERT_EQ(target.sent.size(), 1);
    EXPECT_EQ(target.sent.first().sendDate, QDateTime(QDate(2026, 3, 2), QTime(8, 15)).toSecsSinceEpoch());
    EXPECT_EQ(prompts.toasts, QStringList{"composerScheduleSet"});
    EXPECT_EQ(vm.scheduleSheet(), nullptr);

    // A time that passed while the sheet was open: toast, the text stays.
    type("again");
    vm.schedule();
    // Moves the clock past the proposed time of March 1 while the sheet is open, so the time has
    // to be checked again when the answer arrives.
    now = now.addDays(10);
    vm.scheduleSheet()->answer(true);
    ASSERT_TRUE(waitUntil([&] { return vm.scheduleSheet() == nullptr; }));
    EXPECT_EQ(target.sent.size(), 1);
    EXPECT_EQ(prompts.toasts.last(), "composerSchedulePickTime");
    EXPECT_EQ(vm.controller()->text(), "again");

    // Cancelled: nothing; in edit mode there is no scheduling.
    vm.schedule();
    vm.scheduleSheet()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return vm.scheduleSheet() == nullptr; }));
    // Still the one message from the first round: neither the expired time nor the dismissal sent
    // anything.
    EXPECT_EQ(target.sent.size(), 1);
    target.setEdit(textMessage(3, "x"));
    vm.schedule();
    EXPECT_EQ(vm.scheduleSheet(), nullptr);
}

TEST(ComposerBanners, ReplyPreviewRules)
{
    struct PreviewCase {
        const char *name;
        ChatMessageFields fields;
        QString text;
        QString preview;
    };
    // A document shows its label and file name even when it has a caption, while a photo gives way
    // to its caption and shows a label just without one. Dice take their own emoji, not the empty
    // text.
    const QList<PreviewCase> cases = {
        {"file", {.document = MessageDocument{.fileName = QStringLiteral("a.pdf")}}, "caption", "[File]a.pdf"},
        {"voice", {.voice = MessageVoice{}}, "", "[Voice]"},
        {"location", {.location = MessageLocation{}}, "", "[Location]"},
        {"dice", {.contentType = QStringLiteral("messageDice"), .diceEmoji = QStringLiteral("🎯")}, "", "🎯"},
        {"animated emoji", {.isAnimatedEmoji = true}, "🔥", "🔥"},
        {"sticker", {.animatedSticker = TdFileRef{.id = 3}}, "", "[Animated emoji]"},
        {"photo without caption", {.image = TdFileRef{.id = 4}}, "", "[Image]"},
        {"photo with caption", {.image = TdFileRef{.id = 4}}, "look", "look"},
        {"text", {}, "plain words", "plain words"},
    };
    for (const PreviewCase &tc : cases) {
        SCOPED_TRACE(tc.name);
        // The message is a temporary that lives until the end of this statement, long enough for
        // the preview to be built from it.
        EXPECT_EQ(ComposerBanners::replyPreview(*textMessage(1, tc.text, false, tc.fields)), tc.preview);
    }
}

TEST_F(ComposerTest, ReplyAndEditBannerLines)
{
    target.setTitle("News");
    target.setReply(textMessage(1, "mine", true));
    EXPECT_EQ(vm.mode(), "reply");
    EXPECT_EQ(vm.bannerText(), "Me: mine");
    // The banner must follow a change of name without the reply being set again.
    target.setSelfName("Ann");
    EXPECT_EQ(vm.bannerText(), "Ann: mine");
    // An incoming message without a sender name, like a channel post, is shown under the chat's
    // title.
    target.setReply(textMessage(2, "post", false));
    EXPECT_EQ(vm.bannerText(), "News: post");
    target.setReply(textMessage(3, "hi", false, {.senderName = QStringLiteral("Bob")}));
    EXPECT_EQ(vm.bannerText(), "Bob: hi");
    vm.closeBanner();
    EXPECT_EQ(vm.mode(), "plain");

    // A photo without a caption carries a bracketed label as its text. That label is not something
    // the user wrote, so the banner repeats its own heading in its place.
    target.setEdit(textMessage(4, "[Photo]", true, {.contentType = QStringLiteral("messagePhoto")}));
    EXPECT_EQ(vm.bannerText(), "Edit Message: Edit Message");
    target.setEdit(textMessage(5, " fixed ", true, {.contentType = QStringLiteral("messageText")}));
    EXPECT_EQ(vm.bannerText(), "Edit Message: fixed");
}

TEST_F(ComposerTest, ReplyKeyboardButtons)
{
    auto button = [](const char *text, const char *type = "keyboardButtonTypeText", std::optional<QString> url = {}) {
        MessageButton b;
        b.text = QString::fromUtf8(text);
        b.type = QString::fromLatin1(type);
        b.url = url;
        b.isKeyboardButton = true;
        return b;
    };
    // Buttons are addressed by line and position, both from 0. The final flag makes it a one-time
    // keyboard, which matters at the end of the test.
    ReplyKeyboardMarkup markup{
        {{button("One")},
         {button("A"), button("Site", "keyboardButtonTypeText", "https://example.org"),
          button("Loc", "keyboardButtonTypeRequestLocation")},
         {button("App", "keyboardButtonTypeWebApp", "https://app.example"), button("Empty", "")}},
        true};
    target.setReplyKeyboard(markup);
    const QVariantList rows = vm.replyKeyboardRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).toStringList(), QStringList{"One"});
    EXPECT_EQ(rows.at(1).toStringList().size(), 3);
    EXPECT_EQ(rows.at(2).toStringList().size(), 2);

    // This button has the plain text type but also an address, and the address wins: a link is
    // opened and no text is sent.
    vm.pressKeyboardButton(1, 1);
    EXPECT_EQ(target.links, QStringList{"https://example.org"});
    vm.pressKeyboardButton(1, 2);
    EXPECT_EQ(prompts.toasts, QStringList{"chatButtonUnsupported"});
    vm.pressKeyboardButton(2, 0); // no peer user
    EXPECT_EQ(prompts.toasts.last(), "miniAppOpenFailed");
    vm.pressKeyboardButton(9, 0); // out of range: nothing
    // An empty type is treated like a text button, so its label is sent. It is the first press
    // here to do so, which is why the list below holds one entry.
    vm.pressKeyboardButton(2, 1);
    EXPECT_EQ(target.keyboardTexts, QStringList{"Empty"});
    // A one-time keyboard goes after its text button.
    EXPECT_TRUE(vm.replyKeyboardRows().isEmpty());
}

TEST_F(ComposerTest, SendAsChoice)
{
    // With a single identity there is nothing to choose, so the chip stays hidden and the picker
    // refuses to open.
    target.setSendAsOptions({senderOption(1, "Ann")}, senderOption(1, "Ann"));
    EXPECT_FALSE(vm.showSenderChip());
    vm.openSenderPicker();
    EXPECT_FALSE(vm.senderPickerOpen());

    target.setSendAsOptions({senderOption(1, "Ann"), senderOption(2, "Channel"), senderOption(3, "Gold", true)},
                            senderOption(1, "Ann"));
    EXPECT_TRUE(vm.showSenderChip());
    const QVariantList rows = vm.senderOptions();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows.at(0).toMap().value("selected").toBool());
    EXPECT_TRUE(rows.at(2).toMap().value("premium").toBool());

    vm.openSenderPicker();
    EXPECT_TRUE(vm.senderPickerOpen());
    // Senders are chosen by their position in the list, so 1 is "Channel", not the option with id
    // 1.
    vm.chooseSender(1);
    EXPECT_FALSE(vm.senderPickerOpen());
    EXPECT_EQ(vm.senderName(), "Channel");
    type("as channel");
    vm.send();
    ASSERT_EQ(target.sent.size(), 1);
    EXPECT_EQ(target.sent.first().sender, "Channel");

    // Refusals put the previous identity back; only a premium one is explained.
    target.refuseSender = true;
    // "Ann" is not a premium option, so the refusal is silent and just the name shows that nothing
    // changed.
    vm.chooseSender(0);
    EXPECT_EQ(vm.senderName(), "Channel");
    EXPECT_TRUE(prompts.toasts.isEmpty());
    // "Gold" is the premium option, and its refusal is explained with a toast.
    vm.chooseSender(2);
    EXPECT_EQ(prompts.toasts, QStringList{"premiumFeatureServerDenied"});
}

// A reply and a pick in the emoji panel give the keys to the field; the pick's focus
// leaves the panel open, the user's own focus of the field closes it.
TEST_F(ComposerTest, ReplyAndEmojiPicksGiveTheFieldTheKeys)
{
    QSignalSpy focus(&vm, &ComposerViewModel::focusRequested);
    target.setReply(textMessage(5, "question", false));
    EXPECT_EQ(focus.size(), 1);
    target.setReply(nullptr);
    // Removing a reply must not pull the keys to the field, so the count stays at 1.
    EXPECT_EQ(focus.size(), 1);

    vm.togglePanel("emoji");
    vm.insertEmoji(u"😀"_qs);
    vm.focusFieldKeepingPanel();
    EXPECT_EQ(focus.size(), 2);
    // Plays the part of the view reporting the focus that was just asked for; this one arrival
    // leaves the panel open.
    vm.setFieldFocused(true);
    EXPECT_EQ(vm.panel(), "emoji");
    vm.focusFieldKeepingPanel();
    EXPECT_EQ(focus.size(), 2) << "the field has the keys already";
    // Focus leaves and comes back without a request, as when the user clicks the field. The call
    // made while the field was already focused must not count as permission for this one.
    vm.setFieldFocused(false);
    vm.setFieldFocused(true);
    EXPECT_EQ(vm.panel(), "none");
}

TEST_F(ComposerTest, PanelsInsertEmojiAndCloseOnFocus)
{
    // Watches the model for as long as the test runs and aborts on inconsistent rows or signals,
    // so the tab change below is checked as well.
    QAbstractItemModelTester tester(vm.emojiPanel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    type("ab");
    vm.controller()->setSelection(1, 1);
    vm.togglePanel("emoji");
    EXPECT_EQ(vm.panel(), "emoji");
    vm.insertEmoji(u"😀"_qs);
    EXPECT_EQ(vm.controller()->text(), u"a😀b"_qs);
    // The cursor moves from 1 to 3 because the emoji takes two UTF-16 units. The next insertion
    // therefore lands between it and the "b".
    EXPECT_EQ(vm.controller()->selectionStart(), 3);
    EXPECT_EQ(vm.panel(), "emoji");
    vm.insertCustomEmoji("12345", u"🔥"_qs);
    EXPECT_EQ(vm.controller()->toFormatted().text, u"a😀🔥b"_qs);

    // The catalogue: a title row per category, then rows of at most 8.
    EmojiPanelModel *panel = vm.emojiPanel();
    EXPECT_EQ(panel->data(panel->index(0), EmojiPanelModel::KindRole).toString(), "title");
    EXPECT_EQ(panel->data(panel->index(0), EmojiPanelModel::TitleRole).toString(), "Smileys & Emotion");
    EXPECT_EQ(panel->data(panel->index(1), EmojiPanelModel::EmojisRole).toStringList().size(), 8);
    // A tab of a set that is not there shows the catalogue.
    const int rows = panel->rowCount();
    panel->setTab("987");
    EXPECT_EQ(panel->rowCount(), rows);

    // No request came before this focus, so it counts as the user's own and closes the panel.
    vm.setFieldFocused(true);
    EXPECT_EQ(vm.panel(), "none");
}
