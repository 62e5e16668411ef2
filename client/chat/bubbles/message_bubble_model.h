#pragma once

#include "bubble_content_parts.h"
#include "bubble_reaction_list_model.h"
#include "message_bubble_data.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QQuickTextDocument>
#include <QSizeF>
#include <QVariantList>
#include <memory>

// One message as its bubble shows it: built from the record and its context. It holds what
// every bubble has (frame, side, sender line, reply quote, meta, reactions, buttons, the text
// runs) and one typed content part for its kind; a changed record or context is patched in,
// and only the properties, of the bubble or of its part, whose values differ notify. Taps
// come back as signals.
class MessageBubbleModel : public QObject, private MessageBubbleData {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built from a message")

    Q_PROPERTY(QString messageId READ messageIdText CONSTANT)
    Q_PROPERTY(BubbleContent::Kind contentKind READ contentKind CONSTANT)
    // The part for the content kind: BubbleTextPart, BubbleMediaPart, BubbleStickerPart,
    // BubbleDicePart, BubbleFilePart, BubbleAudioPart, BubbleLocationPart,
    // BubbleChecklistPart, BubbleCallPart or BubbleServicePart.
    Q_PROPERTY(BubbleContentPart *content READ content CONSTANT)
    // A document's or song's row in a file group; null for other messages.
    Q_PROPERTY(BubbleFileRowPart *fileRow READ fileRow CONSTANT)
    // A centred line instead of a bubble.
    Q_PROPERTY(bool isService READ isService CONSTANT)
    Q_PROPERTY(bool ownSide READ ownSide CONSTANT)
    Q_PROPERTY(bool isChannel READ isChannel CONSTANT)
    Q_PROPERTY(bool showAvatar READ showAvatar CONSTANT)
    // The avatar keeps its place but is not drawn under a grouped message.
    Q_PROPERTY(bool avatarHidden READ avatarHidden NOTIFY avatarHiddenChanged)
    Q_PROPERTY(QString avatarName READ avatarName NOTIFY avatarNameChanged)
    Q_PROPERTY(QString avatarFileId READ avatarFileId NOTIFY avatarFileIdChanged)
    Q_PROPERTY(QByteArray avatarMiniThumbnail READ avatarMiniThumbnail NOTIFY avatarMiniThumbnailChanged)
    Q_PROPERTY(bool showNameLine READ showNameLine NOTIFY showNameLineChanged)
    Q_PROPERTY(QString senderName READ senderName NOTIFY senderNameChanged)
    // Invalid: the secondary text colour.
    Q_PROPERTY(QColor senderNameColor READ senderNameColor NOTIFY senderNameColorChanged)
    Q_PROPERTY(bool senderNameBold READ senderNameBold NOTIFY senderNameBoldChanged)
    // -1 none, else the MemberRoleKind value; the tag's own label when member tags are on.
    Q_PROPERTY(int role READ role NOTIFY roleChanged)
    Q_PROPERTY(QString roleLabel READ roleLabel NOTIFY roleLabelChanged)
    Q_PROPERTY(QString emojiStatusId READ emojiStatusId NOTIFY emojiStatusIdChanged)
    Q_PROPERTY(bool isRepeatTail READ isRepeatTail NOTIFY isRepeatTailChanged)

    Q_PROPERTY(bool showMeta READ showMeta NOTIFY showMetaChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY timeTextChanged)
    Q_PROPERTY(bool isEdited READ isEdited NOTIFY isEditedChanged)
    Q_PROPERTY(QString viewsText READ viewsText NOTIFY viewsTextChanged)
    // 0 none, 1 failed, 2 sending, 3 read, 4 sent.
    Q_PROPERTY(int ticks READ ticks NOTIFY ticksChanged)
    Q_PROPERTY(QVariantList reactions READ reactions NOTIFY reactionsChanged)
    // The same chips as rows that change in place.
    Q_PROPERTY(BubbleReactionListModel *reactionModel READ reactionModel CONSTANT)
    Q_PROPERTY(bool hasReactions READ hasReactions NOTIFY hasReactionsChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)
    // -1 while unknown.
    Q_PROPERTY(double uploadProgress READ uploadProgress NOTIFY uploadProgressChanged)

    // The text, or the caption of a photo, video or file.
    Q_PROPERTY(QVariantList textBlocks READ textBlocks NOTIFY textChanged)
    // The text has runs or blocks to show.
    Q_PROPERTY(bool hasText READ hasText NOTIFY textChanged)
    // Counts the text's rebuilds (a spoiler revealed, a quote toggled); runs redraw on it.
    Q_PROPERTY(int textRevision READ textRevision NOTIFY textChanged)
    // The run the meta row follows reads right to left: its last line ends at the left,
    // where the room for the meta is kept.
    Q_PROPERTY(bool metaOnLeft READ metaOnLeft NOTIFY textChanged)
    Q_PROPERTY(bool showTranslation READ showTranslation NOTIFY showTranslationChanged)
    Q_PROPERTY(bool isTranslating READ isTranslating NOTIFY isTranslatingChanged)
    Q_PROPERTY(QVariantList translationBlocks READ translationBlocks NOTIFY textChanged)

    // Reply quote.
    Q_PROPERTY(bool hasReply READ hasReply NOTIFY hasReplyChanged)
    Q_PROPERTY(QString replySenderName READ replySenderName NOTIFY replySenderNameChanged)
    Q_PROPERTY(QString replyDateLabel READ replyDateLabel NOTIFY replyDateLabelChanged)
    Q_PROPERTY(QString replyText READ replyText NOTIFY replyTextChanged)
    // Meta and reaction chips floating over a non-text content.
    Q_PROPERTY(bool floatsMeta READ floatsMeta NOTIFY floatsMetaChanged)
    Q_PROPERTY(double floatBottomPadding READ floatBottomPadding NOTIFY floatBottomPaddingChanged)
    Q_PROPERTY(bool floatChips READ floatChips NOTIFY floatChipsChanged)
    Q_PROPERTY(bool floatMeta READ floatMeta NOTIFY floatMetaChanged)
    Q_PROPERTY(bool floatMetaPill READ floatMetaPill NOTIFY floatMetaPillChanged)
    // Inline keyboard: rows of BubbleButtonItem; comment row.
    Q_PROPERTY(QVariantList buttonRows READ buttonRows NOTIFY buttonRowsChanged)
    Q_PROPERTY(bool showCommentRow READ showCommentRow NOTIFY showCommentRowChanged)
    // Inline keyboard rows or the comment row under the content.
    Q_PROPERTY(bool hasButtons READ hasButtons NOTIFY hasButtonsChanged)
    Q_PROPERTY(QString commentText READ commentText NOTIFY commentTextChanged)

public:
    explicit MessageBubbleModel(QObject *parent = nullptr);
    static std::unique_ptr<MessageBubbleModel> build(ChatMessagePtr message, const BubbleContext &context,
                                                     QObject *parent = nullptr);

    // Takes a fresh build of the record and context and notifies what differs. False, with
    // nothing changed, when the change reaches what a bubble keeps for its lifetime (kind,
    // side, sizes, rich pieces): the caller makes a new bubble then.
    bool patch(ChatMessagePtr message, const BubbleContext &context);

    const ChatMessage *message() const { return m_message.get(); }

    QString messageIdText() const { return m_message ? QString::number(m_message->id) : QString(); }
    BubbleContent::Kind contentKind() const { return m_kind; }
    BubbleContentPart *content() const { return m_content; }
    BubbleFileRowPart *fileRow() const { return m_fileRow; }
    // The content part as its type; null for another kind.
    template <class Part> Part *contentAs() const { return qobject_cast<Part *>(m_content); }
    bool isService() const { return m_kind == BubbleMetrics::ContentKind::Service; }
    bool ownSide() const { return m_ownSide; }
    bool isChannel() const { return m_context.chatKind == BubbleContext::Channel; }
    bool showAvatar() const { return !isChannel(); }
    bool avatarHidden() const { return m_context.groupedWithPrevious; }
    QString avatarName() const { return m_avatarName; }
    QString avatarFileId() const { return m_avatarFile ? QString::number(m_avatarFile->id) : QString(); }
    QByteArray avatarMiniThumbnail() const
    {
        return m_avatarFile ? m_avatarFile->miniThumb.value_or(QByteArray()) : QByteArray();
    }
    bool showNameLine() const { return m_showNameLine; }
    QString senderName() const { return m_message ? m_message->senderName.value_or(QString()) : QString(); }
    QColor senderNameColor() const { return m_nameColor; }
    bool senderNameBold() const { return m_message && m_message->senderIsPremium; }
    int role() const { return m_role; }
    QString roleLabel() const { return m_roleLabel; }
    QString emojiStatusId() const { return m_emojiStatus ? QString::number(m_emojiStatus) : QString(); }
    bool isRepeatTail() const { return m_context.isRepeatTail; }

    bool showMeta() const { return m_showMeta; }
    QString timeText() const { return m_timeText; }
    bool isEdited() const { return m_message && m_message->isEdited; }
    QString viewsText() const { return m_viewsText; }
    int ticks() const { return m_ticks; }
    QVariantList reactions() const { return m_reactions; }
    BubbleReactionListModel *reactionModel() const { return m_reactionModel; }
    bool hasReactions() const { return !m_reactions.isEmpty(); }
    bool isSending() const { return m_message && m_message->isSending; }
    double uploadProgress() const { return m_message && m_message->uploadProgress ? *m_message->uploadProgress : -1; }

    QVariantList textBlocks() const { return m_textBlocks; }
    bool hasText() const { return !m_textBlocks.isEmpty(); }
    int textRevision() const { return m_textRevision; }
    bool metaOnLeft() const;
    bool showTranslation() const;
    bool isTranslating() const { return m_message && m_message->isTranslating; }
    QVariantList translationBlocks() const { return m_translationBlocks; }

    // Sizes that depend on the row width and the screen.
    Q_INVOKABLE double bubbleMaxWidth(double layoutWidth) const;
    Q_INVOKABLE int cachePx(double logical, double devicePixelRatio) const;

    // A tap on a link address of the text: opens, sends, reveals or copies.
    Q_INVOKABLE void activate(const QString &href);
    Q_INVOKABLE void toggleQuote(const QString &key);
    // Copies the text of a code block; nothing for an empty one.
    Q_INVOKABLE void copyText(const QString &text);
    Q_INVOKABLE void tapReaction(int index);
    Q_INVOKABLE void holdReaction(int index);

    bool hasReply() const { return m_message && m_message->replyToMessageId; }
    QString replySenderName() const;
    QString replyDateLabel() const;
    QString replyText() const;
    bool floatsMeta() const { return m_float.wraps; }
    double floatBottomPadding() const { return m_float.bottomPadding; }
    bool floatChips() const { return m_float.chips; }
    bool floatMeta() const { return m_float.meta; }
    // A location's meta sits over its map, so it gets the dark pill as media do.
    bool floatMetaPill() const
    {
        return m_float.pill || (m_float.meta && m_kind == BubbleMetrics::ContentKind::Location);
    }
    QVariantList buttonRows() const { return m_buttonRows; }
    bool showCommentRow() const;
    bool hasButtons() const { return showCommentRow() || !m_buttonRows.isEmpty(); }
    QString commentText() const;

    // The quote's fill for the bubble's own fill.
    Q_INVOKABLE QColor replyQuoteBackground(const QColor &bubbleFill, bool dark) const;
    Q_INVOKABLE void openLinkPreview();
    Q_INVOKABLE void jumpToReply();
    Q_INVOKABLE void pressButton(int row, int column);
    Q_INVOKABLE void openComments();
    Q_INVOKABLE void callBack();
    Q_INVOKABLE void openLocation();
    // Flips a task in place when marking is allowed, then reports the new state.
    Q_INVOKABLE void toggleTask(int index);
    // The inline keyboard button at that place, if any.
    std::optional<MessageButton> inlineButton(int row, int column) const;

    // The rich text of a run or block in the given colours (the translation's with
    // translation true).
    Q_INVOKABLE QString blockHtml(bool translation, int index, const QColor &text, const QColor &link,
                                  const QColor &codeBackground) const;
    // A run as a text view shows it: the block's rich text in lines a fixed height apart,
    // then room for the meta row at the end of the last line (trailingSpace pixels, none for
    // 0). A text with custom emoji ends in a comment that carries the images' generation, so
    // that it differs once they arrived.
    Q_INVOKABLE QString runHtml(bool translation, int index, const QColor &text, const QColor &link,
                                const QColor &codeBackground, int lineHeightPx, double trailingSpace,
                                int emojiGeneration) const;
    // Whether the run shows custom emoji: then it is drawn again as their images arrive.
    Q_INVOKABLE bool runHasCustomEmoji(bool translation, int index) const;
    // Puts a run into a text view's document in place of what it showed: a plain run is
    // written directly (as its rich text would show it), any other run as that rich text.
    Q_INVOKABLE void writeRun(QQuickTextDocument *target, bool translation, int index, const QString &html,
                              const QColor &text, int lineHeightPx, double trailingSpace) const;

    const BubbleTextState &textState() const { return m_state; }
    const QList<BubbleTextBlock> &blocks() const { return m_blocks; }

signals:
    void textChanged();
    // label: what a text link showed, when it was one.
    void openLinkRequested(const QString &link, const QString &label);
    void commandRequested(const QString &command);
    void profileRequested(qint64 userId, const QString &name);
    void textCopied(const QString &text);
    void reactionToggled(int index);
    void reactionUsersRequested(int index);
    void jumpRequested(qint64 messageId);
    void buttonPressed(int row, int column);
    void commentsRequested();
    void callRequested(bool isVideo);
    void locationRequested();
    void checklistTaskToggled(qint64 taskId, bool done);
    // Each of the requests above once more, by name ("openLink", "jump", ...) with its
    // arguments: a view that changes bubbles often connects to one signal, not nine.
    void requested(const QString &kind, const QVariantList &args);
    void avatarHiddenChanged();
    void avatarNameChanged();
    void avatarFileIdChanged();
    void avatarMiniThumbnailChanged();
    void showNameLineChanged();
    void senderNameChanged();
    void senderNameColorChanged();
    void senderNameBoldChanged();
    void roleChanged();
    void roleLabelChanged();
    void emojiStatusIdChanged();
    void isRepeatTailChanged();
    void showMetaChanged();
    void timeTextChanged();
    void isEditedChanged();
    void viewsTextChanged();
    void ticksChanged();
    void reactionsChanged();
    void hasReactionsChanged();
    void isSendingChanged();
    void uploadProgressChanged();
    void showTranslationChanged();
    void isTranslatingChanged();
    void hasReplyChanged();
    void replySenderNameChanged();
    void replyDateLabelChanged();
    void replyTextChanged();
    void floatsMetaChanged();
    void floatBottomPaddingChanged();
    void floatChipsChanged();
    void floatMetaChanged();
    void floatMetaPillChanged();
    void buttonRowsChanged();
    void showCommentRowChanged();
    void hasButtonsChanged();
    void commentTextChanged();

private:
    // previous: the data this bubble had, whose pieces are taken again where their inputs
    // did not change.
    void assign(ChatMessagePtr record, const BubbleContext &context, const MessageBubbleData *previous = nullptr);
    void makeParts();
    void syncReactionModel();
    void buildText();
    // Whether buildText() would make the same runs as it made for the previous data.
    bool sameTextInputs(const MessageBubbleData &previous) const;
    void buildBlocks();
    int addPiece(const QString &text, const QList<MessageTextEntity> &entities);
    static QVariantList itemsOf(const QList<BubbleTextBlock> &blocks);

    // Kept across patches: the chips' view stays bound to it.
    BubbleReactionListModel *m_reactionModel = nullptr;
    // Made with the kind, which a bubble keeps; reads this bubble's data.
    BubbleContentPart *m_content = nullptr;
    BubbleFileRowPart *m_fileRow = nullptr;
};
