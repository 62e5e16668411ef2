/*
 * Plays music and keeps a playlist for the active account slot. A play request picks a queue,
 * makes a copy of the track current and starts its file in a VoicePlayer through a coroutine; the
 * player's finish callback then moves along the queue by the playback mode. Entries read from
 * preferences are looked up again by chat and message before they play, and the fresh file id
 * replaces the stored one. A start counter and the slot noted at the start are compared again
 * after waits, so overtaken work gives way. initialize() must supply the store before a playlist
 * can be loaded or saved.
 */
#include "music_player_controller.h"

#include "file_downloads.h"
#include "music_playlist_codec.h"
#include "platform_media_engine.h"

#include "components/toast.h"
#include "l10n/app_strings.h"
#include "platform/preferences.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <algorithm>

Q_LOGGING_CATEGORY(lcMusic, "vesk.chat.music")

using MusicPlaylistCodec::musicFileId;

namespace {

// Keeps the first entry for a file id and the order of the list, so ids 7, 9, 7 become 7, 9. Null
// entries and those without a music file are dropped, which lets callers dereference the result
// untested.
QList<ChatMessagePtr> dedupeMusic(const QList<ChatMessagePtr> &list)
{
    QList<ChatMessagePtr> out;
    QSet<qint64> seen;
    for (const ChatMessagePtr &entry : list) {
        const std::optional<qint64> id = entry ? musicFileId(*entry) : std::nullopt;
        if (!id || seen.contains(*id))
            continue;
        seen.insert(*id);
        out << entry;
    }
    return out;
}

int indexOfFile(const QList<ChatMessagePtr> &list, qint64 fileId)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        // An entry without a music file yields an empty optional, which equals no id, so it is
        // passed over.
        if (list.at(i) && musicFileId(*list.at(i)) == fileId)
            return int(i);
    }
    return -1;
}

QString oneLine(const QString &text)
{
    // Trimming comes first, so line breaks at the ends vanish and those inside become spaces.
    QString out = text.trimmed();
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

} // namespace

MusicPlayerController &MusicPlayerController::shared()
{
    // Allocated on first use and not deleted, so its destructor does not run among the static
    // destructors at exit.
    static MusicPlayerController *instance = new MusicPlayerController(Seams{});
    return *instance;
}

MusicPlayerController *MusicPlayerController::create(QQmlEngine *, QJSEngine *)
{
    MusicPlayerController *controller = &shared();
    // Without this the QML engine would take ownership of the object and delete the shared
    // instance along with itself.
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return controller;
}

MusicPlayerController::MusicPlayerController(Seams seams, QObject *parent)
    : QObject(parent),
      m_seams(std::move(seams)),
      m_playlistModel(new MusicPlaylistModel(this))
{
    // The engine has to be settled before the player is built below, because the player receives
    // it in its constructor.
    if (!m_seams.engine)
        m_seams.engine = std::make_shared<PlatformMediaEngine>();
    if (!m_seams.paths)
        m_seams.paths = [](qint64 id) { return FileDownloads::shared().path(id); };
    if (!m_seams.random)
        m_seams.random = [](int count) { return int(QRandomGenerator::global()->bounded(count)); };
    // The player resolves files only on the slot its track was started on.
    m_player = new VoicePlayer([this](qint64 id) { return pathOnTrackSlot(id); }, m_seams.engine, this);
    m_player->onFinished = [this](qint64 id) { onFinished(id); };
    // Playlist rows carry a playing flag, so a change in the player rebuilds them too, besides
    // refreshing position and progress.
    connect(m_player, &VoicePlayer::changed, this, [this] {
        notify();
        emit playbackChanged();
    });
}

// The player is a child object, deleted by the QObject base after this class's members are gone,
// so it is disposed of while they still exist.
MusicPlayerController::~MusicPlayerController() { m_player->dispose(); }

void MusicPlayerController::initialize(std::shared_ptr<Preferences> prefs, TdClient *client)
{
    m_prefs = std::move(prefs);
    // A repeated call would otherwise leave the former client's slot changes connected here.
    if (m_slotConnection)
        disconnect(m_slotConnection);
    m_client = client;
    if (client)
        m_slotConnection
            = connect(client, &TdClient::activeSlotChanged, this, &MusicPlayerController::onActiveSlotChanged);
    // Forced, because the slot number may be unchanged while the store behind it is a different
    // one.
    loadPlaylistIfNeeded(true);
}

int MusicPlayerController::activeSlot() const
{
    // The client is held by a QPointer, so once it is destroyed the slot comes from the seam, or
    // is 0 without one.
    if (m_client)
        return m_client->activeSlot();
    return m_seams.activeSlot ? m_seams.activeSlot() : 0;
}

QString MusicPlayerController::playlistKey(int slot) const
{
    return QString::fromLatin1(kPlaylistKeyPrefix) + QString::number(slot);
}

void MusicPlayerController::onActiveSlotChanged()
{
    // The old account's track and queue go with it: their file ids mean nothing on the new
    // client.
    if (m_current || !m_queue.isEmpty())
        stopPlayback();
    loadPlaylistIfNeeded();
    // The load returns early without a store or when the slot is already loaded, so the stopped
    // state is announced here.
    notify();
}

// Brings m_playlist in line with the active slot. The editing methods call it first, so that they
// change and save the list of the account now in use; without force it costs nothing when that
// slot is loaded.
void MusicPlayerController::loadPlaylistIfNeeded(bool force)
{
    if (!m_prefs)
        return;
    const int slot = activeSlot();
    if (!force && m_loadedSlot == slot)
        return;
    if (m_loadedSlot && *m_loadedSlot != slot && (m_current || !m_queue.isEmpty()))
        stopPlayback();
    m_loadedSlot = slot;
    const QString key = playlistKey(slot);
    std::optional<QStringList> stored = m_prefs->getStringList(key);
    // The older key is read when the current one yields no list at all, and what it holds is
    // copied over. An empty list that is returned counts as found.
    if (!stored) {
        stored = m_prefs->getStringList(QString::fromLatin1(kLegacyPlaylistKeyPrefix) + QString::number(slot));
        if (stored)
            m_prefs->setStringList(key, *stored);
    }
    const QStringList texts = stored.value_or(QStringList());
    const QString fallbackTitle = AppStrings::t(QStringLiteral("profileDetailMusic"));
    QList<ChatMessagePtr> decoded;
    for (const QString &text : texts) {
        if (ChatMessagePtr entry = MusicPlaylistCodec::decode(text, fallbackTitle))
            decoded << entry;
    }
    m_playlist = dedupeMusic(decoded);
    m_stored.clear();
    // Entries are marked by address, so the mark belongs to this very object and a copy of it does
    // not count as stored.
    for (const ChatMessagePtr &entry : std::as_const(m_playlist))
        m_stored.insert(entry.get());
    // A shorter list means texts that did not decode or repeated a file. With five texts, one
    // unreadable and one duplicate, the three left are written back.
    if (m_playlist.size() != texts.size())
        savePlaylist();
    // Emptied before notify() fills it again, so the new list does not build on the rows of the
    // former one.
    m_playlistModel->resetRows({});
    notify();
}

// Removes duplicates, prunes the marks of stored entries and writes the list. The first two steps
// also happen without a store.
void MusicPlayerController::savePlaylist()
{
    m_playlist = dedupeMusic(m_playlist);
    // Entries that left the playlist are no longer looked up.
    QSet<const ChatMessage *> kept;
    for (const ChatMessagePtr &entry : std::as_const(m_playlist)) {
        if (m_stored.contains(entry.get()))
            kept.insert(entry.get());
    }
    m_stored = kept;
    if (!m_prefs)
        return;
    QStringList texts;
    for (const ChatMessagePtr &entry : std::as_const(m_playlist)) {
        // An entry that cannot be encoded stays in the playlist in memory but is left out of the
        // stored list.
        if (const std::optional<QString> text = MusicPlaylistCodec::encode(*entry))
            texts << *text;
    }
    // The key follows the slot active at this moment, so the playlist in memory must already be
    // that slot's.
    m_prefs->setStringList(playlistKey(activeSlot()), texts);
}

bool MusicPlayerController::isVisible() const { return m_current && musicFileId(*m_current) && !m_hidden; }

QString MusicPlayerController::modeIcon() const
{
    switch (m_mode) {
    case RepeatOne:
        return QStringLiteral("repeatOne");
    case Shuffle:
        return QStringLiteral("shuffle");
    case Sequence:
        break;
    }
    return QStringLiteral("loop");
}

QString MusicPlayerController::modeLabel(Mode mode)
{
    switch (mode) {
    case RepeatOne:
        return AppStrings::t(QStringLiteral("musicPlayerModeRepeatOne"));
    case Shuffle:
        return AppStrings::t(QStringLiteral("musicPlayerModeShuffle"));
    case Sequence:
        break;
    }
    return AppStrings::t(QStringLiteral("musicPlayerModeSequence"));
}

QString MusicPlayerController::musicName(const MessageMusic &music)
{
    // Tested after trimming, so a title of mere spaces or line breaks counts as missing.
    const QString title = oneLine(music.title);
    if (!title.isEmpty())
        return title;
    const QString performer = oneLine(music.performer.value_or(QString()));
    if (!performer.isEmpty())
        return performer;
    return AppStrings::t(QStringLiteral("profileDetailMusic"));
}

QString MusicPlayerController::durationText(qint64 seconds)
{
    // A negative length is shown as zero. For 3725 seconds the steps below give 1 hour, 2 minutes
    // and 5 seconds, hence "1:02:05"; 65 seconds give "1:05".
    seconds = std::max<qint64>(0, seconds);
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds % 3600) / 60;
    const qint64 s = seconds % 60;
    const QString sec = QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(sec);
    return QStringLiteral("%1:%2").arg(m).arg(sec);
}

QString MusicPlayerController::title() const
{
    return m_current && m_current->music ? musicName(*m_current->music) : QString();
}

qint64 MusicPlayerController::coverFileId() const
{
    return m_current && m_current->music && m_current->music->cover ? m_current->music->cover->id : 0;
}

qint64 MusicPlayerController::currentFileId() const { return m_current ? musicFileId(*m_current).value_or(0) : 0; }

namespace {

// The length in ms: the player's when it knows one, else the track's.
qint64 lengthMs(const VoicePlayer &player, const ChatMessage &track)
{
    if (player.durationMs() >= 1)
        return player.durationMs();
    // The track's length is in seconds, so 215 becomes 215000 ms.
    return track.music ? track.music->duration * 1000 : 0;
}

} // namespace

QString MusicPlayerController::detailLine() const
{
    if (!m_current || !m_current->music)
        return {};
    QStringList parts;
    const QString performer = m_current->music->performer.value_or(QString()).trimmed();
    if (!performer.isEmpty())
        parts << performer;
    const qint64 length = lengthMs(*m_player, *m_current);
    // Lengths under one second would read as "0:00" and are left out. At 65400 ms of 215000 ms the
    // part reads "1:05 / 3:35".
    if (length >= 1000) {
        // While another file is loaded the player's position belongs to that file, so the current
        // track shows zero.
        const qint64 position = isActive(musicFileId(*m_current)) ? m_player->positionMs() : 0;
        parts << durationText(position / 1000) + QStringLiteral(" / ") + durationText(length / 1000);
    }
    return parts.join(QStringLiteral(" · "));
}

double MusicPlayerController::progress() const
{
    if (!m_current || !isActive(musicFileId(*m_current)))
        return 0;
    const qint64 length = lengthMs(*m_player, *m_current);
    if (length < 1)
        return 0;
    // The length may come from the track in whole seconds, so the position can run past it: 215400
    // of 215000 ms would give slightly more than 1.
    return std::clamp(double(m_player->positionMs()) / double(length), 0.0, 1.0);
}

bool MusicPlayerController::isActive(std::optional<qint64> fileId) const
{
    // Zero is what currentFileId() returns for no track, so it must not count as a match.
    return fileId && *fileId != 0 && m_player->currentFileId() == fileId;
}

bool MusicPlayerController::isInPlaylist(const ChatMessage &message) const
{
    const std::optional<qint64> id = musicFileId(message);
    return id && indexOfFile(m_playlist, *id) >= 0;
}

// Rebuilds the rows from the playlist and signals QML. Methods that change the track, queue,
// playlist or flags call it after their last change, so that rows and properties agree.
void MusicPlayerController::notify()
{
    QList<MusicPlaylistRow> rows;
    const qint64 current = currentFileId();
    for (const ChatMessagePtr &entry : std::as_const(m_playlist)) {
        MusicPlaylistRow row;
        row.fileId = musicFileId(*entry).value_or(0);
        // Music is dereferenced untested because entries enter the playlist after a check for a
        // music file id.
        row.title = musicName(*entry->music);
        QStringList parts;
        const QString performer = entry->music->performer.value_or(QString()).trimmed();
        if (!performer.isEmpty())
            parts << performer;
        parts << durationText(entry->music->duration);
        row.subtitle = parts.join(QStringLiteral(" · "));
        // The test for zero keeps a row without a file from being marked as current when nothing
        // plays.
        row.current = current != 0 && row.fileId == current;
        row.playing = row.current && m_player->isPlaying();
        rows << row;
    }
    m_playlistModel->setRows(rows);
    emit changed();
}

void MusicPlayerController::play(const ChatMessagePtr &message, const QList<ChatMessagePtr> &visibleQueue, bool reveal)
{
    // A start asked for from outside gets a fresh round of skips, whatever failed before it.
    m_failedInRow = 0;
    playFrom(message, visibleQueue, reveal, false);
}

// Common path of user starts and automatic advances: choose the queue, replace the current track,
// then start it. The advancing flag decides whether a failed start moves on to another track.
void MusicPlayerController::playFrom(const ChatMessagePtr &message, const QList<ChatMessagePtr> &visibleQueue,
                                     bool reveal, bool advancing)
{
    if (!message || !musicFileId(*message))
        return;
    loadPlaylistIfNeeded();
    const qint64 fileId = *musicFileId(*message);
    // The playlist wins over the visible queue. With 4, 8, 9 in the playlist, playing 8 from a
    // chat queues those three, while playing 5 queues what the chat passed.
    const bool fromPlaylist = !m_playlist.isEmpty() && indexOfFile(m_playlist, fileId) >= 0;
    const QList<ChatMessagePtr> source = dedupeMusic(fromPlaylist ? m_playlist : visibleQueue);
    // A stored entry is played as itself, so that its lookup by message can replace it.
    const int storedAt = fromPlaylist ? indexOfFile(m_playlist, fileId) : -1;
    // Copied before m_current changes, since onFinished() passes m_current itself as the message.
    const ChatMessagePtr origin = storedAt >= 0 ? m_playlist.at(storedAt) : message;
    m_current = MusicPlaylistCodec::playlistCopy(*message);
    // With no queue given the track forms a queue of one. A given queue that lacks the track is
    // used as it is, and in sequence there is then no place to go on from.
    m_queue = source.isEmpty() ? QList<ChatMessagePtr>{m_current} : source;
    // Without reveal the flags stay as they are, so an overlay the user hid does not reappear when
    // one track follows another.
    if (reveal) {
        m_hidden = false;
        m_collapsed = false;
    }
    notify();
    // QCoro runs a task at once and lets it go on after its handle is dropped. The arguments are
    // passed by value, so they outlive this call.
    [[maybe_unused]] QCoro::Task<> started = startTrack(origin, m_current, advancing);
}

void MusicPlayerController::playTrack(qint64 chatId, qint64 messageId, qint64 date, const QString &sourceTitle,
                                      const QString &title, const QString &performer, qint64 fileId, qint64 coverFileId,
                                      qint64 durationSeconds)
{
    if (fileId <= 0)
        return;
    MessageMusic music;
    music.title = title;
    if (!performer.trimmed().isEmpty())
        music.performer = performer;
    if (coverFileId > 0)
        music.cover = TdFileRef{coverFileId, std::nullopt, nullptr};
    music.file = TdFileRef{fileId, std::nullopt, nullptr};
    music.duration = durationSeconds;
    ChatMessageFields fields;
    // The chat title travels in senderName, from where sourceTitle() reads it back.
    if (!sourceTitle.isEmpty())
        fields.senderName = sourceTitle;
    fields.music = std::move(music);
    // No queue is passed, so the track plays within the playlist if it is listed there, otherwise
    // alone.
    play(std::make_shared<ChatMessage>(chatId, date, messageId, false, QString(), std::move(fields)));
}

QCoro::Task<std::optional<QString>> MusicPlayerController::pathOnTrackSlot(qint64 fileId)
{
    QPointer<MusicPlayerController> self(this);
    // Noted before the wait because another start may change m_trackSlot meanwhile. File ids
    // belong to one account's client, so a path is given out just when the slot is the same before
    // and after.
    const int slot = m_trackSlot;
    if (activeSlot() != slot)
        co_return std::nullopt;
    std::optional<QString> path = co_await m_seams.paths(fileId);
    if (!self || activeSlot() != slot)
        co_return std::nullopt;
    co_return path;
}

QCoro::Task<std::optional<ChatMessagePtr>> MusicPlayerController::resolveEntry(ChatMessagePtr entry)
{
    if (!m_client || entry->chatId == 0 || entry->id == 0)
        co_return std::nullopt;
    // Asks the client of the slot the track was started on, even if another slot has become
    // active.
    const std::optional<int> clientId = m_client->clientId(m_trackSlot);
    if (!clientId)
        co_return ChatMessagePtr();
    QJsonObject request{{QStringLiteral("@type"), QStringLiteral("getMessage")},
                        {QStringLiteral("chat_id"), entry->chatId},
                        {QStringLiteral("message_id"), entry->id}};
    try {
        QCoro::Task<QJsonObject> asked = m_client->queryTo(request, *clientId);
        const QJsonObject answer = co_await std::move(asked);
        const ChatMessagePtr message = TDParse::message(answer);
        if (!message || !musicFileId(*message))
            co_return ChatMessagePtr();
        // The stored entry's source title is carried over, or the fresh copy would lose the chat
        // it is shown under.
        message->senderName = entry->senderName;
        // No member is touched after the wait, so the check that the controller still exists is
        // left to startTrack().
        co_return MusicPlaylistCodec::playlistCopy(*message);
    } catch (const std::exception &error) {
        qCDebug(lcMusic).noquote() << QStringLiteral("a stored track could not be found: ") << error.what();
        co_return ChatMessagePtr();
    }
}

// Swaps the entry wherever the old id occurs, so that the queue, the playlist and the current
// track go on matching by file id. The new object is not marked as stored, so it plays later
// without a lookup.
void MusicPlayerController::replaceFileId(qint64 oldId, const ChatMessagePtr &resolved)
{
    const auto swap = [&](QList<ChatMessagePtr> &list) {
        for (ChatMessagePtr &entry : list) {
            if (entry && musicFileId(*entry) == oldId)
                entry = resolved;
        }
    };
    swap(m_playlist);
    swap(m_queue);
    if (m_current && musicFileId(*m_current) == oldId)
        m_current = MusicPlaylistCodec::playlistCopy(*resolved);
    savePlaylist();
}

// Starts one track in three stages: look up a stored entry, hand the file to the player, then
// judge the outcome. After each wait it returns if the controller is gone or m_start has moved on.
QCoro::Task<> MusicPlayerController::startTrack(ChatMessagePtr source, ChatMessagePtr track, bool advancing)
{
    QPointer<MusicPlayerController> self(this);
    const quint64 start = ++m_start;
    // Set before the player is asked to load, because pathOnTrackSlot() refuses files when the
    // active slot differs.
    m_trackSlot = activeSlot();
    qint64 fileId = *musicFileId(*track);
    if (m_stored.contains(source.get())) {
        // The file id was given by an earlier run of TDLib, which numbers files anew at each
        // start: ask for the message again on this account.
        QCoro::Task<std::optional<ChatMessagePtr>> resolving = resolveEntry(source);
        const std::optional<ChatMessagePtr> resolved = co_await std::move(resolving);
        if (!self || start != m_start)
            co_return;
        // An optional that holds a null pointer means the message is gone; an empty optional means
        // no lookup was possible, and the stored id is used below.
        if (resolved && !*resolved) {
            emit toastRequested(QStringLiteral("musicPlayerTrackUnavailable"));
            // With three tracks queued, the first and second failure in a row move on and the
            // third stops, since 3 < 3 is false.
            if (advancing && ++m_failedInRow < m_queue.size())
                playAdjacent(m_advanceForward, true);
            co_return;
        }
        // The mark goes even when the stored id stands, so the entry is not looked up again in
        // this run.
        m_stored.remove(source.get());
        if (resolved) {
            const qint64 newId = *musicFileId(**resolved);
            replaceFileId(fileId, *resolved);
            fileId = newId;
            notify();
        }
    }
    QCoro::Task<> toggled = m_player->toggleAudio(fileId);
    co_await std::move(toggled);
    if (!self || start != m_start)
        co_return;
    // The toggle returns no result, so success is read from the player: it must hold this file and
    // have an engine player.
    const bool failed = m_player->currentFileId() != fileId || !m_player->hasEnginePlayer();
    if (!failed) {
        m_failedInRow = 0;
        emit trackStarted(fileId);
        // A receiver of trackStarted may have started another track or destroyed the controller,
        // so both are checked again before preparing.
        if (self && start == m_start)
            prepareUpcoming();
        co_return;
    }
    emit toastRequested(QStringLiteral("musicPlayerTrackFailed"));
    // A broken file in the middle of a queue gives way to the next one, once round the queue.
    if (advancing && ++m_failedInRow < m_queue.size())
        playAdjacent(m_advanceForward, true);
}

void MusicPlayerController::next()
{
    m_failedInRow = 0;
    playAdjacent(true, true);
}

// Picks the track after the current one for both values of forward, which decides what happens at
// the end of the queue and whether the overlay is revealed. With 4, 8, 9 queued and 9 current,
// next() wraps to 4, while the natural end of 9 stops there.
void MusicPlayerController::playAdjacent(bool forward, bool advancing)
{
    if (!m_current)
        return;
    // Kept for startTrack(), so that skipping a failed track follows the same rule at the end of
    // the queue.
    m_advanceForward = forward;
    const QList<ChatMessagePtr> playable = dedupeMusic(m_queue);
    if (playable.isEmpty())
        return;
    const std::optional<qint64> currentId = musicFileId(*m_current);
    // A single track leaves nothing to draw from and falls through to the sequence rule, where
    // next() plays it again.
    if (m_mode == Shuffle && playable.size() >= 2) {
        QList<ChatMessagePtr> others;
        for (const ChatMessagePtr &entry : playable) {
            if (musicFileId(*entry) != currentId)
                others << entry;
        }
        if (!others.isEmpty()) {
            // The clamp keeps the index within the list whatever the random function returns: for
            // five others, 0 to 4.
            playFrom(others.at(std::clamp(m_seams.random(int(others.size())), 0, int(others.size()) - 1)), playable,
                     forward, advancing);
            return;
        }
    }
    const int at = currentId ? indexOfFile(playable, *currentId) : -1;
    if (at < 0)
        return;
    if (at + 1 < playable.size())
        playFrom(playable.at(at + 1), playable, forward, advancing);
    else if (forward)
        playFrom(playable.first(), playable, forward, advancing);
}

// Foretells what playAdjacent() would choose at the natural end, so a change to the order there
// has to be matched here.
ChatMessagePtr MusicPlayerController::upcomingTrack() const
{
    if (!m_current || m_mode == RepeatOne)
        return nullptr;
    const QList<ChatMessagePtr> playable = dedupeMusic(m_queue);
    const std::optional<qint64> currentId = musicFileId(*m_current);
    const int at = currentId ? indexOfFile(playable, *currentId) : -1;
    if (at < 0)
        return nullptr;
    ChatMessagePtr next;
    if (m_mode == Shuffle && playable.size() >= 2) {
        // Drawn at the end among the others; known ahead only when there is one other.
        if (playable.size() == 2)
            next = playable.at(1 - at);
    } else if (at + 1 < playable.size()) {
        next = playable.at(at + 1);
    }
    // A stored entry has no file id of this run yet, so there is nothing to open ahead.
    return next && !m_stored.contains(next.get()) ? next : nullptr;
}

// Has to run again after a change to the queue or the mode, since the track prepared earlier may
// no longer be the next. Without a suitable track the player is told so with an empty id.
void MusicPlayerController::prepareUpcoming()
{
    const ChatMessagePtr next = isActive(currentFileId()) ? upcomingTrack() : nullptr;
    [[maybe_unused]] QCoro::Task<> preparing = m_player->prepare(next ? musicFileId(*next) : std::nullopt);
}

void MusicPlayerController::onFinished(qint64 fileId)
{
    // A finish reported for a file that is no longer current must not move the queue.
    if (!m_current || musicFileId(*m_current) != fileId)
        return;
    if (m_mode == RepeatOne) {
        // Counts as an advance, so if the repeated track fails to start, playback moves on to the
        // next one instead of trying it again.
        playFrom(m_current, m_queue, false, true);
        return;
    }
    playAdjacent(false, true);
}

void MusicPlayerController::toggleCurrent()
{
    if (!m_current || !musicFileId(*m_current))
        return;
    m_hidden = false;
    notify();
    // Goes straight to the player, so the queue and the start counter stay as they are.
    m_player->toggle(*musicFileId(*m_current));
}

void MusicPlayerController::cycleMode()
{
    // The order is sequence, repeat one, shuffle and back to sequence.
    m_mode = m_mode == Sequence ? RepeatOne : m_mode == RepeatOne ? Shuffle : Sequence;
    prepareUpcoming();
    notify();
}

void MusicPlayerController::expand()
{
    if (!m_current || !musicFileId(*m_current))
        return;
    m_hidden = false;
    m_collapsed = false;
    notify();
}

void MusicPlayerController::collapse()
{
    if (!m_current || !musicFileId(*m_current))
        return;
    m_hidden = false;
    m_collapsed = true;
    notify();
}

// Does not call notify() itself; callers do so once their own changes are done.
void MusicPlayerController::stopPlayback()
{
    // Makes a start that is still waiting give up when it resumes, so it cannot bring back a track
    // that was stopped.
    ++m_start;
    m_player->stopPlayback();
    m_hidden = true;
    m_collapsed = false;
    m_current.reset();
    m_queue.clear();
}

void MusicPlayerController::closePlayer()
{
    stopPlayback();
    notify();
}

bool MusicPlayerController::addToPlaylist(const ChatMessage &message)
{
    loadPlaylistIfNeeded();
    const std::optional<qint64> id = musicFileId(message);
    if (!id)
        return false;
    const bool present = indexOfFile(m_playlist, *id) >= 0;
    // A queue already built from the playlist does not gain the new entry; it is picked up when a
    // later start builds the queue anew.
    if (!present)
        m_playlist << MusicPlaylistCodec::playlistCopy(message);
    savePlaylist();
    notify();
    return !present;
}

void MusicPlayerController::removeFromPlaylist(const ChatMessage &message)
{
    loadPlaylistIfNeeded();
    const std::optional<qint64> id = musicFileId(message);
    if (!id)
        return;
    const auto hasId = [&](const ChatMessagePtr &entry) { return entry && musicFileId(*entry) == id; };
    m_playlist.removeIf(hasId);
    m_queue.removeIf(hasId);
    // Removing the current track ends playback. Otherwise the removed one may have been the track
    // opened ahead, so the choice is made again.
    if (m_current && musicFileId(*m_current) == id)
        stopPlayback();
    else
        prepareUpcoming();
    savePlaylist();
    notify();
}

bool MusicPlayerController::togglePlaylist(const ChatMessage &message)
{
    loadPlaylistIfNeeded();
    if (isInPlaylist(message)) {
        removeFromPlaylist(message);
        return false;
    }
    return addToPlaylist(message);
}

void MusicPlayerController::clearPlaylist()
{
    loadPlaylistIfNeeded();
    const std::optional<qint64> currentId = m_current ? musicFileId(*m_current) : std::nullopt;
    // Worked out before the list is cleared, as it decides below whether playback stops.
    const bool currentInPlaylist = currentId && indexOfFile(m_playlist, *currentId) >= 0;
    m_playlist.clear();
    // A current track from outside the playlist plays on as the only one queued. With no current
    // track the id is empty, no entry matches it and the queue empties.
    m_queue.removeIf([&](const ChatMessagePtr &entry) { return !entry || musicFileId(*entry) != currentId; });
    if (currentInPlaylist)
        stopPlayback();
    else
        prepareUpcoming();
    savePlaylist();
    notify();
}

// Compares ids as sets, so 4, 8, 9 and 9, 4, 8 count as the same queue whatever their order.
bool MusicPlayerController::usesPlaylistQueue() const
{
    if (m_queue.size() != m_playlist.size())
        return false;
    QSet<qint64> queued;
    QSet<qint64> listed;
    for (const ChatMessagePtr &entry : m_queue)
        queued.insert(entry ? musicFileId(*entry).value_or(0) : 0);
    for (const ChatMessagePtr &entry : m_playlist)
        listed.insert(musicFileId(*entry).value_or(0));
    return queued == listed;
}

void MusicPlayerController::reorderPlaylist(int from, int to)
{
    loadPlaylistIfNeeded();
    QList<ChatMessagePtr> list = dedupeMusic(m_playlist);
    if (from < 0 || from >= list.size())
        return;
    const ChatMessagePtr moved = list.takeAt(from);
    // The target counts positions after the entry was taken out: moving A from 0 to 2 in A, B, C,
    // D gives B, C, A, D. A target past the end is clamped and appends.
    list.insert(std::clamp(to, 0, int(list.size())), moved);
    const bool followQueue = usesPlaylistQueue();
    m_playlist = list;
    // A queue with the same tracks takes the new order, so the next track matches the list; a
    // queue from a chat is left alone.
    if (followQueue) {
        m_queue = list;
        prepareUpcoming();
    }
    savePlaylist();
    notify();
}

void MusicPlayerController::playPlaylistEntry(int index)
{
    if (index < 0 || index >= m_playlist.size())
        return;
    play(m_playlist.at(index), m_playlist);
}

void MusicPlayerController::removePlaylistEntry(int index)
{
    if (index < 0 || index >= m_playlist.size())
        return;
    // This copy of the pointer keeps the message alive while the lists drop theirs.
    const ChatMessagePtr entry = m_playlist.at(index);
    removeFromPlaylist(*entry);
}

void MusicPlayerController::addMessageToPlaylist(qint64 chatId, qint64 messageId)
{
    [[maybe_unused]] QCoro::Task<> adding = addMessage(chatId, messageId);
}

QCoro::Task<> MusicPlayerController::addMessage(qint64 chatId, qint64 messageId)
{
    if (!m_client)
        co_return;
    QPointer<MusicPlayerController> self(this);
    // The message belongs to the account active now. If the slot changes during the wait the
    // result is dropped, or it would land in the other account's playlist.
    const int slot = activeSlot();
    QJsonObject request{{QStringLiteral("@type"), QStringLiteral("getMessage")},
                        {QStringLiteral("chat_id"), chatId},
                        {QStringLiteral("message_id"), messageId}};
    ChatMessagePtr message;
    try {
        QCoro::Task<QJsonObject> asked = m_client->query(request);
        message = TDParse::message(co_await std::move(asked));
    } catch (const std::exception &error) {
        // A failed request leaves the message null and ends in the same toast as a message without
        // music.
        qCDebug(lcMusic).noquote() << QStringLiteral("the message to add could not be read: ") << error.what();
    }
    if (!self || activeSlot() != slot)
        co_return;
    if (!message || !musicFileId(*message)) {
        emit toastRequested(QStringLiteral("musicPlayerTrackUnavailable"));
        co_return;
    }
    emit toastRequested(addToPlaylist(*message) ? QStringLiteral("musicPlayerAddedToPlaylist")
                                                : QStringLiteral("musicPlayerAlreadyInPlaylist"));
}

void MusicPlayerController::showToastOver(QQuickItem *context, const QString &key) const { showToast(context, key); }
