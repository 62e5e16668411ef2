#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class Preferences;
class QQuickItem;
class TdClient;

// Asks, after the user's tenth successful send, whether they want to rate the app. A yes is
// kept for good, a no for 14 days. This platform has no store review: its service reports
// unavailable, so a yes is only remembered.
class AppReviewPrompt : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kSendsBeforeAsking = 10;
    static constexpr qint64 kDeclinePauseMs = 1'209'600'000;
    static inline const char *const kSentCountKey = "appReview.sentCount";
    static inline const char *const kRequestedKey = "appReview.requested";
    static inline const char *const kLastDeclinedKey = "appReview.lastDeclinedMs";

    // The system's in-app review.
    struct ReviewService {
        std::function<QCoro::Task<bool>()> isAvailable;
        std::function<QCoro::Task<>()> requestReview;
    };
    struct Config {
        std::shared_ptr<Preferences> prefs;
        // Wall time in ms since the epoch.
        std::function<qint64()> now;
        // Shows the question over the item; true for "Rate". The confirm dialog by default.
        std::function<QCoro::Task<bool>(QQuickItem *)> ask;
        ReviewService review;
    };

    static AppReviewPrompt &instance();
    explicit AppReviewPrompt(Config config = {}, QObject *parent = nullptr);

    // Idempotent: counts the client's successful sends from now on.
    void start(TdClient *client);
    bool isStarted() const { return m_started; }
    // Where the question is shown; it is not asked without one that is in a window.
    void setContext(QQuickItem *context);

    QCoro::Task<> maybePrompt();
    // Goes straight to the system review when it has one; failures are ignored.
    QCoro::Task<> openFromSettings();

    bool isScheduled() const { return m_scheduled; }
    bool isShowing() const { return m_showing; }

signals:
    // The question was put on screen (tests).
    void asked();

private:
    void onSendSucceeded();
    bool isInDeclineCooldown() const;
    QCoro::Task<> schedulePrompt();
    QCoro::Task<> showSoftAsk(QQuickItem *context);
    qint64 now() const;

    Config m_config;
    QPointer<QQuickItem> m_context;
    bool m_started = false;
    bool m_showing = false;
    bool m_scheduled = false;
};
