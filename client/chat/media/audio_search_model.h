#pragma once

#include "music_player_controller.h"

#include "tdlib/chat_message.h"
#include "tdlib/td_file_ref.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <functional>
#include <optional>

class TdClient;

// The audio search screen: searches the audio messages of the main chat list as the user
// types, resolves the source chats of the first hits, and sends a hit into the open chat or
// hands it back (pick-only).
class AudioSearchModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

    // The field's text as last typed.
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    // What the body shows: "spinner", "results", "noResults" or "placeholder".
    Q_PROPERTY(QString bodyState READ bodyState NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // A tap hands the hit back instead of sending it.
    Q_PROPERTY(bool pickOnly READ pickOnly WRITE setPickOnly NOTIFY optionsChanged)
    // A pick goes into the music player's playlist, with a toast of the outcome.
    Q_PROPERTY(bool addsToPlaylist READ addsToPlaylist WRITE setAddsToPlaylist NOTIFY optionsChanged)
    // The header offers a local audio file.
    Q_PROPERTY(bool hasLocalPick READ hasLocalPick NOTIFY optionsChanged)
    // The search field takes the keyboard when the screen opens.
    Q_PROPERTY(bool focusField READ focusField NOTIFY optionsChanged)

public:
    enum Role {
        ChatIdRole = Qt::UserRole + 1,
        MessageIdRole,
        TitleRole,
        SecondLineRole,
        SourceTitleRole,
        SourceKnownRole,
        SourcePhotoFileIdRole,
        CoverFileIdRole,
        SendingRole
    };
    Q_ENUM(Role)

    static constexpr int kDebounceMs = 350;
    static constexpr int kLimit = 50;
    static constexpr int kResolvedSources = 12;

    using Sender = std::function<QCoro::Task<>(qint64 chatId, ChatMessagePtr message)>;
    using LocalPick = std::function<QCoro::Task<>()>;

    // client: nullptr for the client of the engine that made it.
    explicit AudioSearchModel(QObject *parent = nullptr);
    AudioSearchModel(TdClient *client, QObject *parent = nullptr);
    ~AudioSearchModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString query() const { return m_typed; }
    QString bodyState() const;
    bool loading() const { return m_loading; }
    bool pickOnly() const { return m_pickOnly; }
    void setPickOnly(bool pickOnly);
    bool addsToPlaylist() const { return m_addsToPlaylist; }
    void setAddsToPlaylist(bool adds);
    bool hasLocalPick() const { return bool(m_localPick); }
    bool focusField() const { return !(m_pickOnly && !m_initial.isEmpty()); }
    std::optional<qint64> sendingMessageId() const { return m_sending; }

    void setSender(Sender sender) { m_sender = std::move(sender); }
    void setLocalPick(LocalPick pick);
    // The playlist that picks go into; the app's one music player by default.
    void setPlayer(MusicPlayerController *player) { m_player = player; }
    ChatMessagePtr messageAt(int row) const;

    // The screen opened with a query: it fills the field and searches at once.
    Q_INVOKABLE void start(const QString &initialQuery);
    // An edit of the field.
    Q_INVOKABLE void setQuery(const QString &text);
    // The keyboard's search action.
    Q_INVOKABLE void submitQuery();
    // The field's clear button.
    Q_INVOKABLE void clear() { setQuery(QString()); }
    // A tap on a row: picks or sends it.
    Q_INVOKABLE void activate(int row);
    // The header's local file button.
    Q_INVOKABLE void pickLocal();

    QCoro::Task<> search(QString q);

signals:
    void queryChanged();
    void stateChanged();
    void optionsChanged();
    // The screen closes (after a send, a pick or the local file button).
    void closeRequested();
    // Pick-only: the hit the user chose.
    void picked(qint64 chatId, qint64 messageId);
    void toastRequested(const QString &key);
    // A search was answered (shown or dropped).
    void searchFinished(const QString &query);

private:
    struct Hit {
        qint64 chatId = 0;
        ChatMessagePtr message;
    };
    struct Source {
        QString title;
        std::optional<TdFileRef> photo;
    };
    TdClient *client() const;
    QCoro::Task<> resolveSource(qint64 chatId);
    QCoro::Task<> send(Hit hit);
    QCoro::Task<> runLocalPick();
    void setLoading(bool loading);
    void refreshRows();

    TdClient *m_client = nullptr;
    QTimer m_debounce;
    QString m_typed;
    QString m_initial;
    bool m_loading = false;
    bool m_pickOnly = false;
    bool m_addsToPlaylist = false;
    std::optional<qint64> m_sending;
    QList<Hit> m_hits;
    QHash<qint64, Source> m_sources;
    Sender m_sender;
    LocalPick m_localPick;
    QPointer<MusicPlayerController> m_player;
};
