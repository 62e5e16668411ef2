#include "message_bubble_model.h"

#include "bubble_metrics.h"
#include "components/date_text.h"
#include "l10n/app_strings.h"
#include "l10n/telegram_text.h"
#include "platform/preferences.h"
#include "theme/app_theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QVarLengthArray>

using namespace Qt::StringLiterals;

namespace {

bool setting(const char *key, bool fallback)
{
    auto prefs = Preferences::shared();
    if (!prefs)
        return fallback;
    return prefs->getBool(QString::fromLatin1(key)).value_or(fallback);
}

QString kindName(BubbleMetrics::ContentKind kind)
{
    using K = BubbleMetrics::ContentKind;
    switch (kind) {
    case K::Service:
        return u"service"_s;
    case K::Call:
        return u"call"_s;
    case K::AnimatedSticker:
        return u"animatedSticker"_s;
    case K::VideoSticker:
        return u"videoSticker"_s;
    case K::Dice:
        return u"dice"_s;
    case K::Video:
        return u"video"_s;
    case K::StaticSticker:
        return u"staticSticker"_s;
    case K::Photo:
        return u"photo"_s;
    case K::Music:
        return u"music"_s;
    case K::Location:
        return u"location"_s;
    case K::Voice:
        return u"voice"_s;
    case K::Checklist:
        return u"checklist"_s;
    case K::Document:
        return u"document"_s;
    case K::Text:
        return u"text"_s;
    }
    return u"text"_s;
}

} // namespace

MessageBubbleModel::MessageBubbleModel(QObject *parent)
    : QObject(parent),
      m_reactionModel(new BubbleReactionListModel(this))
{}

std::unique_ptr<MessageBubbleModel> MessageBubbleModel::build(ChatMessagePtr message, const BubbleContext &context,
                                                              QObject *parent)
{
    auto model = std::make_unique<MessageBubbleModel>(parent);
    model->assign(std::move(message), context);
    model->syncReactionModel();
    return model;
}

void MessageBubbleModel::syncReactionModel()
{
    QList<BubbleReactionItem> items;
    items.reserve(m_reactions.size());
    for (const QVariant &item : std::as_const(m_reactions))
        items << item.value<BubbleReactionItem>();
    m_reactionModel->setItems(items);
}

void MessageBubbleModel::assign(ChatMessagePtr record, const BubbleContext &context)
{
    MessageBubbleModel &m = *this;
    m.m_record = std::move(record);
    m.m_message = std::make_shared<ChatMessage>(*m.m_record);
    m.m_context = context;
    m.m_hosts = BubbleLinkHosts::fromPreferences();
    const ChatMessage &msg = *m.m_message;
    const bool isGroup = context.chatKind == BubbleContext::Group;
    const bool isChannel = context.chatKind == BubbleContext::Channel;
    m.m_kind = kindName(BubbleMetrics::contentKind(msg));
    m.m_ownSide = msg.isOutgoing && !isChannel;
    m.m_showMeta = setting("showMessageMetaIndicators", true);
    m.m_groupImages = setting("groupImageMessages", true);

    const bool named = isGroup && msg.senderName && !msg.senderName->isEmpty();
    if (m.m_ownSide) {
        m.m_avatarName = AppStrings::t(context.selfLabel.isEmpty() ? u"chatMeLabel"_s : context.selfLabel);
        m.m_avatarFile = context.selfPhoto;
    } else {
        m.m_avatarName = named ? *msg.senderName : context.peerTitle;
        m.m_avatarFile = isGroup ? std::optional<TdFileRef>(msg.senderPhoto) : context.peerPhoto;
    }
    m.m_showNameLine = !isChannel && isGroup && named && !m.m_ownSide && !context.groupedWithPrevious;
    if (setting("showChatPremiumNameColors", true) && msg.senderIsPremium)
        m.m_nameColor = BubbleMetrics::senderAccentColor(msg.senderAccentColorId, AppTheme::shared().brand());
    if (msg.senderRole) {
        m.m_role = *msg.senderRole == MemberRole::owner ? 0 : *msg.senderRole == MemberRole::admin ? 1 : 2;
        if (setting("showMemberTags", true))
            m.m_roleLabel = BubbleMetrics::trimmed(msg.senderTitle.value_or(QString()));
    }
    if (setting("showChatPremiumEmojiStatus", true) && msg.senderIsPremium)
        m.m_emojiStatus = msg.senderEmojiStatusId;

    m.m_timeText = msg.date > 0 ? DateText::bubbleLabelAt(msg.date) : QString();
    m.m_viewsText = msg.viewCount > 0 ? BubbleMetrics::compactViewCount(msg.viewCount) : QString();
    m.m_ticks = int(BubbleMetrics::ticks(msg, m.m_ownSide, context.isRead));
    for (const auto &reaction : msg.reactions) {
        BubbleReactionItem item;
        item.customEmojiId = reaction.customEmojiId;
        item.emoji = reaction.customEmojiId ? QString() : reaction.emoji.value_or(QString());
        item.count = int(reaction.totalCount);
        item.chosen = reaction.isChosen;
        m.m_reactions.append(QVariant::fromValue(item));
    }
    if (msg.forwardSenderName && !msg.forwardSenderName->isEmpty())
        m.m_forwardedFrom = telegramText(u"messageBubbleForwardedFrom"_s, {{u"value1"_s, *msg.forwardSenderName}});
    if (msg.videoDuration && *msg.videoDuration > 0)
        m.m_videoDuration = BubbleMetrics::durationString(*msg.videoDuration);
    // Photos and videos carry captions; the text of a sticker or a dice is its emoji.
    m.m_hasCaption = (m.m_kind == u"photo" || m.m_kind == u"video") && !BubbleMetrics::isPlaceholderMediaText(msg);
    m.m_fileCaption = m.m_kind == u"document" && !BubbleMetrics::isPlaceholderMediaText(msg);
    m.m_emojiOnly = m.m_kind == u"text" && BubbleText::isEmojiOnlyText(msg.text);
    m.buildText();
    m.buildBlocks();
}

bool MessageBubbleModel::patch(ChatMessagePtr message, const BubbleContext &context)
{
    MessageBubbleModel next;
    next.m_state = m_state;
    next.assign(std::move(message), context);
    // What the invokables read is kept for the bubble's lifetime: sizes and the rich pieces.
    constexpr double probeWidth = 320;
    const ChatMessage &before = *m_message;
    const ChatMessage &after = *next.m_message;
    if (before.imageWidth != after.imageWidth || before.imageHeight != after.imageHeight || m_pieces != next.m_pieces
        || linkPreviewImageSize(probeWidth) != next.linkPreviewImageSize(probeWidth))
        return false;
    // Runs are drawn again when their spans changed.
    next.m_textRevision
        = m_blocks == next.m_blocks && m_translation == next.m_translation ? m_textRevision : m_textRevision + 1;
    const QMetaObject &meta = staticMetaObject;
    // The chips' rows are this bubble's own and take the new values in place.
    static const int chips = meta.indexOfProperty("reactionModel");
    QVarLengthArray<int, 16> notify;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        if (i == chips || property.read(this) == property.read(&next))
            continue;
        if (!property.hasNotifySignal())
            return false;
        if (!notify.contains(property.notifySignalIndex()))
            notify.append(property.notifySignalIndex());
    }
    static_cast<MessageBubbleData &>(*this) = std::move(static_cast<MessageBubbleData &>(next));
    syncReactionModel();
    for (int index : std::as_const(notify))
        meta.method(index).invoke(this, Qt::DirectConnection);
    return true;
}

QVariantList MessageBubbleModel::itemsOf(const QList<BubbleTextBlock> &blocks)
{
    static const char *kinds[] = {"run", "pre", "quote", "meta"};
    QVariantList items;
    for (int i = 0; i < blocks.size(); ++i) {
        const auto &block = blocks[i];
        BubbleTextItem item;
        item.kind = QString::fromLatin1(kinds[block.kind]);
        item.index = i;
        item.plainText = BubbleText::spansPlainText(block.spans);
        item.language = block.language;
        item.key = block.key;
        item.expandable = block.expandable;
        item.expanded = block.expanded;
        item.inlineMeta = block.inlineMeta;
        items.append(QVariant::fromValue(item));
    }
    return items;
}

void MessageBubbleModel::buildText()
{
    ++m_textRevision;
    const ChatMessage &msg = *m_message;
    const bool inlineMeta = m_showMeta && msg.reactions.isEmpty();
    if (m_kind == u"text" || m_hasCaption || m_fileCaption)
        m_blocks = BubbleText::richTextRuns(msg.text, msg.textEntities, inlineMeta, m_state, m_hosts);
    else
        m_blocks.clear();
    m_translation.clear();
    if (showTranslation() && !msg.isTranslating)
        m_translation = BubbleText::richTextRuns(msg.translationText.value_or(QString()), msg.translationEntities,
                                                 false, m_state, m_hosts);
    m_textBlocks = itemsOf(m_blocks);
    m_translationBlocks = itemsOf(m_translation);
}

bool MessageBubbleModel::isMedia() const
{
    static const QStringList kinds{u"photo"_s,        u"video"_s,         u"animatedSticker"_s,
                                   u"videoSticker"_s, u"staticSticker"_s, u"dice"_s};
    return kinds.contains(m_kind);
}

bool MessageBubbleModel::showTranslation() const
{
    return m_message
        && (m_message->isTranslating || (m_message->translationText && !m_message->translationText->isEmpty()));
}

QString MessageBubbleModel::blockHtml(bool translation, int index, const QColor &text, const QColor &link,
                                      const QColor &codeBackground) const
{
    const auto &blocks = translation ? m_translation : m_blocks;
    if (index < 0 || index >= blocks.size())
        return {};
    const auto &block = blocks[index];
    double size = fontSize();
    if (block.kind == BubbleTextBlock::Pre)
        size = 13;
    else if (block.kind == BubbleTextBlock::Quote || translation)
        size = 14;
    return BubbleText::spansHtml(block.spans, {text, link, codeBackground, size});
}

QString MessageBubbleModel::imageThumbnailId() const
{
    if (!m_message || !m_message->image || !m_message->image->thumbnail)
        return {};
    return QString::number(m_message->image->thumbnail->id);
}

QByteArray MessageBubbleModel::imageMiniThumbnail() const
{
    if (!m_message || !m_message->image)
        return {};
    return m_message->image->miniThumb.value_or(QByteArray());
}

QString MessageBubbleModel::stickerFileId() const
{
    if (!m_message)
        return {};
    if (m_message->animatedSticker)
        return QString::number(m_message->animatedSticker->id);
    if (m_message->videoSticker)
        return QString::number(m_message->videoSticker->id);
    return {};
}

QString MessageBubbleModel::diceEmoji() const
{
    if (!m_message)
        return {};
    return m_message->diceEmoji.value_or(m_message->text);
}

QString MessageBubbleModel::diceValueText() const
{
    return m_message && m_message->diceValue ? QString::number(*m_message->diceValue) : QString();
}

QString MessageBubbleModel::cardLabel() const
{
    if (!m_message)
        return {};
    const ChatMessage &m = *m_message;
    if (m.document)
        return m.document->fileName;
    if (m.music)
        return m.music->title;
    if (m.location)
        return m.location->title.value_or(QString());
    return m.text;
}

double MessageBubbleModel::bubbleMaxWidth(double layoutWidth) const
{
    return BubbleMetrics::bubbleMaxWidth(layoutWidth);
}

QSizeF MessageBubbleModel::mediaSize(double layoutWidth) const
{
    if (!m_message)
        return {};
    return BubbleMetrics::imageDisplaySize(m_message->imageWidth, m_message->imageHeight, layoutWidth);
}

QSizeF MessageBubbleModel::stickerSize() const
{
    if (!m_message)
        return {120, 120};
    return BubbleMetrics::stickerSize(m_message->imageWidth, m_message->imageHeight);
}

int MessageBubbleModel::cachePx(double logical, double devicePixelRatio) const
{
    return BubbleMetrics::cachePx(logical, devicePixelRatio);
}

void MessageBubbleModel::activate(const QString &href)
{
    const BubbleTapTarget target = BubbleText::decodeTap(href);
    switch (target.kind) {
    case BubbleTapTarget::None:
        return;
    case BubbleTapTarget::OpenLink:
        emit openLinkRequested(target.value, target.label);
        return;
    case BubbleTapTarget::SendCommand:
        emit commandRequested(target.value);
        return;
    case BubbleTapTarget::OpenProfile:
        emit profileRequested(target.userId, target.value);
        return;
    case BubbleTapTarget::RevealSpoiler:
        if (m_state.revealedSpoilers.contains(target.value))
            return;
        m_state.revealedSpoilers.insert(target.value);
        buildText();
        emit textChanged();
        return;
    case BubbleTapTarget::CopyText:
        copyText(target.value);
        return;
    }
}

void MessageBubbleModel::toggleQuote(const QString &key)
{
    if (!m_state.expandedQuotes.remove(key))
        m_state.expandedQuotes.insert(key);
    buildText();
    emit textChanged();
}

void MessageBubbleModel::copyText(const QString &text)
{
    if (text.isEmpty())
        return;
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    emit textCopied(text);
}

void MessageBubbleModel::tapReaction(int index)
{
    if (index >= 0 && index < m_reactions.size())
        emit reactionToggled(index);
}

void MessageBubbleModel::holdReaction(int index)
{
    if (index >= 0 && index < m_reactions.size())
        emit reactionUsersRequested(index);
}
