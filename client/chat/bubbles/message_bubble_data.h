#pragma once

#include "bubble_block_items.h"
#include "bubble_blocks.h"
#include "bubble_metrics.h"
#include "bubble_text.h"
#include "tdlib/chat_message.h"

#include <QColor>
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
    BubbleMetrics::ContentKind m_kind = BubbleMetrics::ContentKind::Text;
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
