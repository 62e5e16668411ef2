#pragma once

#include "forward_options.h"
#include "tdlib/chat_summary.h"
#include "tdlib/contact.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <memory>

class ChatListViewModel;
class TdClient;

// One row of the chat picker: a chat, or a contact without a private chat yet.
struct ChatPickerEntry {
    ChatSummaryPtr chat;
    std::optional<Contact> contact;

    QString key() const;
    QString title() const;
    QString subtitle() const;
    bool squareAvatar() const;
    bool isSavedMessages() const { return chat && chat->isSavedMessages; }
    // The lower-cased query is a substring of the row's joined texts.
    bool matches(const QString &lowerQuery) const;
};

// The chat picker: the user's chats, then the archived ones, then contacts without a chat,
// Saved Messages first, filtered by the search text. It runs its own chat-list model and
// loads the contacts once; pick() answers through picked().
class ChatPickerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // String-table key of the title.
    Q_PROPERTY(QString titleKey READ titleKey WRITE setTitleKey NOTIFY changed)
    // The forward switches are shown and returned.
    Q_PROPERTY(bool showForwardOptions READ showForwardOptions WRITE setShowForwardOptions NOTIFY changed)
    // The search text as typed.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    // The forward switches; remove-caption is only ever on together with remove-sender.
    Q_PROPERTY(bool removeCaption READ removeCaption WRITE setRemoveCaption NOTIFY changed)
    Q_PROPERTY(bool removeSender READ removeSender WRITE setRemoveSender NOTIFY changed)
    // The contacts are being loaded.
    Q_PROPERTY(bool loadingContacts READ loadingContacts NOTIFY changed)
public:
    enum Role { TitleRole = Qt::UserRole + 1, SubtitleRole, SquareAvatarRole, SavedMessagesRole, PhotoFileIdRole };
    Q_ENUM(Role)

    // At most this many contacts are read.
    static constexpr int kContactLimit = 500;

    explicit ChatPickerModel(QObject *parent = nullptr);
    // client nullptr: the contacts come from the client of the QML engine that made the model.
    explicit ChatPickerModel(TdClient *client, QObject *parent = nullptr);
    ~ChatPickerModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString titleKey() const { return m_titleKey; }
    void setTitleKey(const QString &key);
    bool showForwardOptions() const { return m_showForwardOptions; }
    void setShowForwardOptions(bool show);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool removeCaption() const { return m_removeCaption; }
    void setRemoveCaption(bool on);
    bool removeSender() const { return m_removeSender; }
    void setRemoveSender(bool on);
    bool loadingContacts() const { return m_loadingContacts; }
    ChatListViewModel *chatList() const { return m_chatList.get(); }
    const QList<ChatPickerEntry> &entries() const { return m_entries; }
    const QList<Contact> &contacts() const { return m_contacts; }

    // Starts the chat list and the contact load.
    Q_INVOKABLE void start();
    // Stops the chat list; later answers are dropped.
    Q_INVOKABLE void dispose();
    // Picks a row: a chat at once, a contact after its private chat was made.
    Q_INVOKABLE void pick(int row);
    // Closes without a pick.
    Q_INVOKABLE void cancel();

    // The rows for these lists and query, in order.
    static QList<ChatPickerEntry> filter(const QList<ChatSummaryPtr> &chats, const QList<ChatSummaryPtr> &archived,
                                         const QList<Contact> &contacts, const QString &query);

signals:
    void changed();
    // The user picked a chat; options are the switches when they are shown.
    void picked(const ChatPickerResult &result);
    // The same for QML.
    void chatPicked(qint64 chatId, const QString &title, bool removeCaption, bool removeSender);
    void cancelled();

private:
    QCoro::Task<> loadContacts(quint64 generation);
    QCoro::Task<> pickContact(quint64 generation, Contact contact);
    void finishPick(const ChatSummaryPtr &chat);
    void scheduleRebuild();
    void rebuild();

    TdClient *client() const;

    TdClient *m_client = nullptr;
    std::unique_ptr<ChatListViewModel> m_chatList;
    QList<ChatPickerEntry> m_entries;
    QList<QString> m_keys;
    QList<Contact> m_contacts;
    QString m_titleKey = QStringLiteral("chatForwardToTitle");
    bool m_showForwardOptions = true;
    QString m_query;
    bool m_removeCaption = false;
    bool m_removeSender = false;
    bool m_loadingContacts = false;
    bool m_started = false;
    bool m_done = false;
    quint64 m_generation = 0;
    QTimer m_rebuildTimer;
};
