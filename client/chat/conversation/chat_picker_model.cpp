/*
 * Merges the chat list, the archived chats and the contacts into one searchable list and reports a
 * single pick or a cancel. Changes in the chat models start a zero-delay timer, whose rebuild()
 * runs filter() over all sources and applies the difference to m_keys and m_entries, so views see
 * row operations instead of resets. start() begins the loading. dispose() ends it for good: it
 * sets m_done and bumps m_generation, which the contact coroutines compare after each wait before
 * touching the model.
 */
#include "chat_picker_model.h"

#include "chat_request.h"
#include "chats/chat_list_view_model.h"
#include "chats/list_diff.h"
#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>
#include <QSet>
#include <algorithm>

namespace {

QJsonObject contactsRequest() { return {{"@type", "getContacts"}}; }
QJsonObject userRequest(qint64 userId) { return {{"@type", "getUser"}, {"user_id", userId}}; }
QJsonObject privateChatRequest(qint64 userId)
{
    return {{"@type", "createPrivateChat"}, {"user_id", userId}, {"force", false}};
}

Contact contactFrom(qint64 userId, const QJsonObject &user)
{
    Contact c;
    c.userId = userId;
    c.name = TDParse::userName(user);
    const QJsonObject usernames = user.value("usernames").toObject();
    // Left unset when the user has none. subtitle() falls back to the status text both then and
    // when the name is empty.
    if (usernames.contains("editable_username"))
        c.editableUsername = usernames.value("editable_username").toString();
    c.statusText = TDParse::userStatus(user);
    const QJsonObject photo = user.value("profile_photo").toObject().value("small").toObject();
    if (!photo.isEmpty())
        c.photo = TDParse::fileRef(photo);
    c.isOnline = user.value("status").toObject().value("@type").toString() == u"userStatusOnline";
    return c;
}

} // namespace

// Identifies a row across rebuilds. The prefix keeps the two id ranges apart: chat 42 is "c42" and
// user 42 is "u42", so they never count as the same row in the diff.
QString ChatPickerEntry::key() const
{
    return chat ? QStringLiteral("c%1").arg(chat->id) : QStringLiteral("u%1").arg(contact ? contact->userId : 0);
}

QString ChatPickerEntry::title() const
{
    if (chat)
        return chat->isSavedMessages ? AppStrings::t(QStringLiteral("savedMessagesTitle")) : chat->title;
    return contact ? contact->name : QString();
}

QString ChatPickerEntry::subtitle() const
{
    if (chat)
        return chat->lastMessageText;
    if (!contact)
        return {};
    if (contact->editableUsername && !contact->editableUsername->isEmpty())
        return u'@' + *contact->editableUsername;
    return contact->statusText;
}

bool ChatPickerEntry::squareAvatar() const
{
    return chat && (chat->kind == ChatKind::group || chat->kind == ChatKind::channel);
}

bool ChatPickerEntry::matches(const QString &lowerQuery) const
{
    // The title is listed in its displayed and its stored form, so Saved Messages is found by
    // either. Parts are joined with spaces, so a query can span two of them: title "News" with
    // subtitle "hello" matches "s h".
    const QStringList parts{title(), subtitle(), chat ? chat->lastMessageText : QString(),
                            chat ? chat->title : QString(),
                            contact ? contact->editableUsername.value_or(QString()) : QString()};
    return parts.join(u' ').toLower().contains(lowerQuery);
}

QList<ChatPickerEntry> ChatPickerModel::filter(const QList<ChatSummaryPtr> &chats,
                                               const QList<ChatSummaryPtr> &archived, const QList<Contact> &contacts,
                                               const QString &query)
{
    // Rows are gathered in display order: main chats, archived chats, then contacts. A chat in
    // both lists keeps its first place, through seen. peers collects the users who already have a
    // private, secret or bot chat, so a contact with user id 7 is left out once a chat with user 7
    // is listed.
    QList<ChatPickerEntry> all;
    QSet<qint64> peers;
    QSet<qint64> seen;
    for (const QList<ChatSummaryPtr> *list : {&chats, &archived}) {
        for (const ChatSummaryPtr &chat : *list) {
            // A sponsored chat the user has not joined takes no forwards.
            if (!chat || chat->isProxySponsored || seen.contains(chat->id))
                continue;
            seen.insert(chat->id);
            all.append({chat, std::nullopt});
            if ((chat->kind == ChatKind::privateChat || chat->kind == ChatKind::secret || chat->kind == ChatKind::bot)
                && chat->userId)
                peers.insert(*chat->userId);
        }
    }
    for (const Contact &contact : contacts) {
        if (!peers.contains(contact.userId))
            all.append({nullptr, contact});
    }
    // The stable form moves Saved Messages to the front and keeps the order of the other rows.
    std::stable_partition(all.begin(), all.end(), [](const ChatPickerEntry &e) { return e.isSavedMessages(); });
    // Trimming only decides whether there is a query. "  " shows all rows, while "ann " is
    // searched with its trailing space.
    if (query.trimmed().isEmpty())
        return all;
    const QString lower = query.toLower();
    QList<ChatPickerEntry> out;
    for (const ChatPickerEntry &e : std::as_const(all)) {
        if (e.matches(lower))
            out.append(e);
    }
    return out;
}

ChatPickerModel::ChatPickerModel(QObject *parent) : ChatPickerModel(nullptr, parent) {}

ChatPickerModel::ChatPickerModel(TdClient *client, QObject *parent)
    : QAbstractListModel(parent),
      m_client(client),
      m_chatList(std::make_unique<ChatListViewModel>(client))
{
    // A zero interval fires once control is back in the event loop, so a burst of source signals
    // leads to one rebuild.
    m_rebuildTimer.setSingleShot(true);
    m_rebuildTimer.setInterval(0);
    connect(&m_rebuildTimer, &QTimer::timeout, this, &ChatPickerModel::rebuild);
    for (QAbstractItemModel *source : {static_cast<QAbstractItemModel *>(m_chatList.get()),
                                       static_cast<QAbstractItemModel *>(m_chatList->archivedChats())}) {
        connect(source, &QAbstractItemModel::rowsInserted, this, &ChatPickerModel::scheduleRebuild);
        connect(source, &QAbstractItemModel::rowsRemoved, this, &ChatPickerModel::scheduleRebuild);
        connect(source, &QAbstractItemModel::rowsMoved, this, &ChatPickerModel::scheduleRebuild);
        connect(source, &QAbstractItemModel::dataChanged, this, &ChatPickerModel::scheduleRebuild);
        connect(source, &QAbstractItemModel::modelReset, this, &ChatPickerModel::scheduleRebuild);
    }
}

ChatPickerModel::~ChatPickerModel() { dispose(); }

// Looked up at each call and not in the constructor, because an object made by QML is tied to its
// engine only after construction.
TdClient *ChatPickerModel::client() const { return m_client ? m_client : ClientContext::of(this); }

int ChatPickerModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_entries.size()); }

QVariant ChatPickerModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, out-of-range and child indexes, so the row can be used on m_entries
    // directly.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatPickerEntry &e = m_entries.at(index.row());
    switch (role) {
    case TitleRole:
    case Qt::DisplayRole:
        return e.title();
    case SubtitleRole:
        return e.subtitle();
    case SquareAvatarRole:
        return e.squareAvatar();
    case SavedMessagesRole:
        return e.isSavedMessages();
    case PhotoFileIdRole: {
        // filter() gives a row either a chat or a contact, so without a chat the contact is set. A
        // row without a photo answers 0.
        const std::optional<TdFileRef> &photo = e.chat ? e.chat->photo : e.contact->photo;
        return photo ? photo->id : qint64(0);
    }
    }
    return {};
}

QHash<int, QByteArray> ChatPickerModel::roleNames() const
{
    return {{TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {SquareAvatarRole, "squareAvatar"},
            {SavedMessagesRole, "savedMessages"},
            {PhotoFileIdRole, "photoFileId"}};
}

void ChatPickerModel::setTitleKey(const QString &key)
{
    if (m_titleKey == key)
        return;
    m_titleKey = key;
    emit changed();
}

void ChatPickerModel::setShowForwardOptions(bool show)
{
    if (m_showForwardOptions == show)
        return;
    m_showForwardOptions = show;
    emit changed();
}

void ChatPickerModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit changed();
    // Typing refreshes the rows at once, without waiting for the timer.
    rebuild();
}

void ChatPickerModel::setRemoveCaption(bool on)
{
    if (m_removeCaption == on)
        return;
    m_removeCaption = on;
    // A copy without caption is a copy: the sender goes too.
    if (on)
        m_removeSender = true;
    emit changed();
}

void ChatPickerModel::setRemoveSender(bool on)
{
    if (m_removeSender == on)
        return;
    m_removeSender = on;
    // Keeps the rule that captions are only removed together with the sender, from the other side:
    // showing the sender again restores the caption.
    if (!on)
        m_removeCaption = false;
    emit changed();
}

void ChatPickerModel::start()
{
    // Works once; a disposed model cannot be started again.
    if (m_started || m_done)
        return;
    m_started = true;
    m_chatList->onAppear();
    detachTask(loadContacts(m_generation));
    // Shows the chats already known while the contacts are still loading.
    rebuild();
}

void ChatPickerModel::dispose()
{
    // The destructor, finishPick() and cancel() all come through here, so a repeated call must do
    // nothing.
    if (m_done)
        return;
    m_done = true;
    ++m_generation;
    m_rebuildTimer.stop();
    m_chatList->dispose();
}

void ChatPickerModel::scheduleRebuild()
{
    if (!m_done)
        m_rebuildTimer.start();
}

// Brings the rows to the state filter() returns. m_keys and m_entries run in parallel, one key for
// each row, and every step below must leave them matching, since the diff works on the keys and
// data() reads the entries.
void ChatPickerModel::rebuild()
{
    QList<ChatPickerEntry> target = filter(m_chatList->chats(), m_chatList->archivedChatList(), m_contacts, m_query);
    QList<QString> targetKeys;
    QHash<QString, ChatPickerEntry> byKey;
    for (const ChatPickerEntry &e : std::as_const(target)) {
        targetKeys << e.key();
        byKey.insert(e.key(), e);
    }
    struct Ops {
        ChatPickerModel *m;
        QHash<QString, ChatPickerEntry> *byKey;
        void beginRemove(int first, int last)
        {
            m->beginRemoveRows({}, first, last);
            // Both ends are included: first 2 and last 4 remove three rows.
            m->m_entries.remove(first, last - first + 1);
        }
        void endRemove() { m->endRemoveRows(); }
        void beginMove(int from, int before)
        {
            m->beginMoveRows({}, from, from, {}, before);
            const ChatPickerEntry e = m->m_entries.takeAt(from);
            // The target is given in positions before the move, as beginMoveRows() expects. Moving
            // row 1 before row 4 takes it out first, which shifts the rest down, so it goes in at
            // 3. Moving row 3 before row 1 needs no correction.
            m->m_entries.insert(before > from ? before - 1 : before, e);
        }
        void endMove() { m->endMoveRows(); }
        void beginInsert(int first, int last)
        {
            m->beginInsertRows({}, first, last);
            // Blank entries hold the places until endInsert() fills them.
            for (int i = first; i <= last; ++i)
                m->m_entries.insert(i, ChatPickerEntry{});
            m_first = first;
            m_last = last;
        }
        void endInsert()
        {
            // Filled before endInsertRows(), because views read the new rows as soon as it
            // signals. The new keys must be in m_keys by then.
            for (int i = m_first; i <= m_last; ++i)
                m->m_entries[i] = byKey->value(m->m_keys.at(i));
            m->endInsertRows();
        }
        int m_first = 0;
        int m_last = -1;
    } ops{this, &byKey};
    applyListDiff(m_keys, targetKeys, ops);
    // A row that kept its key may still have a new title, last message or photo, which the diff on
    // keys does not show. So all entries are replaced and the whole range is reported as changed.
    for (int i = 0; i < m_entries.size(); ++i)
        m_entries[i] = byKey.value(m_keys.at(i));
    if (!m_entries.isEmpty())
        emit dataChanged(index(0), index(int(m_entries.size()) - 1));
}

QCoro::Task<> ChatPickerModel::loadContacts(quint64 generation)
{
    if (m_loadingContacts)
        co_return;
    TdClient *client = this->client();
    if (!client)
        co_return;
    TdClient &td = *client;
    // Checked after each wait, before any member is used, because the model can be deleted while a
    // query runs.
    QPointer<ChatPickerModel> self(this);
    m_loadingContacts = true;
    emit changed();
    // Collected aside and published in one go at the end, so the rows do not jump with each user
    // that arrives.
    QList<Contact> loaded;
    try {
        const QJsonObject users = co_await td.query(contactsRequest());
        if (!self || m_generation != generation)
            co_return;
        const QJsonArray ids = users.value("user_ids").toArray();
        // Users are asked for one after another. With 800 ids only the first 500 are read, in the
        // order TDLib gave them and before sorting.
        for (qsizetype i = 0; i < std::min<qsizetype>(ids.size(), kContactLimit); ++i) {
            const qint64 userId = ids.at(i).toInteger();
            try {
                const QJsonObject user = co_await td.queryTo(userRequest(userId), td.activeClientId());
                // Closing the picker stops the load.
                if (!self || m_generation != generation)
                    co_return;
                loaded << contactFrom(userId, user);
            } catch (const std::exception &) {
                // A user that fails to load is skipped and the loop goes on; only a failed contact
                // list ends the load.
                if (!self || m_generation != generation)
                    co_return;
            }
        }
    } catch (const std::exception &) {
        if (self && m_generation == generation) {
            m_loadingContacts = false;
            emit changed();
        }
        co_return;
    }
    // Ignores case by comparing lower-cased names; equal names keep the order in which they were
    // loaded.
    std::stable_sort(loaded.begin(), loaded.end(),
                     [](const Contact &a, const Contact &b) { return a.name.toLower() < b.name.toLower(); });
    m_contacts = loaded;
    m_loadingContacts = false;
    emit changed();
    rebuild();
}

void ChatPickerModel::pick(int row)
{
    if (m_done || row < 0 || row >= m_entries.size())
        return;
    // A copy, because the pick runs signal handlers and m_entries may change under a reference.
    const ChatPickerEntry e = m_entries.at(row);
    if (e.chat)
        finishPick(e.chat);
    else if (e.contact)
        detachTask(pickContact(m_generation, *e.contact));
}

// Takes the contact by value, since the caller's copy is gone when the coroutine resumes. If
// several contacts are tapped, the first answer wins: its finishPick() bumps m_generation and the
// others return.
QCoro::Task<> ChatPickerModel::pickContact(quint64 generation, Contact contact)
{
    TdClient *client = this->client();
    if (!client)
        co_return;
    TdClient &td = *client;
    QPointer<ChatPickerModel> self(this);
    try {
        const QJsonObject chat = co_await td.query(privateChatRequest(contact.userId));
        if (!self || m_generation != generation)
            co_return;
        // A reply that yields no chat picks nothing, and the picker stays open.
        if (ChatSummaryPtr summary = TDParse::chat(chat))
            finishPick(summary);
    } catch (const std::exception &) {
        // The contact cannot be picked; the picker stays.
    }
}

void ChatPickerModel::finishPick(const ChatSummaryPtr &chat)
{
    if (m_done)
        return;
    // Hidden switches must not affect the result, so their stored values are replaced by default
    // options.
    const ForwardOptions options
        = m_showForwardOptions ? ForwardOptions{m_removeCaption, m_removeSender} : ForwardOptions{};
    const QString title = ChatPickerEntry{chat, std::nullopt}.title();
    // Comes before the signals, so that a handler calling cancel() or pick() finds the picker
    // finished and causes no second answer.
    dispose();
    emit picked({chat, options});
    emit chatPicked(chat->id, title, options.removeCaption, options.removeSender);
}

void ChatPickerModel::cancel()
{
    // After a pick or an earlier cancel this is silent, so cancelled() never follows picked().
    if (m_done)
        return;
    dispose();
    emit cancelled();
}
