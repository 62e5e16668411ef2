#pragma once

#include "chat/media/audio_search_model.h"
#include "components/screen_prompts.h"
#include "tdlib/chat_message.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <optional>

class TdClient;
class VoicePlayer;

// The profile of one user or bot: who they are (name, emoji status, phone, username, presence,
// bio, birthday, business address), their profile photos, the music of their profile, and
// the actions on them (write, call, add to contacts, block, start a secret chat, share the
// profile's link, open a bot's main mini app). The facts load once, one request after
// another; each failed step only leaves its own facts out. Afterwards only the user's own
// updates are followed, so a contact removed or a user deleted elsewhere shows at once.
// The music row plays its track in the screen's own player, which stops with the screen.
class ProfileDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The profiled user, or 0 for the signed-in user; set before load().
    Q_PROPERTY(qint64 userId READ userId WRITE setUserId NOTIFY userIdChanged)
    // The name the opener knows, until the user's own is loaded.
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY factsChanged)
    // The page whose window shows toasts.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
    // The name as shown: the display name, or "?" when it is blank.
    Q_PROPERTY(QString shownName READ shownName NOTIFY factsChanged)
    Q_PROPERTY(qint64 photoFileId READ photoFileId NOTIFY factsChanged)
    Q_PROPERTY(QString emojiStatusId READ emojiStatusId NOTIFY factsChanged)
    // The formatted phone while the phone is shown; empty otherwise.
    Q_PROPERTY(QString phoneLine READ phoneLine NOTIFY factsChanged)
    // "ID: " and the username, else the numeric id; empty for no user.
    Q_PROPERTY(QString idLine READ idLine NOTIFY factsChanged)
    // The eye toggle shows while a phone or ID line does.
    Q_PROPERTY(bool showsPhoneToggle READ showsPhoneToggle NOTIFY factsChanged)
    Q_PROPERTY(bool phoneHidden READ phoneHidden NOTIFY factsChanged)
    Q_PROPERTY(bool online READ online NOTIFY factsChanged)
    // The presence line; empty when there is none.
    Q_PROPERTY(QString presenceText READ presenceText NOTIFY factsChanged)
    Q_PROPERTY(QString bio READ bio NOTIFY factsChanged)
    Q_PROPERTY(bool isSelf READ isSelf NOTIFY factsChanged)
    Q_PROPERTY(bool isContact READ isContact NOTIFY factsChanged)
    Q_PROPERTY(bool isBot READ isBot NOTIFY factsChanged)
    // The account was deleted: nothing can be sent, added or blocked.
    Q_PROPERTY(bool isDeleted READ isDeleted NOTIFY factsChanged)
    Q_PROPERTY(bool hasMainWebApp READ hasMainWebApp NOTIFY factsChanged)
    Q_PROPERTY(bool isBlocked READ isBlocked NOTIFY factsChanged)
    // The private chat once TDLib has given it; 0 before.
    Q_PROPERTY(qint64 privateChatId READ privateChatId NOTIFY factsChanged)
    // File ids of the profile photos, in TDLib's order.
    Q_PROPERTY(QVariantList photoFileIds READ photoFileIds NOTIFY factsChanged)
    // [{label, value}] of the bio, birthday and location that are set.
    Q_PROPERTY(QVariantList infoRows READ infoRows NOTIFY factsChanged)
    // The music row's title, or "Not set".
    Q_PROPERTY(QString musicText READ musicText NOTIFY musicChanged)
    // A message with the music file was found or picked: the row plays it.
    Q_PROPERTY(bool hasMusic READ hasMusic NOTIFY musicChanged)
    // The player holds the track (loading, playing or paused): the row shows its progress.
    Q_PROPERTY(bool musicCurrent READ musicCurrent NOTIFY playbackChanged)
    Q_PROPERTY(bool musicPlaying READ musicPlaying NOTIFY playbackChanged)
    Q_PROPERTY(bool musicLoading READ musicLoading NOTIFY playbackChanged)
    // The played part of the track, 0..1.
    Q_PROPERTY(double musicFraction READ musicFraction NOTIFY playbackChanged)
    // "01:05/03:20": the position and the length; "--:--" for a length below a second.
    Q_PROPERTY(QString musicTimeText READ musicTimeText NOTIFY playbackChanged)
    // A secret chat is being started, or a contact added, or a block changed.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The five load steps have run.
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    // The title of the own profile's music.
    static inline const QString kOwnSongTitle = QStringLiteral("Blue Hour");
    static constexpr int kPhotoLimit = 12;

    explicit ProfileDetailViewModel(QObject *parent = nullptr);
    // client: nullptr for the client of the engine that made it.
    ProfileDetailViewModel(TdClient *client, qint64 userId, QString name, QObject *parent = nullptr);
    ~ProfileDetailViewModel() override;

    // Test seam: the prompts (the page's own unless set). Not owned.
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }
    // Test seam: the music row's player (the screen's own unless set); taken over.
    void setPlayer(VoicePlayer *player);
    VoicePlayer *player() const { return m_player; }

    qint64 userId() const { return m_userId; }
    void setUserId(qint64 userId);
    QString name() const { return m_name; }
    void setName(const QString &name);
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);
    QString shownName() const;
    qint64 photoFileId() const { return m_photoFileId; }
    QString emojiStatusId() const { return m_emojiStatusId ? QString::number(m_emojiStatusId) : QString(); }
    QString phoneLine() const { return m_phoneHidden ? QString() : m_phoneText; }
    QString idLine() const;
    bool showsPhoneToggle() const { return !m_phoneText.isEmpty() || !idLine().isEmpty(); }
    bool phoneHidden() const { return m_phoneHidden; }
    bool online() const { return m_online; }
    QString presenceText() const;
    QString bio() const { return m_bio; }
    bool isSelf() const { return m_isSelf; }
    bool isContact() const { return m_isContact; }
    bool isBot() const { return m_isBot; }
    bool isDeleted() const { return m_isDeleted; }
    bool hasMainWebApp() const { return m_hasMainWebApp; }
    bool isBlocked() const { return m_isBlocked; }
    qint64 privateChatId() const { return m_privateChatId.value_or(0); }
    QVariantList photoFileIds() const;
    QVariantList infoRows() const;
    QString musicText() const;
    bool hasMusic() const { return musicFileId() != 0; }
    bool musicCurrent() const;
    bool musicPlaying() const;
    bool musicLoading() const;
    double musicFraction() const;
    QString musicTimeText() const;
    bool busy() const { return m_busy; }
    bool loaded() const { return m_loaded; }
    QString username() const { return m_username; }
    QString birthdayText() const { return m_birthdayText; }
    QString musicTitle() const { return m_musicTitle; }
    ChatMessagePtr musicCandidate() const { return m_musicCandidate; }

    // Starts the load once.
    Q_INVOKABLE void load();
    Q_INVOKABLE void togglePhoneHidden();
    // The link of the profile, put on the clipboard with a toast.
    Q_INVOKABLE void shareCard();
    Q_INVOKABLE QString cardLink() const;
    Q_INVOKABLE void addToContacts();
    Q_INVOKABLE void startSecretChat();
    // Blocks the user, or unblocks a blocked one.
    Q_INVOKABLE void toggleBlocked();
    // Opens the private chat once it is known; nothing before.
    Q_INVOKABLE void openChat();
    Q_INVOKABLE void openSearch();
    // A tap on the music row: plays or pauses its track, or without one asks for the audio
    // search to pick one.
    Q_INVOKABLE void tapMusic();
    // The progress line moved to a fraction of the track.
    Q_INVOKABLE void seekMusic(double fraction);
    // The pick-only audio search opened for the row: its pick becomes the row's track.
    Q_INVOKABLE void takeMusicPick(AudioSearchModel *search);
    // A track picked in the audio search.
    void pickMusic(const ChatMessagePtr &message);
    Q_INVOKABLE void call(bool video);
    Q_INVOKABLE void openMainMiniApp();
    // A tap on the photo strip's tile.
    Q_INVOKABLE void openPhoto(int index);

    // The music title a profile names: the full info's first profile audio, else the first
    // of the bio lines "music: <title>" (or the Chinese word for music, full-width colon).
    static QString extractMusicTitle(const QJsonObject &fullInfo, const QString &bio);
    // "3/12", "1990/3/12", or empty for no day or month.
    static QString formatBirthday(const QJsonObject &birthdate);
    // "05:07" below an hour, "01:02:03" from an hour on; negative counts as 0.
    static QString musicTime(qint64 seconds);

signals:
    void userIdChanged();
    void factsChanged();
    void pageChanged();
    void musicChanged();
    void playbackChanged();
    void busyChanged();
    void loadedChanged();
    // What the page hands to its openers.
    void chatRequested(qint64 chatId, const QString &title);
    void searchRequested(qint64 chatId, const QString &title);
    // The row has no track: the pick-only audio search, with the title as its query.
    void musicSearchRequested(const QString &query);
    void callRequested(qint64 userId, bool video);
    void miniAppRequested(qint64 botUserId, qint64 chatId, const QString &title);
    void photosRequested(const QVariantList &fileIds, int index);

private:
    struct Answer;
    QCoro::Task<Answer> ask(QJsonObject request);
    QCoro::Task<> loadAsync();
    QCoro::Task<> resolveMusic(QString title);
    QCoro::Task<> addContactAsync();
    QCoro::Task<> secretChatAsync();
    QCoro::Task<> blockAsync(bool block);
    void applyUser(const QJsonObject &user);
    void applyFullInfo(const QJsonObject &full);
    void applyPhotos(const QJsonObject &photos);
    qint64 musicFileId() const;
    qint64 musicLengthMs() const;
    void setBusy(bool busy);
    void setLoaded();
    void follow();
    TdClient *client() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }

    QPointer<TdClient> m_client;
    PagePrompts m_pagePrompts;
    ScreenPrompts *m_prompts = nullptr;
    qint64 m_userId = 0;
    QString m_name;
    QString m_displayName;
    QString m_firstName;
    QString m_lastName;
    QString m_username;
    QString m_phoneNumber;
    QString m_phoneText;
    QString m_bio;
    QString m_birthdayText;
    QString m_locationText;
    QString m_statusText;
    QString m_musicTitle;
    ChatMessagePtr m_musicCandidate;
    VoicePlayer *m_player = nullptr;
    qint64 m_photoFileId = 0;
    qint64 m_emojiStatusId = 0;
    std::optional<qint64> m_privateChatId;
    QList<qint64> m_photos;
    bool m_online = false;
    bool m_phoneHidden = false;
    bool m_isSelf = false;
    bool m_isContact = true;
    bool m_isBot = false;
    bool m_isDeleted = false;
    bool m_hasMainWebApp = false;
    bool m_isBlocked = false;
    bool m_busy = false;
    bool m_started = false;
    bool m_loaded = false;
    int m_subscription = 0;
};
