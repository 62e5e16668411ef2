/*
 * Turns a message record and its context into the properties a bubble view shows, and sends the
 * view's taps on as signals. A new bubble is filled by assign(), then gets its parts and its
 * reaction rows, which read what assign() worked out. For a changed message, patch() fills a
 * second model, compares the two property by property, and either takes over the new data with the
 * needed signals or refuses and changes nothing. Revealed spoilers and expanded quotes live in
 * m_state; a change there runs buildText() again.
 */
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
#include <QTextDocument>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

bool setting(const char *key, bool fallback)
{
    auto prefs = Preferences::shared();
    if (!prefs)
        return fallback;
    return prefs->getBool(QString::fromLatin1(key)).value_or(fallback);
}

// Adds the notify signal of each property from first on, but those skipped, that reads
// otherwise on next; false when such a property has none.
bool collectChanged(const QObject &now, const QObject &next, int first, std::initializer_list<int> skip,
                    QVarLengthArray<int, 16> &notify)
{
    const QMetaObject &meta = *now.metaObject();
    // Going through the meta-object means a newly added property is compared without any change
    // here. Starting at first leaves out inherited ones such as objectName.
    for (int i = first; i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        // Values are compared as QVariant, which uses the operator== of a gadget type; without
        // one, equal items would count as changed.
        if (std::find(skip.begin(), skip.end(), i) != skip.end() || property.read(&now) == property.read(&next))
            continue;
        // A view could not learn of this change, so the caller has to give up patching.
        if (!property.hasNotifySignal())
            return false;
        // Properties may share a signal; listing it once makes it fire once.
        if (!notify.contains(property.notifySignalIndex()))
            notify.append(property.notifySignalIndex());
    }
    return true;
}

// The indexes belong to the target's own class, and the signals are invoked without arguments, so
// a notify signal must take none.
void emitAll(QObject *target, const QVarLengthArray<int, 16> &signals_)
{
    const QMetaObject &meta = *target->metaObject();
    for (int index : signals_)
        meta.method(index).invoke(target, Qt::DirectConnection);
}

} // namespace

MessageBubbleModel::MessageBubbleModel(QObject *parent)
    : QObject(parent),
      m_reactionModel(new BubbleReactionListModel(this))
{
    // Makes a slot that repeats a typed signal as requested(), with a kind and the arguments as a
    // list. One handler can then serve every kind connected below. Only the pointer to the kind is
    // captured, so it has to be a string literal.
    const auto relay = [this](const char *kind) {
        return
            [this, kind](auto... args) { emit requested(QString::fromLatin1(kind), {QVariant::fromValue(args)...}); };
    };
    connect(this, &MessageBubbleModel::openLinkRequested, this, relay("openLink"));
    connect(this, &MessageBubbleModel::commandRequested, this, relay("command"));
    connect(this, &MessageBubbleModel::profileRequested, this, relay("profile"));
    connect(this, &MessageBubbleModel::jumpRequested, this, relay("jump"));
    connect(this, &MessageBubbleModel::buttonPressed, this, relay("button"));
    connect(this, &MessageBubbleModel::commentsRequested, this, relay("comments"));
    connect(this, &MessageBubbleModel::callRequested, this, relay("call"));
    connect(this, &MessageBubbleModel::locationRequested, this, relay("location"));
    connect(this, &MessageBubbleModel::checklistTaskToggled, this, relay("checklistTask"));
}

std::unique_ptr<MessageBubbleModel> MessageBubbleModel::build(ChatMessagePtr message, const BubbleContext &context,
                                                              QObject *parent)
{
    auto model = std::make_unique<MessageBubbleModel>(parent);
    // The order matters: makeParts() needs the kind and message that assign() sets, and
    // syncReactionModel() needs its reactions.
    model->assign(std::move(message), context);
    model->makeParts();
    model->syncReactionModel();
    return model;
}

// The parts are children of this bubble and keep reading its data, so they have to be made on the
// object that will own them.
void MessageBubbleModel::makeParts()
{
    m_content = makeBubbleContentPart(m_kind, *this, this);
    if (BubbleFileRowPart::isFileRow(*m_message))
        m_fileRow = new BubbleFileRowPart(*this, this);
}

void MessageBubbleModel::syncReactionModel()
{
    QList<BubbleReactionItem> items;
    items.reserve(m_reactions.size());
    for (const QVariant &item : std::as_const(m_reactions))
        items << item.value<BubbleReactionItem>();
    m_reactionModel->setItems(items);
}

// Expects a freshly made model: reactions are appended and several fields are set only under a
// condition, so old values would remain. A caller that wants to keep spoiler and quote state must
// set m_state first. With previous given, texts whose inputs are unchanged are taken from it.
void MessageBubbleModel::assign(ChatMessagePtr record, const BubbleContext &context, const MessageBubbleData *previous)
{
    MessageBubbleModel &m = *this;
    m.m_record = std::move(record);
    m.m_message = std::make_shared<ChatMessage>(*m.m_record);
    m.m_context = context;
    m.m_hosts = BubbleLinkHosts::fromPreferences();
    const ChatMessage &msg = *m.m_message;
    const bool isGroup = context.chatKind == BubbleContext::Group;
    const bool isChannel = context.chatKind == BubbleContext::Channel;
    m.m_kind = BubbleMetrics::contentKind(msg);
    // Channel posts stay on the other side even when they are outgoing.
    m.m_ownSide = msg.isOutgoing && !isChannel;
    m.m_showMeta = setting("showMessageMetaIndicators", true);
    m.m_groupImages = setting("groupImageMessages", true);

    const bool named = isGroup && msg.senderName && !msg.senderName->isEmpty();
    if (m.m_ownSide) {
        m.m_avatarName = AppStrings::t(context.selfLabel.isEmpty() ? u"chatMeLabel"_s : context.selfLabel);
        m.m_avatarFile = context.selfPhoto;
    } else {
        // A group message without a sender name falls back to the title of the chat.
        m.m_avatarName = named ? *msg.senderName : context.peerTitle;
        m.m_avatarFile = isGroup ? std::optional<TdFileRef>(msg.senderPhoto) : context.peerPhoto;
    }
    m.m_showNameLine = !isChannel && isGroup && named && !m.m_ownSide && !context.groupedWithPrevious;
    // Left as an invalid colour when the setting is off or the sender is not premium.
    if (setting("showChatPremiumNameColors", true) && msg.senderIsPremium)
        m.m_nameColor = BubbleMetrics::senderAccentColor(msg.senderAccentColorId, AppTheme::shared().brand());
    if (msg.senderRole) {
        // 0 is the owner, 1 an admin, 2 any other role; -1 remains when the message has no role.
        // The number is set even if the setting below hides the label.
        m.m_role = *msg.senderRole == MemberRole::owner ? 0 : *msg.senderRole == MemberRole::admin ? 1 : 2;
        if (setting("showMemberTags", true))
            m.m_roleLabel = BubbleMetrics::trimmed(msg.senderTitle.value_or(QString()));
    }
    if (setting("showChatPremiumEmojiStatus", true) && msg.senderIsPremium)
        m.m_emojiStatus = msg.senderEmojiStatusId;

    // A patch mostly changes counters: what is worked out from the date and the text is kept.
    const ChatMessage *was = previous && previous->m_message ? previous->m_message.get() : nullptr;
    if (was && was->date == msg.date)
        m.m_timeText = previous->m_timeText;
    else
        m.m_timeText = msg.date > 0 ? DateText::bubbleLabelAt(msg.date) : QString();
    m.m_viewsText = msg.viewCount > 0 ? BubbleMetrics::compactViewCount(msg.viewCount) : QString();
    m.m_ticks = int(BubbleMetrics::ticks(msg, m.m_ownSide, context.isRead));
    for (const auto &reaction : msg.reactions) {
        BubbleReactionItem item;
        item.customEmojiId = reaction.customEmojiId;
        // A custom emoji goes before a plain one, so an item never carries both.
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
    using K = BubbleMetrics::ContentKind;
    m.m_hasCaption = (m.m_kind == K::Photo || m.m_kind == K::Video) && !BubbleMetrics::isPlaceholderMediaText(msg);
    m.m_fileCaption = m.m_kind == K::Document && !BubbleMetrics::isPlaceholderMediaText(msg);
    // The check walks through the whole text, so its result is reused while the text is the same.
    // The earlier kind must be Text too, since other kinds store false without looking.
    if (m.m_kind != K::Text)
        m.m_emojiOnly = false;
    else if (was && previous->m_kind == K::Text && was->text == msg.text)
        m.m_emojiOnly = previous->m_emojiOnly;
    else
        m.m_emojiOnly = BubbleText::isEmojiOnlyText(msg.text);
    // The revision counted here is provisional: patch() sets it after comparing the blocks. At
    // revision 4, equal blocks keep 4 and changed ones give 5.
    if (was && m.sameTextInputs(*previous)) {
        ++m.m_textRevision;
        m.m_blocks = previous->m_blocks;
        m.m_translation = previous->m_translation;
        m.m_textBlocks = previous->m_textBlocks;
        m.m_translationBlocks = previous->m_translationBlocks;
    } else {
        m.buildText();
    }
    m.buildBlocks();
}

// Returns false when the change cannot be taken in place, with this bubble's own fields and parts
// untouched. Everything is worked out on next first, and nothing is written here until the last
// comparison has passed.
bool MessageBubbleModel::patch(ChatMessagePtr message, const BubbleContext &context)
{
    MessageBubbleModel next;
    // Must come before assign(), which builds the text from this state; otherwise revealed
    // spoilers and expanded quotes would close with each patch.
    next.m_state = m_state;
    next.assign(std::move(message), context, this);
    // What the invokables read is kept for the bubble's lifetime: sizes and the rich pieces.
    constexpr double probeWidth = 320;
    const ChatMessage &before = *m_message;
    const ChatMessage &after = *next.m_message;
    // Both previews are measured at the same probe width, so a difference comes from the previews
    // themselves. A preview image that appears or goes also counts, as one side is then empty.
    auto previewBox = [](const ChatMessage &m) {
        return m.linkPreview ? BubbleBlocks::linkPreviewImageSize(*m.linkPreview, probeWidth) : std::nullopt;
    };
    if (before.imageWidth != after.imageWidth || before.imageHeight != after.imageHeight || m_pieces != next.m_pieces
        || previewBox(before) != previewBox(after))
        return false;
    // Runs are drawn again when their spans changed.
    next.m_textRevision
        = m_blocks == next.m_blocks && m_translation == next.m_translation ? m_textRevision : m_textRevision + 1;
    // The chips' rows and the content part are this bubble's own and take the new values in
    // place.
    static const int chips = staticMetaObject.indexOfProperty("reactionModel");
    // These properties hold objects of each bubble's own, and next has no parts yet, so comparing
    // them would report changes that are not there.
    static const int content = staticMetaObject.indexOfProperty("content");
    static const int fileRow = staticMetaObject.indexOfProperty("fileRow");
    QVarLengthArray<int, 16> notify;
    if (!collectChanged(*this, next, staticMetaObject.propertyOffset(), {chips, content, fileRow}, notify))
        return false;
    // The parts read their bubble's data: the kind is the same, so next's parts are of their types.
    next.makeParts();
    // A file row has to exist on both sides or on neither, as none is made or removed during a
    // patch.
    if (!m_fileRow != !next.m_fileRow)
        return false;
    // Starts at the properties of the base part class, so those of the concrete part are included
    // and those of QObject are not.
    const int partFirst = BubbleContentPart::staticMetaObject.propertyOffset();
    QVarLengthArray<int, 16> notifyContent;
    QVarLengthArray<int, 16> notifyFileRow;
    if (!collectChanged(*m_content, *next.m_content, partFirst, {}, notifyContent)
        || (m_fileRow && !collectChanged(*m_fileRow, *next.m_fileRow, partFirst, {}, notifyFileRow)))
        return false;
    // Moves only the data base class: this bubble keeps its parts, reaction model and connections,
    // and the parts of next go with it on return. The comparisons above had to be done by now,
    // since the old values are gone after this line.
    static_cast<MessageBubbleData &>(*this) = std::move(static_cast<MessageBubbleData &>(next));
    syncReactionModel();
    // The signals wait until the data and the reaction rows are in place, so a handler that reads
    // another property already sees its new value.
    emitAll(this, notify);
    emitAll(m_content, notifyContent);
    if (m_fileRow)
        emitAll(m_fileRow, notifyFileRow);
    return true;
}

QVariantList MessageBubbleModel::itemsOf(const QList<BubbleTextBlock> &blocks)
{
    // Indexed by BubbleTextBlock::Kind, so the order must match that enum: Run, Pre, Quote,
    // MetaLine.
    static const char *kinds[] = {"run", "pre", "quote", "meta"};
    QVariantList items;
    for (int i = 0; i < blocks.size(); ++i) {
        const auto &block = blocks[i];
        BubbleTextItem item;
        item.kind = QString::fromLatin1(kinds[block.kind]);
        // The view hands this position back to blockHtml(), runHtml() and writeRun(), so it has to
        // be the place in the block list.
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

// Rebuilds both block lists and the items made from them out of the message and m_state. It also
// runs on a bubble already shown, which is why the lists are cleared where nothing applies.
// Callers outside assign() emit textChanged() themselves.
void MessageBubbleModel::buildText()
{
    ++m_textRevision;
    const ChatMessage &msg = *m_message;
    // With reactions present the text leaves no place for the meta row in its last line.
    const bool inlineMeta = m_showMeta && msg.reactions.isEmpty();
    if (m_kind == BubbleMetrics::ContentKind::Text || m_hasCaption || m_fileCaption)
        m_blocks = BubbleText::richTextRuns(msg.text, msg.textEntities, inlineMeta, m_state, m_hosts);
    else
        m_blocks.clear();
    m_translation.clear();
    // While a translation is under way the list stays empty, although showTranslation() is already
    // true.
    if (showTranslation() && !msg.isTranslating)
        m_translation = BubbleText::richTextRuns(msg.translationText.value_or(QString()), msg.translationEntities,
                                                 false, m_state, m_hosts);
    m_textBlocks = itemsOf(m_blocks);
    m_translationBlocks = itemsOf(m_translation);
}

// The last block that carries the meta row decides. A right-to-left run ends on the left, so the
// row belongs there; other block kinds answer false.
bool MessageBubbleModel::metaOnLeft() const
{
    for (auto block = m_blocks.crbegin(); block != m_blocks.crend(); ++block) {
        if (block->inlineMeta)
            return block->kind == BubbleTextBlock::Run && BubbleText::spansPlainText(block->spans).isRightToLeft();
    }
    return false;
}

// Must name everything buildText() reads: an input missing here would leave old blocks standing
// after a patch. Reactions count only by being empty or not, so going from one to two keeps the
// text, while going from none to one builds it again. The previous data must hold a message.
bool MessageBubbleModel::sameTextInputs(const MessageBubbleData &previous) const
{
    const ChatMessage &now = *m_message;
    const ChatMessage &was = *previous.m_message;
    return m_kind == previous.m_kind && m_hasCaption == previous.m_hasCaption && m_fileCaption == previous.m_fileCaption
        && m_showMeta == previous.m_showMeta && now.reactions.isEmpty() == was.reactions.isEmpty()
        && m_state == previous.m_state && m_hosts == previous.m_hosts && now.text == was.text
        && now.textEntities == was.textEntities && now.isTranslating == was.isTranslating
        && now.translationText == was.translationText && now.translationEntities == was.translationEntities;
}

bool MessageBubbleModel::showTranslation() const
{
    return m_message
        && (m_message->isTranslating || (m_message->translationText && !m_message->translationText->isEmpty()));
}

// An index outside the list gives an empty string.
QString MessageBubbleModel::blockHtml(bool translation, int index, const QColor &text, const QColor &link,
                                      const QColor &codeBackground) const
{
    const auto &blocks = translation ? m_translation : m_blocks;
    if (index < 0 || index >= blocks.size())
        return {};
    const auto &block = blocks[index];
    double size = BubbleTextPart::fontSizeOf(*this);
    // Code is tested first, so it keeps size 13 inside a translation too; quotes and other
    // translated text get 14.
    if (block.kind == BubbleTextBlock::Pre)
        size = 13;
    else if (block.kind == BubbleTextBlock::Quote || translation)
        size = 14;
    return BubbleText::spansHtml(block.spans, {text, link, codeBackground, size});
}

QString MessageBubbleModel::runHtml(bool translation, int index, const QColor &text, const QColor &link,
                                    const QColor &codeBackground, int lineHeightPx, double trailingSpace,
                                    int emojiGeneration) const
{
    const QString body = blockHtml(translation, index, text, link, codeBackground);
    // The fixed line height keeps lines equally tall whatever they hold, and pre-wrap keeps
    // repeated spaces and line breaks that rich text would otherwise fold.
    QString html = u"<div style=\"line-height:"_s + QString::number(lineHeightPx)
        + u"px; -qt-line-height-type:fixed; white-space:pre-wrap\">"_s + body;
    if (const QString room = BubbleText::trailingRoom(trailingSpace); !room.isEmpty())
        html += u"<span style=\"font-size:%1px\">"_s.arg(BubbleText::kTrailingRoomPixelSize) + room + u"</span>"_s;
    html += u"</div>"_s;
    // The comment shows nothing, but makes the string differ for each generation. Without it the
    // markup would be the same after an emoji image arrives, and a binding would see no change.
    if (runHasCustomEmoji(translation, index))
        html += u"<!--"_s + QString::number(emojiGeneration) + u"-->"_s;
    return html;
}

// Fills the document in one of two ways that have to look alike, so html should be the runHtml()
// result for the same arguments. It goes unused for a plain run.
void MessageBubbleModel::writeRun(QQuickTextDocument *target, bool translation, int index, const QString &html,
                                  const QColor &text, int lineHeightPx, double trailingSpace) const
{
    if (!target || !target->textDocument())
        return;
    QTextDocument *document = target->textDocument();
    const auto &blocks = translation ? m_translation : m_blocks;
    if (index >= 0 && index < blocks.size() && BubbleText::isPlainRun(blocks[index].spans)) {
        BubbleText::writePlainRun(document, blocks[index].spans, text, lineHeightPx, trailingSpace);
        return;
    }
    document->setHtml(html);
}

bool MessageBubbleModel::runHasCustomEmoji(bool translation, int index) const
{
    const auto &blocks = translation ? m_translation : m_blocks;
    if (index < 0 || index >= blocks.size())
        return false;
    return std::any_of(blocks[index].spans.cbegin(), blocks[index].spans.cend(),
                       [](const BubbleTextSpan &span) { return span.kind == BubbleTextSpan::CustomEmoji; });
}

double MessageBubbleModel::bubbleMaxWidth(double layoutWidth) const
{
    return BubbleMetrics::bubbleMaxWidth(layoutWidth);
}

int MessageBubbleModel::cachePx(double logical, double devicePixelRatio) const
{
    return BubbleMetrics::cachePx(logical, devicePixelRatio);
}

// Undoes the address that encodeTap() put into the markup. Links, commands and profiles leave as
// signals, which the constructor also repeats as requested(); spoilers and copying are handled
// here.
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
        // The key has to be in the set before the rebuild, which reads it to draw the spoiler
        // open. One already revealed returned above, without a needless redraw.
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
    // remove() tells whether the key was there: if so the quote is now collapsed, if not it is
    // added and expands.
    if (!m_state.expandedQuotes.remove(key))
        m_state.expandedQuotes.insert(key);
    buildText();
    emit textChanged();
}

void MessageBubbleModel::copyText(const QString &text)
{
    // Empty text leaves the clipboard as it was and announces nothing.
    if (text.isEmpty())
        return;
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    emit textCopied(text);
}

void MessageBubbleModel::tapReaction(int index)
{
    // The index comes from the view and is checked against the current list, which may have become
    // shorter. The reaction itself is not changed here, only reported.
    if (index >= 0 && index < m_reactions.size())
        emit reactionToggled(index);
}

void MessageBubbleModel::holdReaction(int index)
{
    if (index >= 0 && index < m_reactions.size())
        emit reactionUsersRequested(index);
}
