#include "forum_split_pane_state.h"

#include "settings/topic_group_display_mode.h"

ForumSplitPaneState::ForumSplitPaneState(QObject *parent) : ForumSplitPaneState(nullptr, parent) {}

ForumSplitPaneState::ForumSplitPaneState(std::shared_ptr<Preferences> store, QObject *parent)
    : QObject(parent),
      m_store(std::move(store))
{}

void ForumSplitPaneState::setChatId(qint64 chatId)
{
    if (m_chatId == chatId)
        return;
    m_chatId = chatId;
    emit chatIdChanged();
    emit modeChanged();
}

QString ForumSplitPaneState::feedKey() const { return QStringLiteral("%1:%2").arg(m_chatId).arg(m_topicId); }

void ForumSplitPaneState::showChatMode()
{
    TopicGroupDisplayPreference::set(TopicGroupDisplayMode::Chat, m_store);
    if (m_mode == Chat)
        return;
    m_mode = Chat;
    emit modeChanged();
}

void ForumSplitPaneState::showChannelMode(qint64 topicId)
{
    TopicGroupDisplayPreference::set(TopicGroupDisplayMode::Channel, m_store);
    if (m_mode == Topics && m_topicId == topicId)
        return;
    m_mode = Topics;
    m_topicId = topicId;
    emit modeChanged();
}
