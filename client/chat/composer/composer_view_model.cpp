/*
 * Runs the message composer for one target at a time: it ties the text controller to the target's
 * draft and turns keys, panels, keyboard buttons and sender choices into calls on the target.
 * Typed text flows through onTextChanged() into the draft; draft changes flow back through
 * syncFromDraft(), where focus, m_composing, m_typedSinceSync and m_lastEditId decide whether they
 * replace the field. Sending and scheduling are coroutines that can pause for a question or a
 * sheet, so they test this object and the target again when they resume. Nothing can be sent
 * before setTarget().
 */
#include "composer_view_model.h"

#include "composer_banners.h"
#include "emoji_panel_model.h"
#include "l10n/app_strings.h"
#include "local_image_provider.h"
#include "platform/clock.h"
#include "sticker_panel_model.h"

#include <QCoro/QCoroSignal>
#include <QQmlEngine>
#include <QTime>
#include <algorithm>

namespace {
const QString kNone = QStringLiteral("none");
}

ComposerViewModel::ComposerViewModel(QObject *parent)
    : QObject(parent),
      m_controller(new EmojiTextEditingController(this)),
      m_now([] { return QDateTime::currentDateTime(); }),
      m_emojiPanel(new EmojiPanelModel(this)),
      m_stickerPanel(new StickerPanelModel(this)),
      m_attachments(new ComposerAttachments(this)),
      m_voicePanel(new VoiceRecorderPanel(this))
{
    connect(m_controller, &EmojiTextEditingController::changed, this, &ComposerViewModel::onTextChanged);
    connectPanels();
}

ComposerViewModel::~ComposerViewModel() = default;

// m_prompts wins when it is set; otherwise questions and toasts go through m_itemPrompts, which
// setContext() ties to a QML item.
ComposerPrompts &ComposerViewModel::prompts() { return m_prompts ? *m_prompts : m_itemPrompts; }

void ComposerViewModel::setTarget(ComposerTarget *target)
{
    if (m_target == target)
        return;
    // The old target and draft are cut off first, so a late signal from them cannot change the
    // field of the new one.
    if (m_target)
        disconnect(m_target, nullptr, this, nullptr);
    if (m_draft)
        disconnect(m_draft, nullptr, this, nullptr);
    m_target = target;
    m_draft = target ? target->draft() : nullptr;
    m_voicePanel->setTarget(target);
    m_lastEditId.reset();
    // With no last time, the first text typed for the new target reports typing at once.
    m_lastTypingAtMs.reset();
    if (m_target) {
        // The draft arrives as plain text before anything listens, so it is not stored again.
        m_syncing = true;
        m_controller->setText(m_draft->text());
        m_syncing = false;
        m_typedSinceSync = false;
        // Remembers an edit that is already under way, so that the next syncFromDraft() does not
        // take it for a new one and overwrite the field.
        m_lastEditId = m_draft->editTarget() ? std::optional<qint64>(m_draft->editTarget()->id) : std::nullopt;
        // The target changes with every message of the chat; the state rarely does.
        connect(m_target, &ComposerTarget::changed, this, [this] {
            if (m_stateDiff.moved(*this))
                emit stateChanged();
        });
        connect(m_draft, &DraftSession::textReplaced, this, &ComposerViewModel::syncFromDraft);
        connect(m_draft, &DraftSession::replyChanged, this, &ComposerViewModel::syncFromDraft);
        // A reply is typed next: the field takes the keys.
        connect(m_draft, &DraftSession::replyChanged, this, [this] {
            if (m_draft->replyTarget())
                emit focusRequested();
        });
        connect(m_draft, &DraftSession::editChanged, this, &ComposerViewModel::syncFromDraft);
    }
    // onTextChanged() returned early while m_syncing was set, so the flag is brought up to date
    // here.
    updateHasText();
    emit targetChanged();
    emit stateChanged();
    // The result is dropped, as stateChanged() has just been sent; the call is made for its effect
    // on m_stateDiff.
    m_stateDiff.moved(*this);
    emit focusRequested();
}

void ComposerViewModel::setContext(QQuickItem *item)
{
    if (m_context == item)
        return;
    m_context = item;
    m_itemPrompts.setContext(item);
    // The send sheet's previews decode through it.
    if (item)
        LocalImageProvider::installInto(qmlEngine(item));
    emit contextChanged();
}

void ComposerViewModel::setFieldFocused(bool focused)
{
    if (m_fieldFocused == focused)
        return;
    m_fieldFocused = focused;
    // The request made by focusFieldKeepingPanel() holds for one focus change, whichever way it
    // goes. After that, focusing the field closes an open panel again.
    const bool keepPanel = std::exchange(m_keepPanelOnFocus, false);
    if (focused && m_panel != kNone && !keepPanel)
        setPanel(kNone);
    emit fieldFocusedChanged();
}

void ComposerViewModel::setComposing(bool composing)
{
    if (m_composing == composing)
        return;
    // While this is set, handleKey() takes no keys, and syncFromDraft() leaves the field alone
    // unless the edited message changes.
    m_composing = composing;
    emit composingChanged();
}

void ComposerViewModel::syncFromDraft()
{
    if (!m_draft)
        return;
    const ChatMessagePtr edit = m_draft->editTarget();
    const std::optional<qint64> e = edit ? std::optional<qint64>(edit->id) : std::nullopt;
    const QString draft = m_draft->text();
    if (e == m_lastEditId) {
        // While the user works in the field, the other side's text is not pulled in unless it
        // keeps what the user typed (an inserted mention); a focused field the user has not
        // typed in yet takes it (a draft that loads late).
        const QString field = m_controller->text();
        // With "Hi " typed in a focused field, a draft "Hi @anna " is taken because it begins with
        // the field's text, while "Hello" is not. Without focus either one is taken.
        const bool keepsTyping = !m_typedSinceSync || draft.startsWith(field);
        if ((!m_fieldFocused || keepsTyping) && !m_composing && draft != field) {
            m_controller->setTextWithCursorAtEnd(draft);
            // Reset after the call, because onTextChanged() sets the flag for a controller change
            // made outside m_syncing.
            m_typedSinceSync = false;
        }
    } else {
        // An edit began, ended or moved to another message: the draft's text now belongs to
        // something else, so it replaces the field even if the user was typing.
        m_lastEditId = e;
        if (e || draft != m_controller->text()) {
            m_controller->setTextWithCursorAtEnd(draft);
            m_typedSinceSync = false;
        }
        // Only a new edit asks for the focus; ending one does not.
        if (e)
            emit focusRequested();
    }
    updateHasText();
    emit stateChanged();
}

void ComposerViewModel::onTextChanged()
{
    if (m_syncing || !m_target)
        return;
    m_typedSinceSync = true;
    const FormattedTextPayload formatted = m_controller->toFormatted();
    // The draft gets both forms: the controller's own text with its placeholders, and the
    // formatted text with its entities.
    m_draft->setText(m_controller->text(), formatted.entities, formatted.text);
    updateHasText();
    // Emptying the field still updates the draft above but does not count as typing.
    if (m_controller->text().isEmpty())
        return;
    const qint64 now = Clock::shared().nowMs();
    // The division drops the remainder, so the next notice goes out after 4 full seconds: 3999 ms
    // gives 3, which is not above 3, and 4000 ms gives 4.
    if (!m_lastTypingAtMs || (now - *m_lastTypingAtMs) / 1000 > 3) {
        m_lastTypingAtMs = now;
        m_target->sendTyping();
    }
}

void ComposerViewModel::updateHasText()
{
    const bool has = !isBlankText(m_controller->text());
    if (has == m_hasText)
        return;
    m_hasText = has;
    emit hasTextChanged();
}

QString ComposerViewModel::mode() const
{
    // An edit comes before a reply when both are set. bannerText() and closeBanner() keep the same
    // order, so that the banner shown is the one that gets closed.
    if (m_target && m_target->editTarget())
        return QStringLiteral("edit");
    if (m_target && m_target->replyTarget())
        return QStringLiteral("reply");
    return QStringLiteral("plain");
}

QString ComposerViewModel::bannerText() const
{
    if (!m_target)
        return {};
    if (const ChatMessagePtr edit = m_target->editTarget())
        return ComposerBanners::editLine(*edit);
    if (const ChatMessagePtr reply = m_target->replyTarget())
        return ComposerBanners::replyLine(*reply, m_target->selfLabel(), m_target->title());
    return {};
}

QString ComposerViewModel::placeholder() const { return m_target ? m_target->inputPlaceholder() : QString(); }

int ComposerViewModel::paidStarCount() const
{
    // Capped while still 64 bits wide; a larger count would not survive the cast to int.
    return m_target ? int(std::min<qint64>(m_target->paidMessageStarCount(), INT_MAX)) : 0;
}

QVariantList ComposerViewModel::replyKeyboardRows() const
{
    QVariantList rows;
    if (!m_target || !m_target->replyKeyboard())
        return rows;
    for (const QList<MessageButton> &row : m_target->replyKeyboard()->rows) {
        QStringList texts;
        for (const MessageButton &button : row)
            texts.append(button.text);
        // Only the texts go out. A press comes back to pressKeyboardButton() as a row and a
        // column, so rows and buttons keep the keyboard's order.
        rows.append(QVariant(texts));
    }
    return rows;
}

bool ComposerViewModel::showSenderChip() const
{
    return m_target && m_target->canChooseMessageSender() && m_target->selectedSender();
}

QString ComposerViewModel::senderName() const
{
    return m_target && m_target->selectedSender() ? m_target->selectedSender()->name : QString();
}

QVariantList ComposerViewModel::senderOptions() const
{
    QVariantList rows;
    if (!m_target)
        return rows;
    const auto &selected = m_target->selectedSender();
    // The rows keep the order of sendAsOptions(), since chooseSender() uses a row's index to look
    // the option up there.
    for (const MessageSenderOption &option : m_target->sendAsOptions()) {
        rows.append(QVariantMap{{QStringLiteral("name"), option.name},
                                {QStringLiteral("premium"), option.needsPremium},
                                {QStringLiteral("selected"), selected && option.sameSender(selected->sender)}});
    }
    return rows;
}

void ComposerViewModel::setPanel(const QString &panel)
{
    if (m_panel == panel)
        return;
    // Set before the panels open or close, so that code they call back into sees the new panel.
    m_panel = panel;
    if (panel == u"emoji")
        m_emojiPanel->open();
    else if (panel == u"sticker")
        m_stickerPanel->open();
    // Leaving the voice panel ends a recording that is still running.
    if (panel == u"voice")
        m_voicePanel->open();
    else
        m_voicePanel->close();
    emit panelChanged();
}

// Choosing the panel that is already open closes it.
void ComposerViewModel::togglePanel(const QString &panel) { setPanel(m_panel == panel ? kNone : panel); }

bool ComposerViewModel::handleKey(int key, int modifiers)
{
    // Until the input method commits, Enter and the other keys belong to it. False leaves a key to
    // the field; true means it was used here.
    if (m_composing)
        return false;
    // Enter on the number pad carries the keypad modifier; without this it would not count as a
    // plain Enter.
    const auto mods = Qt::KeyboardModifiers(modifiers) & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        send();
        return true;
    }
    // Paste goes through the clipboard channel first: files and images open the send sheet.
    if ((key == Qt::Key_V && mods == Qt::ControlModifier) || (key == Qt::Key_Insert && mods == Qt::ShiftModifier)) {
        m_attachments->pasteShortcut();
        return true;
    }
    QString type;
    if (mods == Qt::ControlModifier) {
        if (key == Qt::Key_B)
            type = QStringLiteral("textEntityTypeBold");
        else if (key == Qt::Key_I)
            type = QStringLiteral("textEntityTypeItalic");
        else if (key == Qt::Key_U)
            type = QStringLiteral("textEntityTypeUnderline");
        else if (key == Qt::Key_K) {
            openLinkEditor();
            return true;
        }
    } else if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (key == Qt::Key_X)
            type = QStringLiteral("textEntityTypeStrikethrough");
        else if (key == Qt::Key_M)
            type = QStringLiteral("textEntityTypeCode");
    }
    // Other keys go back to the field, among them Shift+Enter, which breaks the line there instead
    // of sending.
    if (type.isEmpty())
        return false;
    m_controller->toggleFormat(type);
    return true;
}

void ComposerViewModel::openLinkEditor()
{
    if (m_linkEditor)
        return;
    const int size = int(m_controller->text().size());
    // The selection is cut to the text: in a text of 5 characters, 2 to 9 becomes 2 to 5. A
    // negative end means there is no selection, so the link goes to the end, at 5.
    int start = std::clamp(m_controller->selectionStart(), -1, size);
    int end = std::clamp(m_controller->selectionEnd(), -1, size);
    if (start < 0 || end < 0)
        start = end = size;
    auto *editor = new ComposerLinkEditor(m_controller, start, end, this);
    m_linkEditor = editor;
    connect(editor, &ComposerLinkEditor::finished, this, [this, editor] {
        // Cleared before linkEditorChanged(), so that listeners no longer find the closed editor.
        if (m_linkEditor == editor)
            m_linkEditor = nullptr;
        emit linkEditorChanged();
        // The editor is still sending the signal handled here, so it cannot be deleted on the
        // spot.
        editor->deleteLater();
        emit focusRequested();
    });
    emit linkEditorChanged();
}

bool ComposerViewModel::mayWrite()
{
    // Without a target the answer is a silent no; a target that forbids writing also gets a toast.
    // A true result therefore means that m_target is set, which sendSticker() relies on.
    if (!m_target)
        return false;
    if (m_target->canSendMessages())
        return true;
    prompts().toast(QStringLiteral("chatCannotSendMessages"));
    return false;
}

// The returned task is dropped: a QCoro task starts at once and runs on without being awaited, so
// the coroutine has to guard against the end of this object itself.
void ComposerViewModel::send() { sendCurrentText(); }

void ComposerViewModel::schedule() { scheduleCurrentText(); }

QCoro::Task<bool> ComposerViewModel::confirmPaid(const QString &confirmKey)
{
    // The caller must have checked m_target, which is read here without a test. It may be gone
    // once the question is answered, so callers check it again.
    ConfirmDialogOptions options;
    options.message = AppStrings::t(QStringLiteral("composerPaidMessageCost"),
                                    {{QStringLiteral("value1"), QString::number(m_target->paidMessageStarCount())}});
    options.confirmText = confirmKey;
    co_return co_await prompts().confirm(QStringLiteral("composerSendPaidMessageQuestion"), options);
}

void ComposerViewModel::clearField()
{
    m_controller->clear();
    emit focusRequested();
}

QCoro::Task<> ComposerViewModel::sendCurrentText()
{
    QPointer<ComposerViewModel> self(this);
    if (!m_target || isBlankText(m_controller->text()))
        co_return;
    const ChatMessagePtr edit = m_target->editTarget();
    // Changing a message that exists needs neither the right to send nor the question about paid
    // stars below.
    if (!edit && !mayWrite())
        co_return;
    if (!edit && m_target->paidMessageStarCount() > 0) {
        const bool yes = co_await confirmPaid(QStringLiteral("composerSend"));
        // self comes first, since m_target is a member and cannot be read once this object is
        // gone. Leaving here keeps the text in the field.
        if (!self || !yes || !m_target)
            co_return;
    }
    // Read after the question: the text of this moment.
    const FormattedTextPayload formatted = m_controller->toFormatted();
    if (!edit) {
        m_target->sendFormatted(formatted);
    } else {
        const QString trimmed = trimmedText(formatted.text);
        if (trimmed.isEmpty() && !edit->supportsCaptionEdit()) {
            prompts().toast(QStringLiteral("chatMessageRequired"));
            co_return;
        }
        // With "ok" as the original, " ok " without formatting only closes the edit. Just the
        // texts are compared, so an edit with entities is sent even when the words are the same.
        if (trimmed == trimmedText(edit->editableComposerText()) && formatted.entities.isEmpty())
            m_target->setEdit(nullptr);
        else
            m_target->editMessageText(edit->id, formatted);
    }
    clearField();
}

QCoro::Task<> ComposerViewModel::scheduleCurrentText()
{
    QPointer<ComposerViewModel> self(this);
    // An edit cannot be scheduled, and one sheet is open at a time. mayWrite() stands last because
    // it may show a toast, which should appear only when the rest allows scheduling.
    if (!m_target || isBlankText(m_controller->text()) || m_target->editTarget() || m_scheduleSheet || !mayWrite())
        co_return;
    const QDateTime now = m_now();
    const QDateTime earliest = now.addSecs(60);
    QDateTime initial = now.addSecs(300);
    // Seconds are cut off: at 10:00:40 the proposal 10:05:40 becomes 10:05:00, still later than
    // the earliest time, 10:01:40.
    initial.setTime(QTime(initial.time().hour(), initial.time().minute()));
    if (initial < earliest)
        initial = earliest;
    auto *sheet = new ScheduleSheetState(initial, earliest, this);
    m_scheduleSheet = sheet;
    emit scheduleSheetChanged();
    const bool confirmed = co_await qCoro(sheet, &ScheduleSheetState::finished);
    // The sheet is a child of this object and goes with it, so it is not touched before this test.
    if (!self)
        co_return;
    const QDateTime chosen = sheet->chosen();
    m_scheduleSheet = nullptr;
    sheet->deleteLater();
    emit scheduleSheetChanged();
    if (!confirmed || !m_target)
        co_return;
    // The sheet may have stayed open past the chosen time, so the clock is read again.
    if (chosen <= m_now()) {
        prompts().toast(QStringLiteral("composerSchedulePickTime"));
        co_return;
    }
    if (m_target->paidMessageStarCount() > 0) {
        const bool yes = co_await confirmPaid(QStringLiteral("composerScheduleConfirm"));
        if (!self || !yes || !m_target)
            co_return;
    }
    const FormattedTextPayload formatted = m_controller->toFormatted();
    // The date goes to the target in whole Unix seconds, ahead of the message it is for.
    m_target->setSendDate(chosen.toMSecsSinceEpoch() / 1000);
    m_target->sendFormatted(formatted);
    clearField();
    prompts().toast(QStringLiteral("composerScheduleSet"));
}

void ComposerViewModel::closeBanner()
{
    if (!m_target)
        return;
    // Closes one thing per call: a reply set beside an edit stays, and its banner shows next.
    if (m_target->editTarget())
        m_target->setEdit(nullptr);
    else if (m_target->replyTarget())
        m_target->setReply(nullptr);
}

void ComposerViewModel::pressKeyboardButton(int row, int column)
{
    if (!m_target || !m_target->replyKeyboard())
        return;
    const MessageButtonRows &rows = m_target->replyKeyboard()->rows;
    // The position comes from the view, and the keyboard may have changed since it was drawn.
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows.at(row).size())
        return;
    pressButton(rows.at(row).at(column));
}

QCoro::Task<> ComposerViewModel::pressButton(MessageButton button)
{
    const QString url = button.url.value_or(QString());
    if (button.isWebApp()) {
        // The mini app is tried only with an address and a positive user id; a missing one gives
        // the same toast as a failed opening.
        if (url.isEmpty() || m_target->peerUserId() <= 0
            || !m_target->openMiniApp(m_target->peerUserId(), button.text, url))
            prompts().toast(QStringLiteral("miniAppOpenFailed"));
    } else if (!url.isEmpty()) {
        // An address decides before the type, so a button that has one opens it whatever its type
        // says.
        m_target->openLink(url);
    } else if (button.type.isEmpty() || button.type == u"keyboardButtonTypeText") {
        m_target->sendKeyboardButtonText(button.text);
    } else {
        prompts().toast(QStringLiteral("chatButtonUnsupported"));
    }
    co_return;
}

void ComposerViewModel::openSenderPicker()
{
    // With fewer than two options there is nothing to choose.
    if (!m_target || m_target->sendAsOptions().size() < 2 || m_senderPickerOpen)
        return;
    m_senderPickerOpen = true;
    emit senderPickerOpenChanged();
}

void ComposerViewModel::closeSenderPicker()
{
    if (!m_senderPickerOpen)
        return;
    m_senderPickerOpen = false;
    emit senderPickerOpenChanged();
}

void ComposerViewModel::chooseSender(int index)
{
    closeSenderPicker();
    if (!m_target || index < 0 || index >= m_target->sendAsOptions().size())
        return;
    selectSender(m_target->sendAsOptions().at(index));
}

// The option is taken by value, since the target's list may change while the coroutine waits.
QCoro::Task<> ComposerViewModel::selectSender(MessageSenderOption option)
{
    QPointer<ComposerViewModel> self(this);
    QPointer<ComposerTarget> target(m_target);
    const bool ok = co_await target->selectMessageSender(option);
    if (!self)
        co_return;
    if (!ok && option.needsPremium)
        prompts().toast(QStringLiteral("premiumFeatureServerDenied"));
}

void ComposerViewModel::insertEmoji(const QString &emoji) { m_controller->insertFormattedText(emoji); }

void ComposerViewModel::focusFieldKeepingPanel()
{
    // A field that has the focus gets no focus change to use up the flag, which would then keep
    // the panel open at some later one.
    if (m_fieldFocused)
        return;
    m_keepPanelOnFocus = true;
    emit focusRequested();
}

void ComposerViewModel::insertCustomEmoji(const QString &customEmojiId, const QString &emoji)
{
    bool ok = false;
    // The id comes as text because a QML number is a double and holds whole numbers exactly only
    // up to 2^53. Text that is no number, or 0, inserts nothing.
    const qint64 id = customEmojiId.toLongLong(&ok);
    if (ok && id != 0)
        m_controller->insertCustomEmoji(id, emoji);
}

void ComposerViewModel::sendSticker(int index)
{
    const std::optional<StickerStore::Item> sticker = m_stickerPanel->sticker(index);
    if (!sticker || !mayWrite())
        return;
    m_target->sendSticker(*sticker);
    // Reached only after sending; when writing is not allowed, the panel stays open.
    setPanel(kNone);
}
