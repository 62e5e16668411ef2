#pragma once

#include "chat/media/music_player_controller.h"
#include "chat/media/voice_player.h"

#include "components/screen_prompts.h"
#include "tdlib/chat_message.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSet>
#include <QTimer>
#include <QVariantMap>
#include <optional>

class DecoyState;
class TdClient;

// The download state of one TDLib file, replaced whole on every change.
struct SharedFileState {
    qint64 downloaded = 0;
    qint64 total = 0;
    bool completed = false;
    bool active = false;
    bool operator==(const SharedFileState &) const = default;
};

// What was shared in one chat, or in all chats (chat id 0): six tabs, each loaded with
// TDLib's message search in pages, a search text that narrows them, a download filter on
// the Files and Videos tabs, and the download state of every file shown. The rows are the
// shown items of the selected tab; the actions behind their taps and menus are here too.
// Opened with the decoy PIN it shows and loads nothing.
class SharedMediaModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(qint64 chatId READ chatId WRITE setChatId NOTIFY optionsChanged)
    // The source title of items whose chat has no resolved title.
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY optionsChanged)
    Q_PROPERTY(int initialTab READ initialTab WRITE setInitialTab NOTIFY optionsChanged)
    Q_PROPERTY(int tab READ tab NOTIFY tabChanged)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(int fileFilter READ fileFilter WRITE setFileFilter NOTIFY filterChanged)
    // "loading", "empty", "noMatches" or "items".
    Q_PROPERTY(QString bodyState READ bodyState NOTIFY contentChanged)
    // A further page of the selected tab is being read.
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY contentChanged)
    // The selected tab has a further page (read when its list is scrolled to the end).
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY contentChanged)
    Q_PROPERTY(bool showsFileFilter READ showsFileFilter NOTIFY tabChanged)
    Q_PROPERTY(QString searchHint READ searchHint NOTIFY tabChanged)
    Q_PROPERTY(VoicePlayer *voicePlayer READ voicePlayer CONSTANT)
    // The page whose window shows the questions and toasts.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY optionsChanged)

public:
    enum Tab { PhotosAndVideos, Files, Links, Voice, Videos, Music, TabCount };
    Q_ENUM(Tab)
    enum FileFilter { All, Downloaded, NotDownloaded };
    Q_ENUM(FileFilter)
    enum Role {
        KindRole = Qt::UserRole + 1, // "tile", "video", "music", "voice", "link", "document"
        MessageIdRole,
        ChatIdRole,
        TitleRole,
        SubtitleRole,
        CaptionRole,
        SourceLineRole,
        ImageFileIdRole,
        ImageMiniRole,
        HasVideoRole,
        DurationTextRole,
        FileIdRole,
        FileNameRole,
        FileSizeRole,
        CompletedRole,
        DownloadLabelRole,
        CanDeleteCacheRole,
        HasTrackedFileRole,
        CanOpenSourceRole,
        MusicActiveRole,
        InPlaylistRole,
        HasAudioRole,
        CoverFileIdRole,
        VoiceCurrentRole,
        VoicePlayingRole,
        VoiceLoadingRole,
        VoiceProgressRole,
        LinkUrlRole
    };
    Q_ENUM(Role)

    static constexpr int kPageSize = 80;
    static constexpr int kResolvedTitles = 40;
    static constexpr int kSearchDebounceMs = 260;

    explicit SharedMediaModel(QObject *parent = nullptr);
    // client: nullptr for the client of the engine that made it; player: nullptr for the
    // app's music player; voice: a voice player the screen owns (made when nullptr).
    SharedMediaModel(TdClient *client, MusicPlayerController *player, VoicePlayer *voice, QObject *parent = nullptr);
    ~SharedMediaModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    qint64 chatId() const { return m_chatId; }
    void setChatId(qint64 id);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    int initialTab() const { return m_initialTab; }
    void setInitialTab(int tab);
    int tab() const { return m_tab; }
    QString query() const { return m_query; }
    int fileFilter() const { return int(m_filter); }
    void setFileFilter(int filter);
    QString bodyState() const;
    bool loadingMore() const;
    bool hasMore() const;
    bool showsFileFilter() const { return m_tab == Files || m_tab == Videos; }
    QString searchHint() const;
    VoicePlayer *voicePlayer() const { return m_voice; }
    bool usesGlobalSearch() const { return m_chatId == 0; }
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);
    // Questions and toasts elsewhere than over the page (tests).
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    // The decoy state it follows (nullptr: none); the installed one at creation.
    void setDecoyState(DecoyState *state);

    // Subscribes to file updates and loads the initial tab; once.
    Q_INVOKABLE void start();
    Q_INVOKABLE void select(int tab);
    // The search field changed; applied after a quiet time.
    Q_INVOKABLE void setSearchText(const QString &text);
    // Reads the next page of the selected tab, when it has one.
    Q_INVOKABLE void loadMore();

    // Actions on a shown row.
    // The image viewer's arguments: (chat id, message ids, start index, [{fileId, miniThumbnail}]).
    Q_INVOKABLE QVariantList photoViewerArguments(int row) const;
    // The video player's arguments: (chat id, message id, muted, {fileId, thumbnailFileId, width, height});
    // empty without a video.
    Q_INVOKABLE QVariantList videoArguments(int row) const;
    // The link a row opens: {url, ask}; ask is true for a scheme other than http, https and
    // tg. An empty url opens nothing.
    Q_INVOKABLE QVariantMap linkTarget(int row) const;
    // A tap on a link row: opens the link it shows (linkOpenRequested), asking first for a
    // scheme other than http, https and tg.
    Q_INVOKABLE void activateLink(int row);
    // The chat's arguments with the message to show: (chat id, title, message id); empty
    // when the row's message cannot be opened.
    Q_INVOKABLE QVariantList sourceArguments(int row) const;
    // Plays a music row in the app's player with the shown music as its queue; false when the
    // row has no audio file (its message should open instead).
    Q_INVOKABLE bool playMusic(int row);
    // The toast key of the outcome.
    Q_INVOKABLE QString toggleMusicPlaylist(int row);
    Q_INVOKABLE void toggleVoice(int row);
    Q_INVOKABLE void deleteLocalCache(int row);
    // Columns of the grid for a window width.
    Q_INVOKABLE static int gridColumns(qreal windowWidth);

    // The shown items of the selected tab.
    const QList<ChatMessagePtr> &shown() const { return m_shown; }
    // The loaded list of a tab; nullopt while it is not loaded.
    std::optional<QList<ChatMessagePtr>> loaded(int tab) const;
    std::optional<SharedFileState> fileState(qint64 fileId) const;
    QString sourceTitleFor(const ChatMessage &message) const;
    qint64 sourceChatIdFor(const ChatMessage &message) const;

    // Texts.
    static QString fileSizeText(qint64 bytes);
    static QString durationText(qint64 seconds);
    static QString linkUrl(const ChatMessage &message);
    static QString linkTitle(const ChatMessage &message);
    // The link a link row opens: the one it shows when that is one address with a scheme.
    static std::optional<QString> linkToOpen(const ChatMessage &message);
    static QString musicDedupeKey(const ChatMessage &message);
    static std::optional<qint64> trackedFileId(const ChatMessage &message);
    static SharedFileState stateOfFile(const QJsonObject &file);
    QString downloadLabel(const ChatMessage &message) const;
    QString messageMeta(const ChatMessage &message) const;

    // Applies a TDLib file object (an updateFile's or getFile's answer).
    void applyFile(const QJsonObject &file);

signals:
    void optionsChanged();
    void tabChanged();
    void queryChanged();
    void filterChanged();
    void contentChanged();
    void linkOpenRequested(const QString &url);
    // A tab's page was answered (shown or dropped as stale).
    void pageFinished(int tab);

private:
    struct TabPages {
        QList<ChatMessagePtr> items;
        QSet<QString> keys;
        // One chat: the next message id to search from (0: none). All chats: the offsets of
        // the main and archive lists, and which of them still has pages.
        qint64 nextFromMessageId = 0;
        QString mainOffset;
        QString archiveOffset;
        bool mainDone = false;
        bool archiveDone = false;
        bool more = false;
    };
    TdClient *client() const;
    QCoro::Task<> load(int tab, bool further);
    QCoro::Task<QList<ChatMessagePtr>> searchList(int tab, QString list, QString query, TabPages *pages, bool *failed);
    QCoro::Task<> resolveSourceTitle(qint64 chatId);
    void resolveSenders(const QList<ChatMessagePtr> &messages);
    QCoro::Task<> resolveSender(qint64 senderId);
    QCoro::Task<> loadFileState(qint64 fileId);
    QCoro::Task<> runDeleteCache(qint64 fileId, qint64 formerTotal);
    QCoro::Task<> openLink(QString url, bool ask);
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }
    void primeFileStates(const QList<ChatMessagePtr> &messages);
    void applySearch();
    void rebuild();
    void refreshRoles(const QList<int> &roles);
    QList<ChatMessagePtr> filtered(const QList<ChatMessagePtr> &list) const;
    bool matchesFileFilter(const ChatMessage &message) const;
    int videoPriority(const ChatMessage &message) const;
    QString kindOf(const ChatMessage &message) const;
    QList<ChatMessagePtr> visibleMusic() const;
    ChatMessagePtr playerMessage(const ChatMessage &message) const;
    const ChatMessage *at(int row) const;

    bool hidden() const;
    void followDecoy();

    TdClient *m_client = nullptr;
    QPointer<DecoyState> m_decoy;
    QMetaObject::Connection m_decoyConnection;
    PagePrompts m_pagePrompts;
    ScreenPrompts *m_prompts = nullptr;
    QPointer<MusicPlayerController> m_player;
    QPointer<VoicePlayer> m_voice;
    qint64 m_chatId = 0;
    QString m_title;
    int m_initialTab = 0;
    int m_tab = 0;
    bool m_started = false;
    QString m_query;
    QString m_typed;
    FileFilter m_filter = All;
    QTimer m_debounce;
    // Bumped by every search text that takes effect: answers of an older one are dropped.
    quint64 m_generation = 0;
    QHash<int, TabPages> m_items;
    QSet<int> m_loading;
    QHash<qint64, SharedFileState> m_fileStates;
    QSet<qint64> m_askedFiles;
    // The document and video files of the loaded lists: the only ones whose states are kept.
    QSet<qint64> m_trackedFiles;
    QHash<qint64, QString> m_sourceTitles;
    QSet<qint64> m_askedTitles;
    // Sender names by user id (positive) or chat id (negative), and the messages waiting for one.
    QHash<qint64, QString> m_senderNames;
    QHash<qint64, QList<std::weak_ptr<ChatMessage>>> m_waitingForSender;
    QList<ChatMessagePtr> m_allVideos;
    QList<ChatMessagePtr> m_shown;
    QHash<qint64, int> m_rowOfFile;
};
