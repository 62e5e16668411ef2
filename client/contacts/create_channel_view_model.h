#pragma once

#include "chat_creation_model.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantList>
#include <chrono>

// The new-channel wizard: details (name, description, photo), then the type (public with a
// username, or private with an invite link), then subscribers. The channel exists from the
// end of the first step on, so every later way out opens it. The username check waits for
// a quiet time and shows only an answer for the text still in the field.
class CreateChannelViewModel : public ChatCreationModel {
    Q_OBJECT
    QML_ELEMENT
    // 0 details, 1 type, 2 subscribers.
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    // A request is running: inputs and buttons ignore the user.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The details step's Done: a name and not busy.
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY canCreateChanged)
    Q_PROPERTY(qint64 chatId READ chatId NOTIFY stepChanged)
    // The title the channel was created with.
    Q_PROPERTY(QString title READ title NOTIFY stepChanged)
    Q_PROPERTY(bool isPublic READ isPublic WRITE setPublic NOTIFY isPublicChanged)
    // The username field as typed.
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    // "", "checking", "available", "unavailable" or "invalid".
    Q_PROPERTY(QString usernameState READ usernameState NOTIFY usernameStateChanged)
    // The private channel's invite link; empty until known.
    Q_PROPERTY(QString inviteLink READ inviteLink NOTIFY inviteLinkChanged)
    // The public link's prefix shown before the username field.
    Q_PROPERTY(QString linkPrefix READ linkPrefix CONSTANT)
public:
    static constexpr std::chrono::milliseconds kUsernameQuietTime{450};
    static constexpr int kMinUsername = 5;
    static constexpr int kMaxUsername = 32;

    explicit CreateChannelViewModel(QObject *parent = nullptr);
    explicit CreateChannelViewModel(TdClient *client, QObject *parent = nullptr);

    int step() const { return m_step; }
    QString name() const { return m_name; }
    void setName(const QString &name);
    QString description() const { return m_description; }
    void setDescription(const QString &description);
    bool busy() const { return m_busy; }
    bool canCreate() const { return !m_busy && !m_name.trimmed().isEmpty(); }
    qint64 chatId() const { return m_chatId; }
    QString title() const { return m_title; }
    bool isPublic() const { return m_isPublic; }
    void setPublic(bool isPublic);
    QString username() const { return m_username; }
    void setUsername(const QString &text);
    QString usernameState() const { return m_usernameState; }
    QString inviteLink() const { return m_inviteLink; }
    QString linkPrefix() const;

    // The details step's Done.
    Q_INVOKABLE void createChannel();
    // The type step's Done.
    Q_INVOKABLE void finishTypeStep();
    // The subscribers step's Done with the picked user ids; the channel opens after.
    Q_INVOKABLE void inviteMembers(const QVariantList &userIds);
    // Back on the type step, Skip on the subscribers step: the channel opens as it is.
    Q_INVOKABLE void openChannel();
    // Copies the invite link, with a toast.
    Q_INVOKABLE void copyInviteLink();

    // The username a text names: trimmed, every "@" removed.
    static QString normalizedUsername(const QString &text);
    // The state of a check answer's type.
    static QString stateForCheck(const QString &resultType);

signals:
    void stepChanged();
    void nameChanged();
    void descriptionChanged();
    void busyChanged();
    void canCreateChanged();
    void isPublicChanged();
    void usernameChanged();
    void usernameStateChanged();
    void inviteLinkChanged();
    // The channel's conversation opens in place of the wizard.
    void openChatRequested(qint64 chatId, const QString &title);

protected:
    bool locked() const override { return m_busy || m_step != 0; }

private:
    QCoro::Task<> createAsync();
    QCoro::Task<> loadInviteLink();
    QCoro::Task<> checkAfterQuiet(quint64 typed, QString name);
    QCoro::Task<> finishTypeStepAsync(QString name);
    QCoro::Task<> inviteAsync(QList<qint64> userIds);
    void usernameEdited();
    void setBusy(bool busy);
    void setStep(int step);
    void setUsernameState(const QString &state);

    int m_step = 0;
    QString m_name;
    QString m_description;
    bool m_busy = false;
    qint64 m_chatId = 0;
    qint64 m_supergroupId = 0;
    QString m_title;
    bool m_isPublic = false;
    QString m_username;
    QString m_usernameState;
    QString m_inviteLink;
    quint64 m_usernameEdits = 0;
};
