/*
 * Lists who added the selected reaction of a message, with one tab per reaction. showSelected() is
 * the centre: it shows a stored answer, or starts load() the first time a reaction is selected,
 * and load() stores the answer and calls it again if that tab is still selected. Both m_asked and
 * m_answered are keyed by reactionKey(), and a selected key without an answer counts as loading.
 */
#include "message_actions_reaction_users.h"

#include "chat_request.h"
#include "chat_view_model.h"
#include "tdlib/td_error.h"

using namespace Qt::StringLiterals;

ReactionUsersModel::ReactionUsersModel(ChatViewModel *model, ChatMessagePtr message, const MessageReaction &openedFor,
                                       QObject *parent)
    : QAbstractListModel(parent),
      m_model(model),
      m_message(std::move(message))
{
    // A copy, so the tabs and the selected index stay valid when the message's reactions change
    // later.
    if (m_message)
        m_reactions = m_message->reactions;
    // A reaction no longer on the message opens the first one.
    const QString key = reactionKey(openedFor);
    for (qsizetype i = 0; i < m_reactions.size(); ++i)
        if (reactionKey(m_reactions.at(i)) == key) {
            m_selected = int(i);
            break;
        }
    showSelected();
}

QString ReactionUsersModel::reactionKey(const MessageReaction &reaction)
{
    // A custom id takes precedence over the emoji text, and the prefixes keep the two kinds from
    // sharing a key.
    if (reaction.customEmojiId != 0)
        return u"custom:"_s + QString::number(reaction.customEmojiId);
    return u"emoji:"_s + reaction.emoji.value_or(QString());
}

int ReactionUsersModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant ReactionUsersModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid and out-of-range indexes, so the row access below stays within m_rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MessageReactionUser &row = m_rows.at(index.row());
    switch (role) {
    case NameRole:
        return row.name;
    case PhotoFileIdRole:
        return row.photo ? row.photo->id : 0;
    case DateRole:
        return row.date;
    }
    return {};
}

QHash<int, QByteArray> ReactionUsersModel::roleNames() const
{
    return {{NameRole, "name"}, {PhotoFileIdRole, "photoFileId"}, {DateRole, "date"}};
}

QVariantList ReactionUsersModel::tabs() const
{
    QVariantList out;
    for (qsizetype i = 0; i < m_reactions.size(); ++i) {
        const MessageReaction &r = m_reactions.at(i);
        // The custom id is passed as text because a JavaScript number cannot hold every integer
        // above 2^53 exactly.
        out.append(QVariantMap{{u"text"_s, r.emoji.value_or(QString())},
                               {u"customEmojiId"_s, QString::number(r.customEmojiId)},
                               {u"count"_s, r.totalCount},
                               {u"selected"_s, i == m_selected}});
    }
    return out;
}

void ReactionUsersModel::select(int index)
{
    // The range check keeps m_selected a valid index, which loading() and showSelected() rely on
    // when there are reactions.
    if (index == m_selected || index < 0 || index >= m_reactions.size())
        return;
    m_selected = index;
    showSelected();
}

bool ReactionUsersModel::loading() const
{
    if (m_reactions.isEmpty())
        return false;
    return !m_answered.contains(reactionKey(m_reactions.at(m_selected)));
}

void ReactionUsersModel::showSelected()
{
    QList<MessageReactionUser> rows;
    if (!m_reactions.isEmpty()) {
        const MessageReaction &reaction = m_reactions.at(m_selected);
        const QString key = reactionKey(reaction);
        if (const auto it = m_answered.constFind(key); it != m_answered.cend())
            rows = *it;
        else if (!m_asked.contains(key)) {
            // Keys are not taken out again, so returning to a tab whose answer is still pending
            // starts no second request.
            m_asked.insert(key);
            detachTask(load(reaction));
        }
    }
    // Another tab is another source.
    beginResetModel();
    // While an answer is pending the rows are empty, so the users of the previous tab do not
    // remain under the new one.
    m_rows = rows;
    endResetModel();
    emit changed();
}

// The reaction is taken by value because the coroutine can outlive the reference its caller holds.
QCoro::Task<> ReactionUsersModel::load(MessageReaction reaction)
{
    QPointer<ReactionUsersModel> self(this);
    QList<MessageReactionUser> users;
    if (m_model) {
        try {
            // A TdError leaves the list empty, and that empty list is stored as the answer:
            // loading ends and the request is not repeated.
            users = co_await m_model->reactionUsers(m_message, reaction);
        } catch (const TdError &) {}
    }
    if (!self)
        co_return;
    const QString key = reactionKey(reaction);
    m_answered.insert(key, users);
    // An answer for a tab that is no longer selected is only stored; showSelected() finds it when
    // the tab is chosen again.
    if (!m_reactions.isEmpty() && reactionKey(m_reactions.at(m_selected)) == key)
        showSelected();
}
