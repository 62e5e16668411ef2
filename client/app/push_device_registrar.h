#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <optional>

class TdClient;

// Registers the host's remote-notification device token with TDLib for every signed-in
// account, again when the token or the set of ready accounts changes. The Linux host never
// yields a token, so there nothing is registered.
class PushDeviceRegistrar : public QObject {
    Q_OBJECT
public:
    static inline const QString kChannel = QStringLiteral("vesk/push");

    static PushDeviceRegistrar &shared();
    // The client the shared one works with; the app gives it before the start.
    void setClient(TdClient *client) { m_client = client; }
    // client: nullptr binds the shared client.
    explicit PushDeviceRegistrar(TdClient *client = nullptr, QObject *parent = nullptr);
    ~PushDeviceRegistrar() override;

    // Runs once.
    QCoro::Task<> start();

    std::optional<QString> deviceToken() const { return m_token; }
    std::optional<QString> lastSignature() const { return m_signature; }
    bool isBusy() const { return m_busy; }

    // The token, "|false|" and the sorted user ids joined with ",".
    static QString signature(const QString &token, QList<qint64> userIds);

signals:
    // A registration pass ended (tests).
    void passFinished();

private:
    void setDeviceToken(const QVariant &token);
    QCoro::Task<> registerIfPossible();
    QCoro::Task<QMap<int, qint64>> readyUsersByClient();
    QCoro::Task<QVariant> handleNativeMethod(QString method, QVariant arguments);
    TdClient &client() const;

    TdClient *m_client;
    std::optional<QString> m_token;
    std::optional<QString> m_signature;
    bool m_started = false;
    bool m_busy = false;
};
