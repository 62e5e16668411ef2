#pragma once

#include "contacts_requests.h"
#include "person_rows.h"
#include "tdlib/chat_summary.h"
#include "tdlib/contact.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

class TdClient;

// The contacts tab's lists: the user's contacts, bots (contacts that are bots and bots met
// in private chats), and the groups and channels the user belongs to. Loaded on the first
// appear(); groups and channels follow the chat updates while the model lives. Chats that
// updates name are looked up together once per burst, from the account's chat store first.
class ContactsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The four lists, sorted by lower-cased name or title.
    Q_PROPERTY(PersonRows *contacts READ contacts CONSTANT)
    Q_PROPERTY(PersonRows *bots READ bots CONSTANT)
    Q_PROPERTY(PersonRows *groups READ groups CONSTANT)
    Q_PROPERTY(PersonRows *channels READ channels CONSTANT)
    // Contacts (and the bots among them) are loading; cleared after the first batch.
    Q_PROPERTY(bool loadingContacts READ loadingContacts NOTIFY loadingChanged)
    // Groups and channels are loading; cleared once one is known or the prefetch ends.
    Q_PROPERTY(bool loadingChats READ loadingChats NOTIFY loadingChanged)
    // The shown segment: 0 contacts, 1 groups, 2 channels, 3 bots.
    Q_PROPERTY(int segment READ segment WRITE setSegment NOTIFY segmentChanged)
    // Unlocked with the decoy PIN: every segment shows its empty state only.
    Q_PROPERTY(bool decoyActive READ decoyActive NOTIFY decoyActiveChanged)
    // What the segment shows: its rows (null when none are shown), else the spinner or the
    // empty state's string key.
    Q_PROPERTY(PersonRows *shownRows READ shownRows NOTIFY shownChanged)
    Q_PROPERTY(bool shownAreChats READ shownAreChats NOTIFY segmentChanged)
    Q_PROPERTY(bool showsSpinner READ showsSpinner NOTIFY shownChanged)
    Q_PROPERTY(QString emptyKey READ emptyKey NOTIFY shownChanged)
    // The own avatar of the header: the literal "chatMeLabel" until getMe answers.
    Q_PROPERTY(QString meName READ meName NOTIFY meChanged)
    Q_PROPERTY(qint64 mePhotoFileId READ mePhotoFileId NOTIFY meChanged)
public:
    static constexpr int kContactLimit = 300;
    static constexpr int kBatchSize = 40;
    static constexpr int kListLimit = 100;
    static constexpr int kListPasses = 8;
    static constexpr std::chrono::milliseconds kPassGap{20};
    // Chat updates that arrive within this time are looked up together.
    static constexpr int kCoalesceMs = 16;

    explicit ContactsViewModel(QObject *parent = nullptr);
    // client: nullptr for the client of the engine that made it.
    explicit ContactsViewModel(TdClient *client, QObject *parent = nullptr);
    ~ContactsViewModel() override;

    // The decoy state's reader; the app lock's unless set.
    void setDecoyReader(std::function<bool()> reader);
    // Reads the decoy state again.
    Q_INVOKABLE void refreshDecoy();

    PersonRows *contacts() const { return m_contactRows; }
    PersonRows *bots() const { return m_botRows; }
    PersonRows *groups() const { return m_groupRows; }
    PersonRows *channels() const { return m_channelRows; }
    bool loadingContacts() const { return m_loadingContacts; }
    bool loadingChats() const { return m_loadingChats; }
    int segment() const { return m_segment; }
    void setSegment(int segment);
    bool decoyActive() const { return m_decoy; }
    PersonRows *shownRows() const;
    bool shownAreChats() const { return m_segment == 1 || m_segment == 2; }
    bool showsSpinner() const;
    QString emptyKey() const;
    QString meName() const { return m_meName; }
    qint64 mePhotoFileId() const { return m_mePhotoFileId; }

    // The first call loads everything and starts following updates; later ones do nothing.
    Q_INVOKABLE void appear();

    // The first prefetch of groups and channels has ended.
    bool chatsPrefetched() const { return m_chatsPrefetched; }
    // Whether chats that updates named are still waiting to be filed or being filed.
    bool filingPending() const { return m_flushTimer.isActive() || !m_pendingChats.isEmpty() || m_filingsInFlight > 0; }
    const QList<Contact> &contactList() const { return m_contacts; }
    QList<Contact> botList() const;
    QList<ChatSummaryPtr> groupList() const { return sortedChats(m_groupsById); }
    QList<ChatSummaryPtr> channelList() const { return sortedChats(m_channelsById); }

    // A chat list's key: "main", "archive" or "folder:<id>".
    static QString chatListKey(const QJsonObject &list);
    static bool isBotUser(const QJsonObject &user);
    static Contact contactFromUser(qint64 userId, const QJsonObject &user);
    static void sortContacts(QList<Contact> &contacts);

signals:
    // After every change of the lists or the loading flags.
    void changed();
    void loadingChanged();
    void segmentChanged();
    void decoyActiveChanged();
    void shownChanged();
    void meChanged();

private:
    TdClient *client() const;
    QCoro::Task<ContactsAnswer> ask(QJsonObject request);
    QCoro::Task<std::optional<QJsonObject>> userObject(qint64 userId);
    QCoro::Task<> loadContacts();
    QCoro::Task<> loadMe();
    void subscribe();
    QCoro::Task<> prefetchChats();
    QCoro::Task<> hydrateChatList(QJsonObject list);
    QCoro::Task<> prefetchChatList(QJsonObject list);
    QCoro::Task<bool> loadChatList(QJsonObject list);
    QCoro::Task<> fileChats(QList<qint64> ids);
    QCoro::Task<> fileChatById(qint64 chatId);
    QCoro::Task<> ingestChat(QJsonObject chat, bool notify);
    QCoro::Task<> resolveBot(qint64 userId);
    QCoro::Task<> flushPendingChats();
    void onUpdate(const QJsonObject &update);
    void ingest(const ChatSummaryPtr &summary, bool notify);
    void removeChat(qint64 chatId);
    ChatSummaryPtr chatById(qint64 chatId) const;
    void finishChatsLoadingIfReady(bool force);
    void setLoadingContacts(bool loading);
    void setLoadingChats(bool loading);
    void publishContacts();
    void publishBots();
    void publishChats();
    void notify();
    // A listed chat's place: its lower-cased title, then its id.
    struct ChatKey {
        QString key;
        qint64 id = 0;
    };
    static bool keyLess(const ChatKey &a, const ChatKey &b);
    static QList<std::pair<ChatKey, ChatSummaryPtr>> keyedChats(const QHash<qint64, ChatSummaryPtr> &chats);
    static QList<ChatSummaryPtr> sortedChats(const QHash<qint64, ChatSummaryPtr> &chats);
    static PersonRow chatRow(const ChatSummary &chat);
    void publishChatList(const QHash<qint64, ChatSummaryPtr> &chats, QList<ChatKey> &order, PersonRows *rows);
    // A shown chat whose title or photo changed: its row moves to its new place alone.
    // False when the chat is not shown as the order has it.
    bool replaceChat(const ChatSummary &chat);
    static QList<PersonRow> contactRows(const QList<Contact> &contacts);

    QPointer<TdClient> m_client;
    PersonRows *m_contactRows;
    PersonRows *m_botRows;
    PersonRows *m_groupRows;
    PersonRows *m_channelRows;
    std::function<bool()> m_decoyReader;
    bool m_decoy = false;
    bool m_appeared = false;
    bool m_chatsPrefetched = false;
    bool m_loadingContacts = true;
    bool m_loadingChats = true;
    int m_segment = 0;
    QString m_meName = QStringLiteral("chatMeLabel");
    qint64 m_mePhotoFileId = 0;
    QList<Contact> m_contacts;
    QHash<qint64, Contact> m_botsById;
    QHash<qint64, ChatSummaryPtr> m_groupsById;
    QHash<qint64, ChatSummaryPtr> m_channelsById;
    // The shown groups' and channels' keys, in their rows' order.
    QList<ChatKey> m_groupOrder;
    QList<ChatKey> m_channelOrder;
    QSet<qint64> m_botLookups;
    // Private-chat peers that turned out not to be bots: not asked again.
    QSet<qint64> m_notBots;
    QSet<QString> m_listsInFlight;
    QSet<QString> m_listsExhausted;
    // Chats named by updates, looked up together at the next flush.
    QSet<qint64> m_pendingChats;
    QTimer m_flushTimer;
    int m_filingsInFlight = 0;
    int m_subscription = 0;
};
