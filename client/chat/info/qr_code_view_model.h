#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <chrono>

class TdClient;

// What the QR code page shows: for a group, its public link or its primary invite link; for
// the own user (no chat), the public link, TDLib's link for the user or a link by id. The
// page never makes an invite link: without one it says there is no code.
class QrCodeViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The group's chat; 0 for the own user. Set before load().
    Q_PROPERTY(qint64 chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    // The group presentation: titles, instruction and avatar shape.
    Q_PROPERTY(bool isGroup READ isGroup WRITE setIsGroup NOTIFY isGroupChanged)
    // The name the opener knows, then the loaded one.
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    // The own user's username (never a group's); empty when none.
    Q_PROPERTY(QString username READ username NOTIFY loadedChanged)
    Q_PROPERTY(qint64 photoFileId READ photoFileId NOTIFY loadedChanged)
    // The text in the code; empty when there is none.
    Q_PROPERTY(QString link READ link NOTIFY loadedChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    // The share of the code's side that the centre badge covers.
    Q_PROPERTY(qreal centreBadgeShare READ centreBadgeShare CONSTANT)
public:
    static constexpr std::chrono::milliseconds kRequestLimit{15000};
    // The public link of a username is this followed by the username.
    static constexpr char kPublicLinkBase[] = "https://t.me/";
    // The badge over the code's centre, as a share of its side: small enough that level H's
    // recovery (30 % of the code words) covers what it hides with room to spare.
    static constexpr qreal kCentreBadgeShare = 52.0 / 224.0;

    explicit QrCodeViewModel(QObject *parent = nullptr);
    // client: nullptr for the client of the engine that made it.
    QrCodeViewModel(TdClient *client, qint64 chatId, bool isGroup, QString name, QObject *parent = nullptr);
    ~QrCodeViewModel() override;

    qint64 chatId() const { return m_chatId; }
    void setChatId(qint64 chatId);
    bool isGroup() const { return m_isGroup; }
    void setIsGroup(bool isGroup);
    QString name() const { return m_name; }
    void setName(const QString &name);
    QString username() const { return m_username; }
    qint64 photoFileId() const { return m_photoFileId; }
    QString link() const { return m_link; }
    bool loaded() const { return m_loaded; }
    static qreal centreBadgeShare() { return kCentreBadgeShare; }

    // Reads the link once.
    Q_INVOKABLE void load();

signals:
    void chatIdChanged();
    void isGroupChanged();
    void nameChanged();
    void loadedChanged();

private:
    TdClient *client() const;
    QCoro::Task<> loadUser();
    QCoro::Task<> loadGroup();
    void finish(const QString &name, const QString &link);

    QPointer<TdClient> m_client;
    qint64 m_chatId = 0;
    bool m_isGroup = false;
    QString m_name;
    QString m_username;
    qint64 m_photoFileId = 0;
    QString m_link;
    bool m_started = false;
    bool m_loaded = false;
};
