#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// Where the review relay is and the bearer token it wants. Both are settings of the
// build, empty unless the builder supplies them; empty means no relay. The token is
// never logged.
struct ReviewRelaySettings {
    // The relay's HTTPS base address, optionally followed by "|" and the review phone digest.
    QString relaySetting;
    QString token;
    // Also accept plain HTTP to 127.0.0.1 (the tests' loopback stand-in only).
    bool allowLoopbackHttp = false;

    static ReviewRelaySettings build();
};

// The review-login relay client: login codes of the review phone, and session strings
// for mock-session phones.
class ReviewLoginCodeService {
public:
    struct RelayConfig {
        QString baseUrl;
        std::optional<QString> phoneDigest;
        static std::optional<RelayConfig> parse(const QString &setting, bool allowLoopbackHttp = false);
    };

    explicit ReviewLoginCodeService(QNetworkAccessManager *http,
                                    ReviewRelaySettings settings = ReviewRelaySettings::build());

    bool isReviewPhone(const QString &phone) const;
    bool isMockSessionPhone(const QString &phone) const;
    // The review phone's current code; nothing without a relay or while there is none.
    QCoro::Task<std::optional<QString>> fetchCode();
    // The session string for the phone and code; nothing without a relay, or when the
    // relay refuses the code or knows no session for the phone.
    QCoro::Task<std::optional<QString>> fetchSessionString(QString code, QString phone);

    static QString digits(const QString &text);
    static QString e164(const QString &phone);
    static QString sha256Hex(const QString &text);

private:
    std::optional<RelayConfig> config() const;
    QNetworkRequest request(const QString &url, int limitMs) const;

    QPointer<QNetworkAccessManager> m_http;
    ReviewRelaySettings m_settings;
};
