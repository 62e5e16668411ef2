#include "composer_target.h"

#include "l10n/app_strings.h"
#include "tdlib/json_helpers.h"

bool MessageSenderOption::sameSender(const QJsonObject &other) const
{
    const QString type = sender.value(QStringLiteral("@type")).toString();
    if (type.isEmpty() || type != other.value(QStringLiteral("@type")).toString())
        return false;
    const auto key = type == u"messageSenderChat" ? QLatin1StringView("chat_id") : QLatin1StringView("user_id");
    return TdJson::integer(sender, key) == TdJson::integer(other, key);
}

QString ComposerTarget::inputPlaceholder() const
{
    return m_inputPlaceholder.isEmpty() ? AppStrings::t(QStringLiteral("chatMessageInputPlaceholder")) : m_inputPlaceholder;
}

QString ComposerTarget::selfLabel() const
{
    return m_selfName.isEmpty() ? AppStrings::t(QStringLiteral("chatMeLabel")) : m_selfName;
}

void ComposerTarget::setDraftText(const QString &text)
{
    if (m_draftText == text)
        return;
    m_draftText = text;
    emit changed();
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
    count = std::max<qint64>(count, 0);
    if (m_paidMessageStarCount == count)
        return;
    m_paidMessageStarCount = count;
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

void ComposerTarget::setEdit(ChatMessagePtr message)
{
    if (message) {
        m_replyTarget.reset();
        if (!m_editTarget)
            m_draftKeptForEdit = m_draftText;
        m_editTarget = std::move(message);
        m_draftText = m_editTarget->editableComposerText();
    } else {
        m_editTarget.reset();
        if (m_draftKeptForEdit) {
            m_draftText = *m_draftKeptForEdit;
            m_draftKeptForEdit.reset();
        }
    }
    emit changed();
}

void ComposerTarget::setReply(ChatMessagePtr message)
{
    if (message && m_editTarget) {
        m_editTarget.reset();
        m_draftKeptForEdit.reset();
    }
    m_replyTarget = std::move(message);
    emit changed();
}

void ComposerTarget::consumeSendState()
{
    m_editTarget.reset();
    m_draftKeptForEdit.reset();
    m_replyTarget.reset();
    m_sendDate.reset();
}
