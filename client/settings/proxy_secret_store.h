#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>

// Short secret texts by name, kept in the platform's secure credential store.
class ProxySecretStore {
public:
    virtual ~ProxySecretStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString name) = 0;
    virtual QCoro::Task<> write(QString name, QString value) = 0;
    virtual QCoro::Task<> remove(QString name) = 0;
    // Whether written values outlive the process.
    virtual bool persistent() const { return true; }

    static std::shared_ptr<ProxySecretStore> shared();
    static void setShared(std::shared_ptr<ProxySecretStore> store);
};

// In memory, for tests.
class MemorySecretStore : public ProxySecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<> write(QString name, QString value) override;
    QCoro::Task<> remove(QString name) override;
    const QHash<QString, QString> &values() const { return m_values; }

private:
    QHash<QString, QString> m_values;
};

// The host's secure store over the "vesk/secure_store" channel ("read", "write",
// "delete" with "key" and "value"). While the host does not handle the channel, or has no
// secret store on this machine, values are kept for this process only and the store says
// it is not persistent.
class ChannelSecretStore : public ProxySecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<> write(QString name, QString value) override;
    QCoro::Task<> remove(QString name) override;
    bool persistent() const override { return !m_unavailable; }

private:
    void markUnavailable();
    bool m_unavailable = false;
    QHash<QString, QString> m_session;
};
