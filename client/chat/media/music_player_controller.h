#pragma once

#include "music_playlist_model.h"
#include "voice_player.h"

#include "tdlib/chat_message.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class Preferences;
class QQuickItem;
class TdClient;

// The app's one music player: the track in the player, the queue that the next button, the
// end of a track and shuffle walk, the playlist kept per account slot, the playback mode and
// the overlay's display flags. A track is identified by its music file id everywhere.
class MusicPlayerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // The controller's own audio player.
    Q_PROPERTY(VoicePlayer *player READ player CONSTANT)
    // A track with a music file is current and the overlay is not hidden.
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
    // The overlay shows the small player.
    Q_PROPERTY(bool collapsed READ isCollapsed NOTIFY changed)
    // A Mode value.
    Q_PROPERTY(int mode READ modeValue NOTIFY changed)
    // The mode's label and icon role ("loop", "repeatOne", "shuffle").
    Q_PROPERTY(QString modeLabel READ modeLabel NOTIFY changed)
    Q_PROPERTY(QString modeIcon READ modeIcon NOTIFY changed)
    // The current track's name on one line, its cover file (0 for none), chat and message.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(qint64 coverFileId READ coverFileId NOTIFY changed)
    Q_PROPERTY(qint64 currentFileId READ currentFileId NOTIFY changed)
    // Where the current track came from: its chat (0 for none), message and chat title.
    Q_PROPERTY(qint64 currentChatId READ currentChatId NOTIFY changed)
    Q_PROPERTY(qint64 currentMessageId READ currentMessageId NOTIFY changed)
    Q_PROPERTY(QString sourceTitle READ sourceTitle NOTIFY changed)
    // Performer and "position / length", joined by " · "; empty when neither is known.
    Q_PROPERTY(QString detailLine READ detailLine NOTIFY playbackChanged)
    // Played part of the current track, 0..1.
    Q_PROPERTY(double progress READ progress NOTIFY playbackChanged)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY playbackChanged)
    Q_PROPERTY(bool loading READ isLoading NOTIFY playbackChanged)
    // The playlist of the loaded account slot, in the user's order.
    Q_PROPERTY(MusicPlaylistModel *playlistModel READ playlistModel CONSTANT)
    Q_PROPERTY(int playlistCount READ playlistCount NOTIFY changed)

public:
    enum Mode { Sequence, RepeatOne, Shuffle };
    Q_ENUM(Mode)

    // Where the controller gets files and randomness; the app's defaults when empty.
    struct Seams {
        VoicePlayer::PathSource paths;
        std::shared_ptr<MediaEngine> engine;
        // A uniform index in 0..count-1.
        std::function<int(int count)> random;
        // The active account slot while no client is given.
        std::function<int()> activeSlot;
    };

    static constexpr const char *kPlaylistKeyPrefix = "vesk.musicPlaylist.v1.";
    static constexpr const char *kLegacyPlaylistKeyPrefix = "quisto.musicPlaylist.v1.";

    static MusicPlayerController &shared();
    static MusicPlayerController *create(QQmlEngine *, QJSEngine *);

    // Not default-constructible, so that QML takes the one instance from create().
    explicit MusicPlayerController(Seams seams, QObject *parent = nullptr);
    ~MusicPlayerController() override;

    // The store of the playlists and the client whose active slot owns the player.
    void initialize(std::shared_ptr<Preferences> prefs, TdClient *client = nullptr);

    VoicePlayer *player() const { return m_player; }
    bool isVisible() const;
    bool isCollapsed() const { return m_collapsed; }
    bool isHidden() const { return m_hidden; }
    Mode mode() const { return m_mode; }
    int modeValue() const { return int(m_mode); }
    QString modeLabel() const { return modeLabel(m_mode); }
    QString modeIcon() const;
    QString title() const;
    qint64 coverFileId() const;
    qint64 currentFileId() const;
    qint64 currentChatId() const { return m_current ? m_current->chatId : 0; }
    qint64 currentMessageId() const { return m_current ? m_current->id : 0; }
    QString sourceTitle() const { return m_current ? m_current->senderName.value_or(QString()) : QString(); }
    QString detailLine() const;
    double progress() const;
    bool isPlaying() const { return m_player->isPlaying(); }
    bool isLoading() const { return m_player->isLoading(); }
    MusicPlaylistModel *playlistModel() const { return m_playlistModel; }
    int playlistCount() const { return int(m_playlist.size()); }

    ChatMessagePtr current() const { return m_current; }
    const QList<ChatMessagePtr> &queue() const { return m_queue; }
    const QList<ChatMessagePtr> &playlist() const { return m_playlist; }
    std::optional<int> loadedSlot() const { return m_loadedSlot; }

    // Makes the message the current track, rebuilds the queue (the playlist when it holds
    // the track, else the visible queue) and plays it; the loaded track pauses or resumes.
    void play(const ChatMessagePtr &message, const QList<ChatMessagePtr> &visibleQueue = {}, bool reveal = true);
    // A music message of a bubble, with the title of its chat as the source title.
    Q_INVOKABLE void playTrack(qint64 chatId, qint64 messageId, qint64 date, const QString &sourceTitle,
                               const QString &title, const QString &performer, qint64 fileId, qint64 coverFileId,
                               qint64 durationSeconds);
    Q_INVOKABLE void next();
    Q_INVOKABLE void toggleCurrent();
    Q_INVOKABLE void cycleMode();
    Q_INVOKABLE void expand();
    Q_INVOKABLE void collapse();
    Q_INVOKABLE void closePlayer();

    bool isActive(std::optional<qint64> fileId) const;
    bool isInPlaylist(const ChatMessage &message) const;
    // True when added; false without a music file or when it was there already.
    bool addToPlaylist(const ChatMessage &message);
    void removeFromPlaylist(const ChatMessage &message);
    bool togglePlaylist(const ChatMessage &message);
    Q_INVOKABLE void clearPlaylist();
    Q_INVOKABLE void reorderPlaylist(int from, int to);

    // The queue sheet's rows, by playlist index.
    Q_INVOKABLE void playPlaylistEntry(int index);
    Q_INVOKABLE void removePlaylistEntry(int index);
    // Adds a message of the active account to the playlist (the message menu's entry), with a
    // toast of the outcome.
    Q_INVOKABLE void addMessageToPlaylist(qint64 chatId, qint64 messageId);
    // A toast of a string key over the item's window.
    Q_INVOKABLE void showToastOver(QQuickItem *context, const QString &key) const;

    // The name of a track on one line: title, else performer, else the localised fallback.
    static QString musicName(const MessageMusic &music);
    // "5:09", or "1:05:09" from an hour.
    static QString durationText(qint64 seconds);
    static QString modeLabel(Mode mode);

signals:
    void changed();
    // Position, length, playing and loading of the player.
    void playbackChanged();
    // A toast of a string key for the window that shows the player.
    void toastRequested(const QString &key);
    // A track started in the player (after a resolution, if it needed one).
    void trackStarted(qint64 fileId);

public:
    // The active account changed: the old account's track and queue stop and go, and the
    // new account's playlist is loaded.
    void onActiveSlotChanged();

private:
    int activeSlot() const;
    void loadPlaylistIfNeeded(bool force = false);
    void savePlaylist();
    QString playlistKey(int slot) const;
    void playFrom(const ChatMessagePtr &message, const QList<ChatMessagePtr> &visibleQueue, bool reveal,
                  bool advancing);
    void playAdjacent(bool forward, bool advancing);
    void onFinished(qint64 fileId);
    // The track that the end of the current one starts when it is known before the end (the
    // next in sequence, the other of two in shuffle); null otherwise or when it still needs a
    // lookup by message.
    ChatMessagePtr upcomingTrack() const;
    // Opens the upcoming track ahead in the player, so that it starts at once at the end.
    void prepareUpcoming();
    void stopPlayback();
    bool usesPlaylistQueue() const;
    void notify();
    QCoro::Task<> startTrack(ChatMessagePtr source, ChatMessagePtr track, bool advancing);
    // The current copy of a stored entry, looked up by its chat and message on the track's
    // slot: null when the message is gone, nothing when it cannot be looked up (no client,
    // no chat or message id), and then the stored file id stands.
    QCoro::Task<std::optional<ChatMessagePtr>> resolveEntry(ChatMessagePtr entry);
    void replaceFileId(qint64 oldId, const ChatMessagePtr &resolved);
    QCoro::Task<> addMessage(qint64 chatId, qint64 messageId);
    QCoro::Task<std::optional<QString>> pathOnTrackSlot(qint64 fileId);

    Seams m_seams;
    VoicePlayer *m_player = nullptr;
    std::shared_ptr<Preferences> m_prefs;
    QPointer<TdClient> m_client;
    QMetaObject::Connection m_slotConnection;
    std::optional<int> m_loadedSlot;
    ChatMessagePtr m_current;
    QList<ChatMessagePtr> m_queue;
    QList<ChatMessagePtr> m_playlist;
    Mode m_mode = Sequence;
    bool m_hidden = true;
    bool m_collapsed = false;
    MusicPlaylistModel *m_playlistModel = nullptr;
    // Entries read from the store whose file ids are of an earlier run: they are looked up
    // again by chat and message id before they play.
    QSet<const ChatMessage *> m_stored;
    // The slot the current track was started on; its file is resolved only there.
    int m_trackSlot = 0;
    // Counts track starts, so that an overtaken start gives way.
    quint64 m_start = 0;
    // Tracks that failed one after another while advancing; stops a queue of broken files.
    int m_failedInRow = 0;
    // The direction of the last advance; a skipped track moves on the same way.
    bool m_advanceForward = false;
};
