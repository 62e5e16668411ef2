#pragma once

#include "bubble_block_items.h"
#include "bubble_blocks.h"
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
};

// One reaction chip.
struct BubbleReactionItem {
    Q_GADGET
    Q_PROPERTY(QString emoji MEMBER emoji CONSTANT)
    Q_PROPERTY(QString customEmojiId READ customEmojiIdText CONSTANT)
    Q_PROPERTY(int count MEMBER count CONSTANT)
    Q_PROPERTY(bool chosen MEMBER chosen CONSTANT)
public:
    QString emoji;
    qint64 customEmojiId = 0;
    int count = 0;
    bool chosen = false;
    QString customEmojiIdText() const { return customEmojiId ? QString::number(customEmojiId) : QString(); }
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
};

// One message as its bubble shows it: built once from the record and its context, with
// the typed values MessageBubble.qml binds to. Taps come back as signals.
class MessageBubbleModel : public QObject {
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
    Q_PROPERTY(QString serviceText READ serviceText CONSTANT)
    Q_PROPERTY(bool ownSide READ ownSide CONSTANT)
    Q_PROPERTY(bool isChannel READ isChannel CONSTANT)
    Q_PROPERTY(bool showAvatar READ showAvatar CONSTANT)
    // The avatar keeps its place but is not drawn under a grouped message.
    Q_PROPERTY(bool avatarHidden READ avatarHidden CONSTANT)
    Q_PROPERTY(QString avatarName READ avatarName CONSTANT)
    Q_PROPERTY(QString avatarFileId READ avatarFileId CONSTANT)
    Q_PROPERTY(QByteArray avatarMiniThumbnail READ avatarMiniThumbnail CONSTANT)
    Q_PROPERTY(bool showNameLine READ showNameLine CONSTANT)
    Q_PROPERTY(QString senderName READ senderName CONSTANT)
    // Invalid: the secondary text colour.
    Q_PROPERTY(QColor senderNameColor READ senderNameColor CONSTANT)
    Q_PROPERTY(bool senderNameBold READ senderNameBold CONSTANT)
    // -1 none, else the MemberRoleKind value; the tag's own label when member tags are on.
    Q_PROPERTY(int role READ role CONSTANT)
    Q_PROPERTY(QString roleLabel READ roleLabel CONSTANT)
    Q_PROPERTY(QString emojiStatusId READ emojiStatusId CONSTANT)
    Q_PROPERTY(bool isRepeatTail READ isRepeatTail CONSTANT)

    Q_PROPERTY(bool showMeta READ showMeta CONSTANT)
    Q_PROPERTY(QString timeText READ timeText CONSTANT)
    Q_PROPERTY(bool isEdited READ isEdited CONSTANT)
    Q_PROPERTY(QString viewsText READ viewsText CONSTANT)
    // 0 none, 1 failed, 2 sending, 3 read, 4 sent.
    Q_PROPERTY(int ticks READ ticks CONSTANT)
    Q_PROPERTY(QVariantList reactions READ reactions CONSTANT)
    Q_PROPERTY(bool hasReactions READ hasReactions CONSTANT)

    Q_PROPERTY(QVariantList textBlocks READ textBlocks NOTIFY textChanged)
    // The text has runs or blocks to show.
    Q_PROPERTY(bool hasText READ hasText NOTIFY textChanged)
    // Counts the text's rebuilds (a spoiler revealed, a quote toggled); runs redraw on it.
    Q_PROPERTY(int textRevision READ textRevision NOTIFY textChanged)
    Q_PROPERTY(bool emojiOnly READ emojiOnly CONSTANT)
    Q_PROPERTY(double fontSize READ fontSize CONSTANT)
    Q_PROPERTY(QString forwardedFrom READ forwardedFrom CONSTANT)
    Q_PROPERTY(bool showTranslation READ showTranslation CONSTANT)
    Q_PROPERTY(bool isTranslating READ isTranslating CONSTANT)
    Q_PROPERTY(QVariantList translationBlocks READ translationBlocks NOTIFY textChanged)

    Q_PROPERTY(bool hasCaption READ hasCaption CONSTANT)
    Q_PROPERTY(bool groupsCaption READ groupsCaption CONSTANT)
    Q_PROPERTY(QString imageFileId READ imageFileId CONSTANT)
    Q_PROPERTY(QString imageThumbnailId READ imageThumbnailId CONSTANT)
    Q_PROPERTY(QByteArray imageMiniThumbnail READ imageMiniThumbnail CONSTANT)
    Q_PROPERTY(QString stickerFileId READ stickerFileId CONSTANT)
    Q_PROPERTY(QString videoDurationText READ videoDurationText CONSTANT)
    Q_PROPERTY(bool isSending READ isSending CONSTANT)
    // -1 while unknown.
    Q_PROPERTY(double uploadProgress READ uploadProgress CONSTANT)
    Q_PROPERTY(QString diceEmoji READ diceEmoji CONSTANT)
    Q_PROPERTY(QString diceValueText READ diceValueText CONSTANT)
    // The label of a card this bubble has no view of its own for.
    Q_PROPERTY(QString cardLabel READ cardLabel CONSTANT)

    // Reply quote.
    Q_PROPERTY(bool hasReply READ hasReply CONSTANT)
    Q_PROPERTY(QString replySenderName READ replySenderName CONSTANT)
    Q_PROPERTY(QString replyDateLabel READ replyDateLabel CONSTANT)
    Q_PROPERTY(QString replyText READ replyText CONSTANT)
    // Link preview card.
    Q_PROPERTY(bool hasLinkPreview READ hasLinkPreview CONSTANT)
    Q_PROPERTY(BubbleLinkPreviewItem linkPreview READ linkPreview CONSTANT)
    // BubbleRichBlockItem list.
    Q_PROPERTY(QVariantList richBlocks READ richBlocks CONSTANT)
    Q_PROPERTY(bool hasRichBlocks READ hasRichBlocks CONSTANT)
    // Meta and reaction chips floating over a non-text content.
    Q_PROPERTY(bool floatsMeta READ floatsMeta CONSTANT)
    Q_PROPERTY(double floatBottomPadding READ floatBottomPadding CONSTANT)
    Q_PROPERTY(bool floatChips READ floatChips CONSTANT)
    Q_PROPERTY(bool floatMeta READ floatMeta CONSTANT)
    Q_PROPERTY(bool floatMetaPill READ floatMetaPill CONSTANT)
    // Inline keyboard: rows of BubbleButtonItem; comment row.
    Q_PROPERTY(QVariantList buttonRows READ buttonRows CONSTANT)
    Q_PROPERTY(bool showCommentRow READ showCommentRow CONSTANT)
    // Inline keyboard rows or the comment row under the content.
    Q_PROPERTY(bool hasButtons READ hasButtons CONSTANT)
    Q_PROPERTY(QString commentText READ commentText CONSTANT)
    // Call card.
    Q_PROPERTY(QString callText READ callText CONSTANT)
    Q_PROPERTY(bool callAlarm READ callAlarm CONSTANT)
    Q_PROPERTY(bool callIsVideo READ callIsVideo CONSTANT)
    // Checklist card.
    Q_PROPERTY(QString checklistTitle READ checklistTitle NOTIFY checklistChanged)
    Q_PROPERTY(QString checklistCounter READ checklistCounter NOTIFY checklistChanged)
    Q_PROPERTY(QVariantList checklistTasks READ checklistTasks NOTIFY checklistChanged)
    Q_PROPERTY(bool canMarkTasks READ canMarkTasks CONSTANT)
    // Location card.
    Q_PROPERTY(QString locationTitle READ locationTitle CONSTANT)
    Q_PROPERTY(QString locationAddress READ locationAddress CONSTANT)
    Q_PROPERTY(double latitude READ latitude CONSTANT)
    Q_PROPERTY(double longitude READ longitude CONSTANT)
    // File card: name, size and kind glyph; the caption is the text blocks.
    Q_PROPERTY(QString fileName READ fileName CONSTANT)
    Q_PROPERTY(QString fileSizeText READ fileSizeText CONSTANT)
    Q_PROPERTY(QString fileExtension READ fileExtension CONSTANT)
    Q_PROPERTY(bool hasFileCaption READ hasFileCaption CONSTANT)
    // Own side while the file is being sent: the upload glyph replaces the file glyph.
    Q_PROPERTY(bool fileUploading READ fileUploading CONSTANT)
    // Document row: the TDLib file (0 without one), its size in bytes, downloaded at parse.
    Q_PROPERTY(qint64 fileId READ fileId CONSTANT)
    Q_PROPERTY(bool hasDocument READ hasDocument CONSTANT)
    Q_PROPERTY(qint64 fileSize READ fileSize CONSTANT)
    Q_PROPERTY(bool fileDownloaded READ fileDownloaded CONSTANT)
    // Voice note card: file (0 without one), seconds, TDLib's packed waveform.
    Q_PROPERTY(qint64 voiceFileId READ voiceFileId CONSTANT)
    Q_PROPERTY(int voiceDuration READ voiceDuration CONSTANT)
    Q_PROPERTY(QByteArray voiceWaveform READ voiceWaveform CONSTANT)
    // Music card; files are 0 when absent.
    Q_PROPERTY(QString musicTitle READ musicTitle CONSTANT)
    Q_PROPERTY(QString musicPerformer READ musicPerformer CONSTANT)
    Q_PROPERTY(qint64 musicFileId READ musicFileId CONSTANT)
    Q_PROPERTY(qint64 musicCoverFileId READ musicCoverFileId CONSTANT)
    Q_PROPERTY(int musicDuration READ musicDuration CONSTANT)

public:
    explicit MessageBubbleModel(QObject *parent = nullptr);
    static std::unique_ptr<MessageBubbleModel> build(ChatMessagePtr message, const BubbleContext &context,
                                                     QObject *parent = nullptr);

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
    QByteArray avatarMiniThumbnail() const { return m_avatarFile ? m_avatarFile->miniThumb.value_or(QByteArray()) : QByteArray(); }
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
    QString imageFileId() const { return m_message && m_message->image ? QString::number(m_message->image->id) : QString(); }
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
    void openLinkRequested(const QString &link);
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

private:
    void buildText();
    void buildBlocks();
    int addPiece(const QString &text, const QList<MessageTextEntity> &entities);
    static QVariantList itemsOf(const QList<BubbleTextBlock> &blocks);

    ChatMessagePtr m_message;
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
