#pragma once

#include "composer_attachments.h"
#include "composer_link_editor.h"
#include "composer_prompts.h"
#include "composer_target.h"
#include "emoji_panel_model.h"
#include "emoji_text_controller.h"
#include "location_picker_model.h"
#include "platform/notify_diff.h"
#include "rich_text_composer_model.h"
#include "sticker_panel_model.h"
#include "voice_recorder_panel.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

// The composer bar under a conversation: the field's text, drafts and typing actions,
// sending, editing and scheduling, the reply and edit banners, a bot's reply keyboard, the
// send-as choice and the emoji and sticker panels. The field's text goes straight to the
// target's draft session, which it follows in turn; everything else it does through its
// ComposerTarget.
class ComposerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The conversation side; the bar shows nothing to send without one.
    Q_PROPERTY(ComposerTarget *target READ target WRITE setTarget NOTIFY targetChanged)
    // The field's text controller.
    Q_PROPERTY(EmojiTextEditingController *controller READ controller CONSTANT)
    // The item dialogs and toasts are shown over.
    Q_PROPERTY(QQuickItem *context READ context WRITE setContext NOTIFY contextChanged)
    // The field has keyboard focus / an input method is composing in it.
    Q_PROPERTY(bool fieldFocused READ fieldFocused WRITE setFieldFocused NOTIFY fieldFocusedChanged)
    Q_PROPERTY(bool composing READ composing WRITE setComposing NOTIFY composingChanged)
    // The trimmed field text is not empty.
    Q_PROPERTY(bool hasText READ hasText NOTIFY hasTextChanged)
    // "plain", "reply" or "edit".
    Q_PROPERTY(QString mode READ mode NOTIFY stateChanged)
    // The banner's line for reply and edit modes.
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY stateChanged)
    // The field's hint.
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY stateChanged)
    // Stars each message costs; 0 when free.
    Q_PROPERTY(int paidStarCount READ paidStarCount NOTIFY stateChanged)
    // Reply keyboard: a list of rows, each a list of button texts; empty without one.
    Q_PROPERTY(QVariantList replyKeyboardRows READ replyKeyboardRows NOTIFY stateChanged)
    // The send-as chip shows and what it shows.
    Q_PROPERTY(bool showSenderChip READ showSenderChip NOTIFY stateChanged)
    Q_PROPERTY(QString senderName READ senderName NOTIFY stateChanged)
    // The picker's rows: {name, premium, selected}.
    Q_PROPERTY(QVariantList senderOptions READ senderOptions NOTIFY stateChanged)
    Q_PROPERTY(bool senderPickerOpen READ senderPickerOpen NOTIFY senderPickerOpenChanged)
    // "none", "function", "emoji", "sticker" or "voice".
    Q_PROPERTY(QString panel READ panel WRITE setPanel NOTIFY panelChanged)
    // The open schedule sheet, or null.
    Q_PROPERTY(ScheduleSheetState *scheduleSheet READ scheduleSheet NOTIFY scheduleSheetChanged)
    // The open link dialog (Ctrl+K), or null.
    Q_PROPERTY(ComposerLinkEditor *linkEditor READ linkEditor NOTIFY linkEditorChanged)
    Q_PROPERTY(EmojiPanelModel *emojiPanel READ emojiPanel CONSTANT)
    Q_PROPERTY(StickerPanelModel *stickerPanel READ stickerPanel CONSTANT)
    // The icon strip, function panel, pickers, paste, send sheet, poll and checklist pages.
    Q_PROPERTY(ComposerAttachments *attachments READ attachments CONSTANT)
    // The voice panel; it records while the panel is "voice".
    Q_PROPERTY(VoiceRecorderPanel *voicePanel READ voicePanel CONSTANT)
    // The open rich text sheet / location picker, or null.
    Q_PROPERTY(RichTextComposerModel *richTextComposer READ richTextComposer NOTIFY richTextComposerChanged)
    Q_PROPERTY(LocationPickerModel *locationPicker READ locationPicker NOTIFY locationPickerChanged)

public:
    explicit ComposerViewModel(QObject *parent = nullptr);
    ~ComposerViewModel() override;

    ComposerTarget *target() const { return m_target; }
    void setTarget(ComposerTarget *target);
    EmojiTextEditingController *controller() const { return m_controller; }
    QQuickItem *context() const { return m_context; }
    void setContext(QQuickItem *item);
    bool fieldFocused() const { return m_fieldFocused; }
    void setFieldFocused(bool focused);
    bool composing() const { return m_composing; }
    void setComposing(bool composing);
    bool hasText() const { return m_hasText; }
    QString mode() const;
    QString bannerText() const;
    QString placeholder() const;
    int paidStarCount() const;
    QVariantList replyKeyboardRows() const;
    bool showSenderChip() const;
    QString senderName() const;
    QVariantList senderOptions() const;
    bool senderPickerOpen() const { return m_senderPickerOpen; }
    QString panel() const { return m_panel; }
    void setPanel(const QString &panel);
    ScheduleSheetState *scheduleSheet() const { return m_scheduleSheet; }
    ComposerLinkEditor *linkEditor() const { return m_linkEditor; }
    EmojiPanelModel *emojiPanel() const { return m_emojiPanel; }
    StickerPanelModel *stickerPanel() const { return m_stickerPanel; }
    ComposerAttachments *attachments() const { return m_attachments; }
    // A ready text (or a string key) as a toast over the bar.
    void showToast(const QString &text) { prompts().toast(text); }
    // Whether the chat takes messages from the user; says why not when it does not.
    bool mayWrite();
    VoiceRecorderPanel *voicePanel() const { return m_voicePanel; }
    RichTextComposerModel *richTextComposer() const { return m_richTextComposer; }
    LocationPickerModel *locationPicker() const { return m_locationPicker; }

    // Seams for tests: the prompts (default: over the context item) and local time.
    void setPrompts(ComposerPrompts *prompts) { m_prompts = prompts; }
    void setNowFunction(std::function<QDateTime()> now) { m_now = std::move(now); }

    // A key pressed in the field: Enter and numpad Enter send, the formatting shortcuts
    // toggle a format over the selection, Ctrl+K opens the link dialog. True when handled.
    Q_INVOKABLE bool handleKey(int key, int modifiers);
    Q_INVOKABLE void send();
    Q_INVOKABLE void schedule();
    Q_INVOKABLE void closeBanner();
    Q_INVOKABLE void pressKeyboardButton(int row, int column);
    Q_INVOKABLE void openSenderPicker();
    Q_INVOKABLE void closeSenderPicker();
    Q_INVOKABLE void chooseSender(int index);
    Q_INVOKABLE void togglePanel(const QString &panel);
    // Opens the link dialog over the field's selection (or for a new linked text).
    Q_INVOKABLE void openLinkEditor();
    // Inserts a standard emoji at the cursor; the panel stays open.
    Q_INVOKABLE void insertEmoji(const QString &emoji);
    // Gives the keys back to the field after a panel's pick; that panel stays open.
    Q_INVOKABLE void focusFieldKeepingPanel();
    // A custom emoji of the custom-emoji tab, id in decimal.
    Q_INVOKABLE void insertCustomEmoji(const QString &customEmojiId, const QString &emoji);
    // Sends the sticker of the shown pack and closes the panel.
    Q_INVOKABLE void sendSticker(int index);

    // Opens the rich text sheet over the field's text; its result is sent, or replaces the
    // text of the message being edited.
    Q_INVOKABLE void openRichTextComposer();
    // Opens the location picker at the point; the picked point is sent.
    Q_INVOKABLE void openLocationPicker(double latitude, double longitude);
    // The function panel's location tile: the picker opens at the device's position, or at
    // the default one when there is no position source or it fails (access refused, no fix).
    static constexpr double kDefaultLatitude = 39.9087;
    static constexpr double kDefaultLongitude = 116.3975;
    static constexpr int kPositionTimeoutMs = 15000;
    void openLocationAtDevicePosition();
    // Seam for tests: makes the source the location tile asks, parented to the given object
    // (default: the system's); null for none.
    using PositionSourceFactory = std::function<QGeoPositionInfoSource *(QObject *parent)>;
    void setPositionSourceFactory(PositionSourceFactory factory) { m_positionFactory = std::move(factory); }

    // Coroutines behind send() and schedule().
    QCoro::Task<> sendCurrentText();
    QCoro::Task<> scheduleCurrentText();

signals:
    void targetChanged();
    void contextChanged();
    void fieldFocusedChanged();
    void composingChanged();
    void hasTextChanged();
    void stateChanged();
    void senderPickerOpenChanged();
    void panelChanged();
    void scheduleSheetChanged();
    void linkEditorChanged();
    void richTextComposerChanged();
    void locationPickerChanged();
    // The field should take the keyboard focus.
    void focusRequested();

private:
    // The draft changed from elsewhere than the field: the field follows where the user
    // is not typing against it.
    void syncFromDraft();
    void connectPanels();
    QCoro::Task<> handleRichText(RichTextComposerResult result, ChatMessagePtr edit);
    void onTextChanged();
    void updateHasText();
    void clearField();
    QCoro::Task<> pressButton(MessageButton button);
    QCoro::Task<> selectSender(MessageSenderOption option);
    QCoro::Task<bool> confirmPaid(const QString &confirmKey);
    ComposerPrompts &prompts();

    QPointer<ComposerTarget> m_target;
    QPointer<DraftSession> m_draft;
    EmojiTextEditingController *m_controller;
    QPointer<QQuickItem> m_context;
    ItemComposerPrompts m_itemPrompts;
    ComposerPrompts *m_prompts = nullptr;
    std::function<QDateTime()> m_now;
    bool m_fieldFocused = false;
    // The next focus of the field comes from a panel pick: it closes no panel.
    bool m_keepPanelOnFocus = false;
    bool m_composing = false;
    bool m_hasText = false;
    bool m_syncing = false;
    // The user changed the field since its text was last taken from the target.
    bool m_typedSinceSync = false;
    bool m_senderPickerOpen = false;
    QString m_panel = QStringLiteral("none");
    std::optional<qint64> m_lastEditId;
    // What the state properties read when the target's changes were last passed on.
    NotifyDiff m_stateDiff{staticMetaObject, QMetaMethod::fromSignal(&ComposerViewModel::stateChanged)};
    std::optional<qint64> m_lastTypingAtMs;
    QPointer<ScheduleSheetState> m_scheduleSheet;
    QPointer<ComposerLinkEditor> m_linkEditor;
    EmojiPanelModel *m_emojiPanel;
    StickerPanelModel *m_stickerPanel;
    ComposerAttachments *m_attachments;
    VoiceRecorderPanel *m_voicePanel;
    QPointer<RichTextComposerModel> m_richTextComposer;
    QPointer<LocationPickerModel> m_locationPicker;
    PositionSourceFactory m_positionFactory;
    // The source asked for the device's position, while the answer is awaited.
    QPointer<QGeoPositionInfoSource> m_positionSource;
};
