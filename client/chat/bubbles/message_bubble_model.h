#pragma once

#include "bubble_block_items.h"
#include "bubble_blocks.h"
#include "bubble_reaction_list_model.h"
#include "bubble_text.h"
#include "tdlib/chat_message.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QSizeF>
#include <QVariantList>
#include <memory>

// One text run or block as a bubble view draws it.
struct BubbleTextItem {
    Q_GADGET
    // "run", "pre", "quote" or "meta" (a line holding only the meta row).
    Q_PROPERTY(QString kind MEMBER kind CONSTANT)
    Q_PROPERTY(int index MEMBER index CONSTANT)
    Q_PROPERTY(QString plainText MEMBER plainText CONSTANT)
    Q_PROPERTY(QString language MEMBER language CONSTANT)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(bool expandable MEMBER expandable CONSTANT)
    Q_PROPERTY(bool expanded MEMBER expanded CONSTANT)
    Q_PROPERTY(bool inlineMeta MEMBER inlineMeta CONSTANT)
public:
    QString kind;
    int index = 0;
    QString plainText;
    QString language;
    QString key;
    bool expandable = false;
    bool expanded = true;
    bool inlineMeta = false;
    bool operator==(const BubbleTextItem &) const = default;
};

// What the transcript knows around one message.
struct BubbleContext {
    enum ChatKind { Private, Group, Channel };
    ChatKind chatKind = Private;
    // The previous entry is a message of the same sender and direction.
    bool groupedWithPrevious = false;
    bool isRepeatTail = false;
    // Outgoing, sent, and at most the chat's last read outbox id.
    bool isRead = false;
    QString peerTitle;
    std::optional<TdFileRef> peerPhoto;
    QString selfLabel;
    std::optional<TdFileRef> selfPhoto;
    // A channel post's comment row may be shown.
    bool showComments = false;
    bool operator==(const BubbleContext &) const = default;
};

// What a bubble shows, worked out from its record and context; a patch replaces it whole.
struct MessageBubbleData {
    // A copy of the record as it was built from: the values before a change stay readable.
    std::shared_ptr<ChatMessage> m_message;
    // The shared record, changed in place by a task toggle.
    ChatMessagePtr m_record;
    BubbleContext m_context;
    BubbleLinkHosts m_hosts;
    BubbleTextState m_state;
    QString m_kind = QStringLiteral("text");
    bool m_ownSide = false;
    QString m_avatarName;
    std::optional<TdFileRef> m_avatarFile;
    bool m_showNameLine = false;
    QColor m_nameColor;
    int m_role = -1;
    QString m_roleLabel;
    qint64 m_emojiStatus = 0;
    bool m_showMeta = true;
    bool m_groupImages = true;
    bool m_darkTheme = false;
    QString m_timeText;
    QString m_viewsText;
    int m_ticks = 0;
    QVariantList m_reactions;
    QList<BubbleTextBlock> m_blocks;
    QList<BubbleTextBlock> m_translation;
    QVariantList m_textBlocks;
    int m_textRevision = 0;
    QVariantList m_translationBlocks;
    bool m_emojiOnly = false;
    bool m_hasCaption = false;
    QString m_forwardedFrom;
    QString m_videoDuration;
    bool m_fileCaption = false;
    BubbleBlocks::FloatingMeta m_float;
    BubbleLinkPreviewItem m_preview;
    QVariantList m_richBlocks;
    QVariantList m_buttonRows;
    MessageButtonRows m_inlineRows;
    QList<QList<BubbleTextSpan>> m_pieces;
};

// One message as its bubble shows it: built from the record and its context, with the typed
// values MessageBubble.qml binds to; a changed record or context is patched in, and only the
// properties whose values differ notify. Taps come back as signals.
class MessageBubbleModel : public QObject, private MessageBubbleData {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built from a message")

    Q_PROPERTY(QString messageId READ messageIdText CONSTANT)
    // service, call, animatedSticker, videoSticker, dice, video, staticSticker, photo, music,
    // location, voice, checklist, document, text.
    Q_PROPERTY(QString kind READ kind CONSTANT)
    // Photo, video, sticker or dice: drawn by the media view.
    Q_PROPERTY(bool isMedia READ isMedia CONSTANT)
    // Neither text, media nor a service message: one of the cards.
    Q_PROPERTY(bool isCard READ isCard CONSTANT)
    Q_PROPERTY(QString serviceText READ serviceText NOTIFY serviceTextChanged)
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

    Q_PROPERTY(QVariantList textBlocks READ textBlocks NOTIFY textChanged)
    // The text has runs or blocks to show.
    Q_PROPERTY(bool hasText READ hasText NOTIFY textChanged)
    // Counts the text's rebuilds (a spoiler revealed, a quote toggled); runs redraw on it.
    Q_PROPERTY(int textRevision READ textRevision NOTIFY textChanged)
    Q_PROPERTY(bool emojiOnly READ emojiOnly NOTIFY emojiOnlyChanged)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(QString forwardedFrom READ forwardedFrom NOTIFY forwardedFromChanged)
    Q_PROPERTY(bool showTranslation READ showTranslation NOTIFY showTranslationChanged)
    Q_PROPERTY(bool isTranslating READ isTranslating NOTIFY isTranslatingChanged)
    Q_PROPERTY(QVariantList translationBlocks READ translationBlocks NOTIFY textChanged)

    Q_PROPERTY(bool hasCaption READ hasCaption NOTIFY hasCaptionChanged)
    Q_PROPERTY(bool groupsCaption READ groupsCaption NOTIFY groupsCaptionChanged)
    Q_PROPERTY(QString imageFileId READ imageFileId NOTIFY imageFileIdChanged)
    Q_PROPERTY(QString imageThumbnailId READ imageThumbnailId NOTIFY imageThumbnailIdChanged)
    Q_PROPERTY(QByteArray imageMiniThumbnail READ imageMiniThumbnail NOTIFY imageMiniThumbnailChanged)
    Q_PROPERTY(QString stickerFileId READ stickerFileId NOTIFY stickerFileIdChanged)
    Q_PROPERTY(QString videoDurationText READ videoDurationText NOTIFY videoDurationTextChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)
    // -1 while unknown.
    Q_PROPERTY(double uploadProgress READ uploadProgress NOTIFY uploadProgressChanged)
    Q_PROPERTY(QString diceEmoji READ diceEmoji NOTIFY diceEmojiChanged)
    Q_PROPERTY(QString diceValueText READ diceValueText NOTIFY diceValueTextChanged)
    // The label of a card this bubble has no view of its own for.
    Q_PROPERTY(QString cardLabel READ cardLabel NOTIFY cardLabelChanged)

    // Reply quote.
    Q_PROPERTY(bool hasReply READ hasReply NOTIFY hasReplyChanged)
    Q_PROPERTY(QString replySenderName READ replySenderName NOTIFY replySenderNameChanged)
    Q_PROPERTY(QString replyDateLabel READ replyDateLabel NOTIFY replyDateLabelChanged)
    Q_PROPERTY(QString replyText READ replyText NOTIFY replyTextChanged)
    // Link preview card.
    Q_PROPERTY(bool hasLinkPreview READ hasLinkPreview NOTIFY hasLinkPreviewChanged)
    Q_PROPERTY(BubbleLinkPreviewItem linkPreview READ linkPreview NOTIFY linkPreviewChanged)
    // BubbleRichBlockItem list.
    Q_PROPERTY(QVariantList richBlocks READ richBlocks NOTIFY richBlocksChanged)
    Q_PROPERTY(bool hasRichBlocks READ hasRichBlocks NOTIFY hasRichBlocksChanged)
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
    // Call card.
    Q_PROPERTY(QString callText READ callText NOTIFY callTextChanged)
    Q_PROPERTY(bool callAlarm READ callAlarm NOTIFY callAlarmChanged)
    Q_PROPERTY(bool callIsVideo READ callIsVideo NOTIFY callIsVideoChanged)
    // Checklist card.
    Q_PROPERTY(QString checklistTitle READ checklistTitle NOTIFY checklistChanged)
    Q_PROPERTY(QString checklistCounter READ checklistCounter NOTIFY checklistChanged)
    Q_PROPERTY(QVariantList checklistTasks READ checklistTasks NOTIFY checklistChanged)
    Q_PROPERTY(bool canMarkTasks READ canMarkTasks NOTIFY canMarkTasksChanged)
    // Location card.
    Q_PROPERTY(QString locationTitle READ locationTitle NOTIFY locationTitleChanged)
    Q_PROPERTY(QString locationAddress READ locationAddress NOTIFY locationAddressChanged)
    Q_PROPERTY(double latitude READ latitude NOTIFY latitudeChanged)
    Q_PROPERTY(double longitude READ longitude NOTIFY longitudeChanged)
    // File card: name, size and kind glyph; the caption is the text blocks.
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileNameChanged)
    Q_PROPERTY(QString fileSizeText READ fileSizeText NOTIFY fileSizeTextChanged)
    Q_PROPERTY(QString fileExtension READ fileExtension NOTIFY fileExtensionChanged)
    Q_PROPERTY(bool hasFileCaption READ hasFileCaption NOTIFY hasFileCaptionChanged)
    // Own side while the file is being sent: the upload glyph replaces the file glyph.
    Q_PROPERTY(bool fileUploading READ fileUploading NOTIFY fileUploadingChanged)
    // Document row: the TDLib file (0 without one), its size in bytes, downloaded at parse.
    Q_PROPERTY(qint64 fileId READ fileId NOTIFY fileIdChanged)
    Q_PROPERTY(bool hasDocument READ hasDocument NOTIFY hasDocumentChanged)
    Q_PROPERTY(qint64 fileSize READ fileSize NOTIFY fileSizeChanged)
    Q_PROPERTY(bool fileDownloaded READ fileDownloaded NOTIFY fileDownloadedChanged)
    // Voice note card: file (0 without one), seconds, TDLib's packed waveform.
    Q_PROPERTY(qint64 voiceFileId READ voiceFileId NOTIFY voiceFileIdChanged)
    Q_PROPERTY(int voiceDuration READ voiceDuration NOTIFY voiceDurationChanged)
    Q_PROPERTY(QByteArray voiceWaveform READ voiceWaveform NOTIFY voiceWaveformChanged)
    // Music card; files are 0 when absent.
    Q_PROPERTY(QString musicTitle READ musicTitle NOTIFY musicTitleChanged)
    Q_PROPERTY(QString musicPerformer READ musicPerformer NOTIFY musicPerformerChanged)
    Q_PROPERTY(qint64 musicFileId READ musicFileId NOTIFY musicFileIdChanged)
    Q_PROPERTY(qint64 musicCoverFileId READ musicCoverFileId NOTIFY musicCoverFileIdChanged)
    Q_PROPERTY(int musicDuration READ musicDuration NOTIFY musicDurationChanged)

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
    QString kind() const { return m_kind; }
    bool isMedia() const;
    bool isCard() const { return m_kind != u"text" && m_kind != u"service" && !isMedia(); }
    QString serviceText() const { return m_message && m_message->isService ? m_message->text : QString(); }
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

    QVariantList textBlocks() const { return m_textBlocks; }
    bool hasText() const { return !m_textBlocks.isEmpty(); }
    int textRevision() const { return m_textRevision; }
    bool emojiOnly() const { return m_emojiOnly; }
    double fontSize() const { return m_emojiOnly ? 34 : 14; }
    QString forwardedFrom() const { return m_forwardedFrom; }
    bool showTranslation() const;
    bool isTranslating() const { return m_message && m_message->isTranslating; }
    QVariantList translationBlocks() const { return m_translationBlocks; }

    bool hasCaption() const { return m_hasCaption; }
    bool groupsCaption() const { return m_hasCaption && m_groupImages; }
    QString imageFileId() const
    {
        return m_message && m_message->image ? QString::number(m_message->image->id) : QString();
    }
    QString imageThumbnailId() const;
    QByteArray imageMiniThumbnail() const;
    QString stickerFileId() const;
    QString videoDurationText() const { return m_videoDuration; }
    bool isSending() const { return m_message && m_message->isSending; }
    double uploadProgress() const { return m_message && m_message->uploadProgress ? *m_message->uploadProgress : -1; }
    QString diceEmoji() const;
    QString diceValueText() const;
    QString cardLabel() const;

    // Sizes that depend on the row width and the screen.
    Q_INVOKABLE double bubbleMaxWidth(double layoutWidth) const;
    Q_INVOKABLE QSizeF mediaSize(double layoutWidth) const;
    Q_INVOKABLE QSizeF stickerSize() const;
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
    bool hasLinkPreview() const { return m_message && m_message->linkPreview; }
    BubbleLinkPreviewItem linkPreview() const { return m_preview; }
    QVariantList richBlocks() const { return m_richBlocks; }
    bool hasRichBlocks() const { return !m_richBlocks.isEmpty(); }
    bool floatsMeta() const { return m_float.wraps; }
    double floatBottomPadding() const { return m_float.bottomPadding; }
    bool floatChips() const { return m_float.chips; }
    bool floatMeta() const { return m_float.meta; }
    // A location's meta sits over its map, so it gets the dark pill as media do.
    bool floatMetaPill() const { return m_float.pill || (m_float.meta && m_kind == u"location"); }
    QVariantList buttonRows() const { return m_buttonRows; }
    bool showCommentRow() const;
    bool hasButtons() const { return showCommentRow() || !m_buttonRows.isEmpty(); }
    QString commentText() const;
    QString callText() const;
    bool callAlarm() const;
    bool callIsVideo() const { return m_message && m_message->callIsVideo; }
    QString checklistTitle() const;
    QString checklistCounter() const;
    QVariantList checklistTasks() const;
    bool canMarkTasks() const { return m_message && m_message->checklist && m_message->checklist->canMarkTasksAsDone; }
    QString locationTitle() const;
    QString locationAddress() const;
    double latitude() const { return m_message && m_message->location ? m_message->location->latitude : 0; }
    double longitude() const { return m_message && m_message->location ? m_message->location->longitude : 0; }
    QString fileName() const { return m_message && m_message->document ? m_message->document->fileName : QString(); }
    QString fileSizeText() const;
    QString fileExtension() const;
    bool hasFileCaption() const { return m_fileCaption; }
    bool fileUploading() const { return m_ownSide && m_message && m_message->isSending; }
    qint64 fileId() const;
    bool hasDocument() const { return m_message && m_message->document; }
    qint64 fileSize() const { return m_message && m_message->document ? m_message->document->size : 0; }
    bool fileDownloaded() const { return m_message && m_message->document && m_message->document->isDownloaded; }
    qint64 voiceFileId() const;
    int voiceDuration() const;
    QByteArray voiceWaveform() const;
    QString musicTitle() const;
    QString musicPerformer() const;
    qint64 musicFileId() const;
    qint64 musicCoverFileId() const;
    int musicDuration() const;

    // The link preview's picture box in a card that wide; empty without a picture.
    Q_INVOKABLE QSizeF linkPreviewImageSize(double cardWidth) const;
    // The quote's fill for the bubble's own fill.
    Q_INVOKABLE QColor replyQuoteBackground(const QColor &bubbleFill, bool dark) const;
    // A cell, caption or description text by its key, as rich text.
    Q_INVOKABLE QString pieceHtml(int key, const QColor &text, const QColor &link, const QColor &codeBackground,
                                  double fontSize) const;
    // A table block as one rich-text table: grid lines between cells, header and body fills,
    // column widths from the widest cell within 72..180.
    struct TableColors {
        QColor text, link, empty, grid, headerFill, bodyFill;
    };
    QString tableHtml(int blockIndex, const TableColors &colors) const;
    Q_INVOKABLE QString tableHtml(int blockIndex, const QColor &text, const QColor &link, const QColor &empty,
                                  const QColor &grid, const QColor &headerFill, const QColor &bodyFill) const
    {
        return tableHtml(blockIndex, TableColors{text, link, empty, grid, headerFill, bodyFill});
    }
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
    void checklistChanged();
    void checklistTaskToggled(qint64 taskId, bool done);
    void serviceTextChanged();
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
    void emojiOnlyChanged();
    void fontSizeChanged();
    void forwardedFromChanged();
    void showTranslationChanged();
    void isTranslatingChanged();
    void hasCaptionChanged();
    void groupsCaptionChanged();
    void imageFileIdChanged();
    void imageThumbnailIdChanged();
    void imageMiniThumbnailChanged();
    void stickerFileIdChanged();
    void videoDurationTextChanged();
    void isSendingChanged();
    void uploadProgressChanged();
    void diceEmojiChanged();
    void diceValueTextChanged();
    void cardLabelChanged();
    void hasReplyChanged();
    void replySenderNameChanged();
    void replyDateLabelChanged();
    void replyTextChanged();
    void hasLinkPreviewChanged();
    void linkPreviewChanged();
    void richBlocksChanged();
    void hasRichBlocksChanged();
    void floatsMetaChanged();
    void floatBottomPaddingChanged();
    void floatChipsChanged();
    void floatMetaChanged();
    void floatMetaPillChanged();
    void buttonRowsChanged();
    void showCommentRowChanged();
    void hasButtonsChanged();
    void commentTextChanged();
    void callTextChanged();
    void callAlarmChanged();
    void callIsVideoChanged();
    void canMarkTasksChanged();
    void locationTitleChanged();
    void locationAddressChanged();
    void latitudeChanged();
    void longitudeChanged();
    void fileNameChanged();
    void fileSizeTextChanged();
    void fileExtensionChanged();
    void hasFileCaptionChanged();
    void fileUploadingChanged();
    void fileIdChanged();
    void hasDocumentChanged();
    void fileSizeChanged();
    void fileDownloadedChanged();
    void voiceFileIdChanged();
    void voiceDurationChanged();
    void voiceWaveformChanged();
    void musicTitleChanged();
    void musicPerformerChanged();
    void musicFileIdChanged();
    void musicCoverFileIdChanged();
    void musicDurationChanged();

private:
    void assign(ChatMessagePtr record, const BubbleContext &context);
    void syncReactionModel();
    void buildText();
    void buildBlocks();
    int addPiece(const QString &text, const QList<MessageTextEntity> &entities);
    static QVariantList itemsOf(const QList<BubbleTextBlock> &blocks);

    // Kept across patches: the chips' view stays bound to it.
    BubbleReactionListModel *m_reactionModel = nullptr;
};
