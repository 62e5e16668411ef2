#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

class Preferences;
class TdClient;

// What TDLib downloads by itself: photos up to 20 MiB on mobile data and on Wi-Fi, one
// switch each, or nothing. The policy is pushed whenever the account becomes ready and
// whenever a switch changes; a push asked for while one runs is merged into one more push,
// whose outcome reaches every caller that asked for it.
class AutoDownloadMediaController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the app's one controller")
    // Photos download by themselves on mobile networks.
    Q_PROPERTY(bool mobileHighResImages READ mobileHighResImages NOTIFY changed)
    // Photos download by themselves on Wi-Fi.
    Q_PROPERTY(bool wifiHighResImages READ wifiHighResImages NOTIFY changed)
    // A push to TDLib runs.
    Q_PROPERTY(bool isApplying READ isApplying NOTIFY changed)
public:
    explicit AutoDownloadMediaController(TdClient *client = nullptr, QObject *parent = nullptr);
    ~AutoDownloadMediaController() override;

    static AutoDownloadMediaController &shared();
    void setClient(TdClient *client) { m_client = client; }

    // Reads the switches and pushes the policy at each authorizationStateReady from then on.
    void initialize(std::shared_ptr<Preferences> prefs);
    void dispose();

    bool mobileHighResImages() const { return m_mobile; }
    bool wifiHighResImages() const { return m_wifi; }
    bool isApplying() const { return m_applying; }

    // Pushes both policies; fails with TDLib's first error.
    QCoro::Task<> apply();
    // Changes one switch and pushes; a refusal puts the switch and its key back to the value
    // TDLib last took, and fails.
    QCoro::Task<> setMobileHighResImages(bool value);
    QCoro::Task<> setWifiHighResImages(bool value);

    // The policy of one network kind.
    static QJsonObject photoOnlySettings(bool on);

    static const QString kMobileKey;
    static const QString kWifiKey;

signals:
    void changed();
    // The end of the push with this number; error empty on success.
    void pushEnded(int push, QString error);

private:
    QCoro::Task<> setSwitch(bool mobile, bool value);
    QCoro::Task<> push(int number);
    TdClient &client() const;

    TdClient *m_client;
    std::shared_ptr<Preferences> m_prefs;
    int m_subscription = -1;
    bool m_mobile = false;
    bool m_wifi = false;
    // The values of the last push TDLib took, where a refused change goes back to.
    bool m_acceptedMobile = false;
    bool m_acceptedWifi = false;
    bool m_applying = false;
    bool m_reapplyPending = false;
    // The number of the last push begun.
    int m_pushes = 0;
};
