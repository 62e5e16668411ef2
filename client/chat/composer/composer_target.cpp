/*
 * Holds the chat state that the composer reads, and announces its changes through one changed()
 * signal that does not say what moved. Most setters here compare first, so setting an equal value
 * stays silent. Text, reply and edit live in the draft session instead, and consumeSendState()
 * clears what belongs to a single send.
 */
#include "composer_target.h"

#include "l10n/app_strings.h"
#include "tdlib/json_helpers.h"

bool MessageSenderOption::sameSender(const QJsonObject &other) const
{
    const QString type = sender.value(QStringLiteral("@type")).toString();
    // Two objects without a type never match, not even each other.
    if (type.isEmpty() || type != other.value(QStringLiteral("@type")).toString())
        return false;
    // The type decides which id is compared, and since the types are equal by now, one key serves
    // both. User 5 and chat 5 therefore stay different.
    const auto key = type == u"messageSenderChat" ? QLatin1StringView("chat_id") : QLatin1StringView("user_id");
    return TdJson::integer(sender, key) == TdJson::integer(other, key);
}

// A session passed in is shared, not copied, and is used through a plain pointer, so it must stay
// alive while the target uses it.
ComposerTarget::ComposerTarget(QObject *parent, DraftSession *draft)
    : QObject(parent),
      m_draft(draft ? draft : new DraftSession(this))
{}

QString ComposerTarget::inputPlaceholder() const
{
    const QString text = chatInputPlaceholder();
    return text.isEmpty() ? AppStrings::t(QStringLiteral("chatMessageInputPlaceholder")) : text;
}

QString ComposerTarget::selfLabel() const
{
    const QString name = selfName();
    return name.isEmpty() ? AppStrings::t(QStringLiteral("chatMeLabel")) : name;
}

void ComposerTarget::setReplyKeyboard(std::optional<ReplyKeyboardMarkup> keyboard)
{
    if (m_replyKeyboard == keyboard)
        return;
    m_replyKeyboard = std::move(keyboard);
    emit changed();
}

void ComposerTarget::setSendAsOptions(QList<MessageSenderOption> options, std::optional<MessageSenderOption> selected)
{
    // The list and the selection are replaced together before the signal, so listeners never see a
    // new list with the old selection. Nothing is compared here: each call notifies.
    m_sendAsOptions = std::move(options);
    m_selectedSender = std::move(selected);
    emit changed();
}

void ComposerTarget::setSelectedSender(std::optional<MessageSenderOption> sender)
{
    m_selectedSender = std::move(sender);
    emit changed();
}

void ComposerTarget::setPaidMessageStarCount(qint64 count)
{
    // Clamping comes before the comparison, so -5 over a stored 0 changes nothing and emits
    // nothing.
    count = std::max<qint64>(count, 0);
    if (m_paidMessageStarCount == count)
        return;
    m_paidMessageStarCount = count;
    emit changed();
}

void ComposerTarget::setCanSendMessages(bool can)
{
    if (m_canSendMessages == can)
        return;
    m_canSendMessages = can;
    emit changed();
}

void ComposerTarget::setInputPlaceholder(const QString &text)
{
    if (m_inputPlaceholder == text)
        return;
    m_inputPlaceholder = text;
    emit changed();
}

void ComposerTarget::setSelfName(const QString &name)
{
    if (m_selfName == name)
        return;
    m_selfName = name;
    emit changed();
}

void ComposerTarget::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit changed();
}

void ComposerTarget::setPeerUserId(qint64 id)
{
    if (m_peerUserId == id)
        return;
    m_peerUserId = id;
    emit changed();
}

void ComposerTarget::setBotMenu(ComposerBotMenu menu)
{
    if (m_botMenu == menu)
        return;
    m_botMenu = std::move(menu);
    emit changed();
}

void ComposerTarget::consumeSendState()
{
    // Edit mode ends without bringing back the draft that was set aside for it.
    m_draft->endEditDroppingKept();
    m_draft->takeReply();
    // The date applies to one send; left in place, it would carry over to the next.
    m_sendDate.reset();
}
