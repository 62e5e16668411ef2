#pragma once

#include "conversation_types.h"
#include "tdlib/chat_message.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QVariantList>
#include <optional>

class ChatViewModel;

// The rows of the reaction-users sheet: one tab per reaction of the message, and who added
// the selected one. Each reaction's users are asked once per sheet.
class ReactionUsersModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the conversation for one message")
    // {text, customEmojiId (decimal text, "0" when none), count, selected} per reaction.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE select NOTIFY changed)
    // The selected reaction's users are still being asked.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
public:
    enum Role { NameRole = Qt::UserRole + 1, PhotoFileIdRole, DateRole };

    ReactionUsersModel(ChatViewModel *model, ChatMessagePtr message, const MessageReaction &openedFor,
                       QObject *parent = nullptr);

    // "custom:<id>" for a custom emoji, else "emoji:<emoji>".
    static QString reactionKey(const MessageReaction &reaction);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantList tabs() const;
    int selectedIndex() const { return m_selected; }
    void select(int index);
    bool loading() const;
    const QList<MessageReactionUser> &rows() const { return m_rows; }

signals:
    void changed();

private:
    QCoro::Task<> load(MessageReaction reaction);
    void showSelected();

    QPointer<ChatViewModel> m_model;
    ChatMessagePtr m_message;
    QList<MessageReaction> m_reactions;
    int m_selected = 0;
    // Per reaction key: the users once answered (empty after a failure).
    QHash<QString, QList<MessageReactionUser>> m_answered;
    QSet<QString> m_asked;
    QList<MessageReactionUser> m_rows;
};
