/*
 * Drives the two-pane forum page: it fixes the rail of chats once, then loads and shows the topics
 * of whichever forum is selected. Inputs are accepted until start() succeeds; after that the
 * selection changes through selectChat(). Loaded topics are cached per chat, and rebuild() turns
 * the selected chat's cached entries into rows, so an answer that arrives late for another forum
 * is stored without disturbing the visible list. Sender names are looked up separately and written
 * into the cached messages, followed by another rebuild(). The loading set and the row model
 * together decide between spinner and empty state.
 */
#include "forum_topic_browser_view_model.h"

#include "chats/chat_list_view_model.h"
#include "chats/detached_task.h"
#include "components/client_context.h"
#include "components/date_text.h"
#include "l10n/app_strings.h"
#include "tdlib/account_session.h"
#include "tdlib/chat_store.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <algorithm>

// The forum component's one category.
Q_DECLARE_LOGGING_CATEGORY(lcForum)

namespace {

using namespace Qt::StringLiterals;

// A name made only of spaces counts as missing, so its sender is still looked up.
bool isBlank(const std::optional<QString> &s) { return !s || s->trimmed().isEmpty(); }

} // namespace

const QList<ForumTopicBrowserListModel::Field> &ForumTopicBrowserListModel::fields() const
{
    using R = ForumTopicBrowserRow;
    // Built on the first call and shared by all instances. A new role needs both its enum value
    // and an entry here that ties it to a QML name and a getter.
    static const QList<Field> list{
        {TopicIdRole, "topicId", [](const R &r) { return QVariant(r.topicId); }},
        {NameRole, "name", [](const R &r) { return QVariant(r.name); }},
        {DateLabelRole, "dateLabel", [](const R &r) { return QVariant(r.dateLabel); }},
        {UnreadCountRole, "unreadCount", [](const R &r) { return QVariant(r.unreadCount); }},
        {IsMutedRole, "isMuted", [](const R &r) { return QVariant(r.isMuted); }},
        {SubtitleRole, "subtitle", [](const R &r) { return QVariant(r.subtitle); }},
        {EmojiIdRole, "emojiId", [](const R &r) { return QVariant(r.emojiId); }},
        {IconColorRole, "iconColor", [](const R &r) { return QVariant(r.iconColor); }},
    };
    return list;
}

ForumTopicBrowserViewModel::ForumTopicBrowserViewModel(QObject *parent) : ForumTopicBrowserViewModel(nullptr, parent) {}

ForumTopicBrowserViewModel::ForumTopicBrowserViewModel(TdClient *client, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_rows(new ForumTopicBrowserListModel(this))
{}

ForumTopicBrowserViewModel::~ForumTopicBrowserViewModel() = default;

// A client given to the constructor wins while it lives; the QPointer turns null when it is
// destroyed, and the engine's client is used from then on.
TdClient *ForumTopicBrowserViewModel::client() const { return m_client ? m_client.data() : ClientContext::of(this); }

void ForumTopicBrowserViewModel::setChatList(ChatListViewModel *list)
{
    // Only stores the list. The rail is built from it in start(), so a later change would have no
    // effect and is refused.
    if (m_chatList == list || m_started)
        return;
    m_chatList = list;
    emit railChanged();
}

void ForumTopicBrowserViewModel::setSelectedChatId(qint64 chatId)
{
    if (m_started || m_initialChatId == chatId)
        return;
    m_initialChatId = chatId;
    emit selectionChanged();
}

void ForumTopicBrowserViewModel::setChats(QList<ChatSummaryPtr> chats, ChatSummaryPtr selected)
{
    // This builds the rail at once, and since m_selected is then set, start() no longer consults
    // the chat list.
    if (m_started || !selected)
        return;
    m_initialChatId = selected->id;
    buildRail(std::move(chats), std::move(selected));
}

void ForumTopicBrowserViewModel::buildRail(QList<ChatSummaryPtr> chats, ChatSummaryPtr selected)
{
    // Each chat once, at its first place, with the record of its last occurrence.
    QList<ChatSummaryPtr> all{selected};
    all << chats;
    QList<ChatSummaryPtr> rail;
    // Maps a chat id to its index in rail, valid only until the sort below. With B selected and
    // chats A, B2, C, where B2 is a newer record of B, the rail before sorting is B2, A, C.
    QHash<qint64, qsizetype> at;
    for (const ChatSummaryPtr &chat : all) {
        if (!chat)
            continue;
        const auto known = at.constFind(chat->id);
        if (known != at.cend()) {
            rail[*known] = chat;
            continue;
        }
        at.insert(chat->id, rail.size());
        rail << chat;
    }
    // The sort is stable, so chats with equal dates keep their order from above, with the selected
    // one ahead of the others.
    std::stable_sort(rail.begin(), rail.end(), [](const ChatSummaryPtr &a, const ChatSummaryPtr &b) {
        return a->lastMessageDate > b->lastMessageDate;
    });
    m_rail = rail;
    // Points the selection at the record the rail kept, which may be a later one than the caller
    // passed.
    for (const ChatSummaryPtr &chat : m_rail) {
        if (chat->id == selected->id)
            m_selected = chat;
    }
    emit railChanged();
    emit selectionChanged();
}

// Builds a summary from the session's stored chat, or returns null if there is no client, no such
// chat or an unreadable record. The forum flag is forced on because selectChat() checks it:
// without it, coming back to this chat from another forum could ask for a conversation instead of
// topics.
ChatSummaryPtr ForumTopicBrowserViewModel::knownChat(qint64 chatId) const
{
    TdClient *c = client();
    const TdChat *chat = c ? AccountSession::of(*c).chats().find(chatId) : nullptr;
    if (!chat)
        return nullptr;
    try {
        ChatSummaryPtr summary = TDParse::chat(chat->object);
        // Only forums open here.
        if (summary)
            summary->viewAsTopics = true;
        return summary;
    } catch (const std::exception &) {
        return nullptr;
    }
}

void ForumTopicBrowserViewModel::start()
{
    if (m_started)
        return;
    if (!m_selected && m_chatList) {
        QList<ChatSummaryPtr> chats = m_chatList->chats();
        chats << m_chatList->archivedChatList();
        ChatSummaryPtr selected;
        // There is no break, so the last match wins, an archived record over a main one. This
        // agrees with the duplicate rule in buildRail().
        for (const ChatSummaryPtr &chat : chats) {
            if (chat && chat->id == m_initialChatId)
                selected = chat;
        }
        // A forum the list has not loaded yet: its record from the session's chats.
        if (!selected)
            selected = knownChat(m_initialChatId);
        if (selected)
            buildRail(std::move(chats), std::move(selected));
    }
    // m_started stays false when no chat was found, so start() can be called again once the list
    // or the session knows the chat.
    if (!m_selected)
        return;
    m_started = true;
    detach(loadTopics(m_selected));
}

QVariantList ForumTopicBrowserViewModel::railChats() const
{
    QVariantList out;
    for (const ChatSummaryPtr &chat : m_rail) {
        out << QVariantMap{{u"chatId"_s, chat->id},
                           {u"title"_s, chat->title},
                           {u"photoFileId"_s, chat->photo ? chat->photo->id : 0},
                           {u"isGroup"_s, chat->kind == ChatKind::group || chat->kind == ChatKind::channel},
                           {u"unreadCount"_s, chat->unreadCount},
                           {u"isMuted"_s, chat->isMuted},
                           {u"markedUnread"_s, chat->isMarkedAsUnread},
                           {u"selected"_s, m_selected && chat->id == m_selected->id}};
    }
    return out;
}

bool ForumTopicBrowserViewModel::showsSpinner() const
{
    // Rows already on screen suppress the spinner. Both state getters read m_rows, so
    // topicsStateChanged has to follow each change of the rows.
    return m_selected && m_loadingChats.contains(m_selected->id) && m_rows->isEmpty();
}

bool ForumTopicBrowserViewModel::showsEmpty() const { return m_rows->isEmpty() && !showsSpinner(); }

// An empty list differs from nothing: it means the load ended without topics, or failed.
std::optional<QList<ForumTopicEntry>> ForumTopicBrowserViewModel::entriesOf(qint64 chatId) const
{
    const auto it = m_topicsByChat.constFind(chatId);
    if (it == m_topicsByChat.cend())
        return std::nullopt;
    return *it;
}

void ForumTopicBrowserViewModel::selectChat(qint64 chatId)
{
    if (!m_selected || chatId == m_selected->id)
        return;
    const auto it
        = std::find_if(m_rail.cbegin(), m_rail.cend(), [&](const ChatSummaryPtr &c) { return c->id == chatId; });
    if (it == m_rail.cend())
        return;
    const ChatSummaryPtr chat = *it;
    // A chat that is not a forum leaves the selection and the rows untouched; only the request
    // goes out.
    if (!chat->viewAsTopics) {
        emit conversationRequested(chat->id, chat->title);
        return;
    }
    m_selected = chat;
    emit railChanged();
    emit selectionChanged();
    // Another forum's rows: the list starts over.
    m_rows->resetRows({});
    // Shows cached topics of a forum visited before. The loadTopics() call below returns early for
    // such a forum and would not fill the list itself.
    rebuild();
    detach(loadTopics(chat));
}

void ForumTopicBrowserViewModel::openTopic(qint64 topicId)
{
    if (m_selected && topicId != 0)
        emit topicRequested(m_selected->id, m_selected->title, topicId);
}

QCoro::Task<> ForumTopicBrowserViewModel::loadTopics(ChatSummaryPtr chat)
{
    const qint64 chatId = chat->id;
    // A chat that is loaded or still loading is not requested again, so quick taps back and forth
    // send one query per forum.
    if (m_topicsByChat.contains(chatId) || m_loadingChats.contains(chatId))
        co_return;
    // The page can be destroyed while the query is pending. After each co_await, self must be
    // checked before a member is touched, in the catch block too.
    QPointer<ForumTopicBrowserViewModel> self(this);
    // Must precede rebuild(), whose signal makes QML read showsSpinner again.
    m_loadingChats.insert(chatId);
    rebuild();
    try {
        QPointer<TdClient> c(client());
        // Thrown into the catch below, so a missing client ends like a failed query.
        if (!c)
            throw std::runtime_error("No TDLib client");
        const QJsonObject answer = co_await c->query(ForumTopics::topicsRequest(chatId, kTopicLimit));
        if (!self)
            co_return;
        const QList<ForumTopicEntry> entries
            = ForumTopics::parseEntries(answer, AppStrings::t(u"topicChatTopicTitle"_s));
        // Stored before the lookups start, because resolveSender() writes names into the entries
        // it finds in m_topicsByChat. The copies share their message objects, so the local list
        // sees the names as well.
        m_topicsByChat.insert(chatId, entries);
        resolveSenders(entries);
    } catch (const std::exception &e) {
        qCWarning(lcForum) << "forum topics failed:" << e.what();
        if (!self)
            co_return;
        // A failure is cached as an empty list: the spinner gives way to the empty state, and the
        // forum is not queried again by this page.
        m_topicsByChat.insert(chatId, {});
    }
    // Cleared before rebuild(), or QML would still see a loading chat when the signal arrives.
    m_loadingChats.remove(chatId);
    rebuild();
}

void ForumTopicBrowserViewModel::resolveSenders(const QList<ForumTopicEntry> &entries)
{
    for (const ForumTopicEntry &e : entries) {
        if (!e.lastMessage || !e.lastMessage->senderId || !isBlank(e.lastMessage->senderName))
            continue;
        const qint64 id = *e.lastMessage->senderId;
        if (m_senderNames.contains(id) || m_resolvingSenders.contains(id))
            continue;
        m_resolvingSenders.insert(id);
        detach(resolveSender(id));
    }
}

QCoro::Task<> ForumTopicBrowserViewModel::resolveSender(qint64 senderId)
{
    QPointer<ForumTopicBrowserViewModel> self(this);
    QString name;
    try {
        QPointer<TdClient> c(client());
        if (!c)
            throw std::runtime_error("No TDLib client");
        // TDLib gives users positive ids, while groups and channels have negative chat ids, so the
        // sign picks the request.
        if (senderId < 1) {
            const QJsonObject request{{u"@type"_s, u"getChat"_s}, {u"chat_id"_s, senderId}};
            const QJsonObject answer = co_await c->query(request);
            name = answer.value("title"_L1).toString();
        } else {
            const QJsonObject request{{u"@type"_s, u"getUser"_s}, {u"user_id"_s, senderId}};
            const QJsonObject answer = co_await c->query(request);
            name = TDParse::userName(answer);
        }
    } catch (const std::exception &) {
        name.clear();
    }
    if (!self)
        co_return;
    // A failed lookup and a nameless answer both end with the generic text, which is then kept as
    // that sender's name.
    if (name.isEmpty())
        name = AppStrings::t(u"topicChatUsers"_s);
    m_senderNames.insert(senderId, name);
    m_resolvingSenders.remove(senderId);
    // Goes through the cached topics of every forum, not just the selected one, as a sender may
    // have written in several. The entries are const, but the messages they point to are shared
    // and can be changed.
    for (const QList<ForumTopicEntry> &entries : std::as_const(m_topicsByChat)) {
        for (const ForumTopicEntry &e : entries) {
            if (e.lastMessage && e.lastMessage->senderId == senderId)
                e.lastMessage->senderName = name;
        }
    }
    rebuild();
}

void ForumTopicBrowserViewModel::rebuild()
{
    QList<ForumTopicBrowserRow> rows;
    if (m_selected) {
        const QDateTime now = QDateTime::currentDateTime();
        // value() gives an empty list for a chat not loaded yet, which clears the rows.
        for (const ForumTopicEntry &e : m_topicsByChat.value(m_selected->id)) {
            ForumTopicBrowserRow r;
            r.topicId = e.id;
            r.name = e.name;
            r.unreadCount = e.unreadCount;
            r.isMuted = e.isMuted;
            // The id travels as text because a JavaScript number is exact only up to 2^53 and a
            // custom emoji id can use 64 bits.
            r.emojiId = e.iconCustomEmojiId ? QString::number(e.iconCustomEmojiId) : QString();
            // Pads to six hex digits: 0xFF becomes "#0000ff". The parser has already cut the value
            // to 24 bits, so it cannot grow longer.
            r.iconColor = e.iconColor ? u"#%1"_s.arg(*e.iconColor, 6, 16, QLatin1Char('0')) : QString();
            QStringList parts;
            if (e.lastMessage) {
                r.dateLabel = DateText::listLabelAt(e.lastMessage->date, now);
                const QString sender = e.lastMessage->senderName.value_or(QString()).trimmed();
                const QString text = e.lastMessage->text.trimmed();
                if (!sender.isEmpty())
                    parts << sender;
                if (!text.isEmpty())
                    parts << text;
            }
            // Sender "Ann" with text "Hi" gives "Ann · Hi"; if one is blank, the other stands
            // alone without a separator.
            r.subtitle = parts.isEmpty() ? AppStrings::t(u"topicChatTopicTitle"_s) : parts.join(u" · "_s);
            rows << r;
        }
    }
    m_rows->setRows(std::move(rows));
    // Emitted last, when m_rows already holds the new rows that the spinner and empty getters look
    // at.
    emit topicsStateChanged();
}
