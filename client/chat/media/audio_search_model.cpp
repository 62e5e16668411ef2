/*
 * Runs the audio message search and serves its hits as list rows. Typed text goes through
 * setQuery() and a single-shot timer into search(), whose answer replaces m_hits if it still
 * matches the field; start() and submitQuery() go to search() directly. Chat titles and photos
 * arrive separately through resolveSource() into m_sources, which is kept across searches and
 * joined to the rows in data(). activate() then reports a hit through signals or passes it to the
 * sender, with m_sending holding off a second send. The coroutines run detached, so those that use
 * the model after an await check a QPointer first.
 */
#include "audio_search_model.h"

#include "music_player_controller.h"

#include "components/client_context.h"
#include "components/date_text.h"
#include "l10n/app_strings.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAudioSearch, "vesk.chat.audiosearch")

AudioSearchModel::AudioSearchModel(QObject *parent) : AudioSearchModel(nullptr, parent) {}

AudioSearchModel::AudioSearchModel(TdClient *client, QObject *parent) : QAbstractListModel(parent), m_client(client)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    // Each edit restarts the 350 ms wait, and the text is read when the timer fires, so the search
    // uses the latest text. Dropping the returned task doesn't stop the coroutine: a QCoro task
    // starts at once and runs on by itself.
    connect(&m_debounce, &QTimer::timeout, this,
            [this] { [[maybe_unused]] QCoro::Task<> running = search(m_typed.trimmed()); });
}

AudioSearchModel::~AudioSearchModel() = default;

// A client given to the constructor wins; otherwise the lookup is repeated on each call and its
// result isn't stored. search() and resolveSource() test for null and then do nothing.
TdClient *AudioSearchModel::client() const { return m_client ? m_client : ClientContext::of(this); }

// The list is flat: a valid parent is itself a row and has no children.
int AudioSearchModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_hits.size()); }

QHash<int, QByteArray> AudioSearchModel::roleNames() const
{
    return {{ChatIdRole, "chatId"},
            {MessageIdRole, "messageId"},
            {TitleRole, "title"},
            {SecondLineRole, "secondLine"},
            {SourceTitleRole, "sourceTitle"},
            {SourceKnownRole, "sourceKnown"},
            {SourcePhotoFileIdRole, "sourcePhotoFileId"},
            {CoverFileIdRole, "coverFileId"},
            {SendingRole, "sending"}};
}

QVariant AudioSearchModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Hit &hit = m_hits.at(index.row());
    // Relies on search() having dropped messages without music. Anything else that fills m_hits
    // must apply the same filter.
    const MessageMusic &music = *hit.message->music;
    // The source may still be unresolved; then the title role gives a placeholder text,
    // SourceKnownRole gives false and the photo id is 0.
    const auto source = m_sources.constFind(hit.chatId);
    switch (role) {
    case ChatIdRole:
        return hit.chatId;
    case MessageIdRole:
        return hit.message->id;
    case TitleRole:
        return MusicPlayerController::musicName(music);
    case SecondLineRole: {
        // A performer made of blanks counts as absent, and the message date takes the line
        // instead.
        const QString performer = music.performer.value_or(QString()).trimmed();
        return performer.isEmpty() ? DateText::listLabelAt(hit.message->date, QDateTime::currentDateTime()) : performer;
    }
    case SourceTitleRole:
        return source != m_sources.cend() ? source->title : AppStrings::t(QStringLiteral("audioSearchFetchingSource"));
    case SourceKnownRole:
        return source != m_sources.cend();
    case SourcePhotoFileIdRole:
        return source != m_sources.cend() && source->photo ? source->photo->id : qint64(0);
    case CoverFileIdRole:
        return music.cover ? music.cover->id : qint64(0);
    case SendingRole:
        // An empty m_sending equals no id, so the role is false for all rows while nothing is
        // being sent.
        return m_sending == hit.message->id;
    }
    return {};
}

QString AudioSearchModel::bodyState() const
{
    // Rows from an earlier search stay up while the next one runs; the spinner needs an empty
    // list.
    if (m_loading && m_hits.isEmpty())
        return QStringLiteral("spinner");
    if (!m_typed.trimmed().isEmpty())
        return m_hits.isEmpty() ? QStringLiteral("noResults") : QStringLiteral("results");
    return QStringLiteral("placeholder");
}

void AudioSearchModel::setPickOnly(bool pickOnly)
{
    if (m_pickOnly == pickOnly)
        return;
    m_pickOnly = pickOnly;
    emit optionsChanged();
}

void AudioSearchModel::setAddsToPlaylist(bool adds)
{
    if (m_addsToPlaylist == adds)
        return;
    m_addsToPlaylist = adds;
    emit optionsChanged();
}

void AudioSearchModel::setLocalPick(LocalPick pick)
{
    m_localPick = std::move(pick);
    emit optionsChanged();
}

ChatMessagePtr AudioSearchModel::messageAt(int row) const
{
    return row >= 0 && row < m_hits.size() ? m_hits.at(row).message : nullptr;
}

void AudioSearchModel::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit stateChanged();
}

void AudioSearchModel::start(const QString &initialQuery)
{
    m_initial = initialQuery.trimmed();
    // focusField() depends on m_initial, so this goes out even when there is no query to search
    // for.
    emit optionsChanged();
    if (m_initial.isEmpty())
        return;
    m_typed = m_initial;
    emit queryChanged();
    emit stateChanged();
    [[maybe_unused]] QCoro::Task<> running = search(m_initial);
}

void AudioSearchModel::setQuery(const QString &text)
{
    if (text != m_typed) {
        m_typed = text;
        emit queryChanged();
    }
    // The pending search for the old text is called off first, so an emptied field doesn't set one
    // off later.
    m_debounce.stop();
    if (!text.trimmed().isEmpty()) {
        m_debounce.start();
        emit stateChanged();
        return;
    }
    // The rows go at once. An answer still on its way can't bring them back while the field is
    // empty, since search() compares its query with the typed text.
    if (!m_hits.isEmpty()) {
        beginResetModel();
        m_hits.clear();
        endResetModel();
    }
    // Set directly instead of through setLoading(), so that one stateChanged covers both the rows
    // and the flag.
    m_loading = false;
    emit stateChanged();
}

void AudioSearchModel::submitQuery()
{
    const QString q = m_typed.trimmed();
    if (!q.isEmpty()) {
        [[maybe_unused]] QCoro::Task<> running = search(q);
    }
}

// Takes the query by value, because it is compared and reported after the await. Several searches
// can be in flight at once; the text in the field decides which answer is shown.
QCoro::Task<> AudioSearchModel::search(QString q)
{
    TdClient *td = client();
    if (!td)
        co_return;
    QPointer<AudioSearchModel> self(this);
    setLoading(true);
    // TDLib's form of the request: one offset text for paging, and a chat type filter.
    QJsonObject request{
        {QStringLiteral("@type"), QStringLiteral("searchMessages")},
        {QStringLiteral("chat_list"), QJsonObject{{QStringLiteral("@type"), QStringLiteral("chatListMain")}}},
        {QStringLiteral("query"), q},
        {QStringLiteral("offset"), QString()},
        {QStringLiteral("limit"), kLimit},
        {QStringLiteral("filter"), QJsonObject{{QStringLiteral("@type"), QStringLiteral("searchMessagesFilterAudio")}}},
        {QStringLiteral("min_date"), 0},
        {QStringLiteral("max_date"), 0}};
    QJsonObject answer;
    try {
        QCoro::Task<QJsonObject> asked = td->query(request);
        answer = co_await std::move(asked);
    } catch (const std::exception &error) {
        // The model may have been destroyed during the await, so no member may be touched before
        // this test.
        if (!self)
            co_return;
        qCDebug(lcAudioSearch).noquote() << QStringLiteral("audio search failed: ") << error.what();
        setLoading(false);
        emit toastRequested(QStringLiteral("audioSearchFailed"));
        emit searchFinished(q);
        co_return;
    }
    if (!self)
        co_return;
    QList<Hit> hits;
    for (const QJsonValue &value : answer.value(QLatin1StringView("messages")).toArray()) {
        const QJsonObject object = value.toObject();
        const std::optional<qint64> chatId = TdJson::integer(object, QLatin1StringView("chat_id"));
        ChatMessagePtr message;
        try {
            message = TDParse::message(object);
        } catch (const std::exception &) {
            message = nullptr;
        }
        // A hit that has no chat id, failed to parse or carries no music costs its own row, not
        // the whole answer.
        if (!chatId || !message || !message->music)
            continue;
        hits << Hit{*chatId, message};
    }
    // Bounds the getChat requests to 12 per search: with 50 hits the first 12 are looked up, with
    // 3 hits just those 3. This runs for an outdated answer too, since m_sources serves later
    // searches.
    for (int i = 0; i < std::min<int>(kResolvedSources, int(hits.size())); ++i) {
        [[maybe_unused]] QCoro::Task<> resolving = resolveSource(hits.at(i).chatId);
    }
    // An answer to "ab" that arrives when the field already reads "abc" is dropped, and the
    // loading flag is left for the newer search to clear.
    if (q == m_typed.trimmed()) {
        beginResetModel();
        m_hits = hits;
        endResetModel();
        m_loading = false;
        emit stateChanged();
    }
    emit searchFinished(q);
}

QCoro::Task<> AudioSearchModel::resolveSource(qint64 chatId)
{
    TdClient *td = client();
    if (!td || m_sources.contains(chatId))
        co_return;
    QPointer<AudioSearchModel> self(this);
    QJsonObject request{{QStringLiteral("@type"), QStringLiteral("getChat")}, {QStringLiteral("chat_id"), chatId}};
    QJsonObject chat;
    try {
        QCoro::Task<QJsonObject> asked = td->query(request);
        chat = co_await std::move(asked);
    } catch (const std::exception &) {
        co_return; // asked again by a later search
    }
    if (!self)
        co_return;
    Source source;
    source.title = chat.value(QLatin1StringView("title")).toString();
    // An entry in m_sources marks the chat as known, so an untitled chat gets a substitute text
    // rather than a blank line.
    if (source.title.isEmpty())
        source.title = AppStrings::t(QStringLiteral("audioSearchChatTab"));
    source.photo = TDParse::smallPhoto(TdJson::obj(chat, QLatin1StringView("photo")));
    m_sources.insert(chatId, source);
    refreshRows();
}

void AudioSearchModel::refreshRows()
{
    // The range from 0 to size - 1 exists just for a non-empty list. The roles named are those
    // that can change while a hit stays in place; the others come from the message itself.
    if (!m_hits.isEmpty())
        emit dataChanged(index(0), index(int(m_hits.size()) - 1),
                         {SourceTitleRole, SourceKnownRole, SourcePhotoFileIdRole, SendingRole});
}

void AudioSearchModel::activate(int row)
{
    if (row < 0 || row >= m_hits.size())
        return;
    // A copy, since a slot on the signals below may change m_hits and leave a reference dangling.
    const Hit hit = m_hits.at(row);
    if (m_pickOnly) {
        emit picked(hit.chatId, hit.message->id);
        if (m_addsToPlaylist) {
            MusicPlayerController *player = m_player ? m_player.data() : &MusicPlayerController::shared();
            ChatMessageFields fields;
            fields.senderName = hit.message->senderName;
            fields.music = hit.message->music;
            const ChatMessage entry(hit.chatId, hit.message->date, hit.message->id, hit.message->isOutgoing, QString(),
                                    std::move(fields));
            emit toastRequested(player->addToPlaylist(entry) ? QStringLiteral("musicPlayerAddedToPlaylist")
                                                             : QStringLiteral("musicPlayerAlreadyInPlaylist"));
        }
        emit closeRequested();
        return;
    }
    // Further taps are ignored until the running send ends; send() clears m_sending on success and
    // on failure.
    if (!m_sender || m_sending)
        return;
    [[maybe_unused]] QCoro::Task<> sending = send(hit);
}

QCoro::Task<> AudioSearchModel::send(Hit hit)
{
    QPointer<AudioSearchModel> self(this);
    // Set before the first await, so activate() already sees the send as running when this call
    // returns to it.
    m_sending = hit.message->id;
    refreshRows();
    try {
        QCoro::Task<> sending = m_sender(hit.chatId, hit.message);
        co_await std::move(sending);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        qCDebug(lcAudioSearch).noquote() << QStringLiteral("sending a found track failed: ") << error.what();
        // Failure frees the rows for another try and leaves the screen open; success asks to close
        // it.
        m_sending.reset();
        refreshRows();
        emit toastRequested(QStringLiteral("audioSearchSendAudioFailed"));
        co_return;
    }
    if (!self)
        co_return;
    m_sending.reset();
    refreshRows();
    emit closeRequested();
}

void AudioSearchModel::pickLocal()
{
    if (!m_localPick)
        return;
    emit closeRequested();
    [[maybe_unused]] QCoro::Task<> picking = runLocalPick();
}

QCoro::Task<> AudioSearchModel::runLocalPick()
{
    // The pick outlives the screen: keep the action, not the model.
    LocalPick pick = m_localPick;
    // The callable sits in the coroutine frame, so whatever it captured stays alive until its task
    // has finished.
    QCoro::Task<> picking = pick();
    co_await std::move(picking);
}
