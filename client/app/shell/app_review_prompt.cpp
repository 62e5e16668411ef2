/*
 * Counts sent messages and, once there are enough, asks the user whether to rate the app before
 * the system's review request is made. A successful send raises the stored count and may schedule
 * a prompt, which checks the stored state again after two seconds and then shows the question. A
 * yes is stored for good and ends the counting; anything else stores the time and starts a pause.
 * The started, scheduled and showing flags keep these steps from running twice.
 */
#include "app_review_prompt.h"

#include "components/confirm_dialog.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "tdlib/td_client.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QQuickItem>

Q_LOGGING_CATEGORY(lcReview, "vesk.app.review")

namespace {

QCoro::Task<bool> askWithDialog(QQuickItem *context)
{
    ConfirmDialogOptions options;
    options.message = QStringLiteral("rateAppPromptMessage");
    options.confirmText = QStringLiteral("rateAppYes");
    options.cancelText = QStringLiteral("rateAppNotNow");
    const QString title = QLatin1String("rateAppPromptTitle");
    co_return co_await confirmDialog(context, title, options);
}

QCoro::Task<bool> unavailable() { co_return false; }
QCoro::Task<> nothing() { co_return; }

} // namespace

AppReviewPrompt &AppReviewPrompt::instance()
{
    static AppReviewPrompt *prompt = new AppReviewPrompt();
    return *prompt;
}

AppReviewPrompt::AppReviewPrompt(Config config, QObject *parent) : QObject(parent), m_config(std::move(config))
{
    // Fills the gaps so that later code can call these functions without checking. Without a
    // review service the default reports it as unavailable, and no request is made.
    if (!m_config.ask)
        m_config.ask = askWithDialog;
    if (!m_config.review.isAvailable)
        m_config.review.isAvailable = unavailable;
    if (!m_config.review.requestReview)
        m_config.review.requestReview = nothing;
}

qint64 AppReviewPrompt::now() const { return m_config.now ? m_config.now() : QDateTime::currentMSecsSinceEpoch(); }

void AppReviewPrompt::start(TdClient *client)
{
    // A null client does not use up the start, so a later call with a real one still works.
    if (m_started || !client)
        return;
    m_started = true;
    // The app's store as it is when counting starts.
    if (!m_config.prefs)
        m_config.prefs = Preferences::shared();
    // The router carries the active account's updates only.
    client->updates().subscribe(this, {"updateMessageSendSucceeded"},
                                [this](const QJsonObject &) { onSendSucceeded(); });
}

void AppReviewPrompt::setContext(QQuickItem *context) { m_context = context; }

void AppReviewPrompt::onSendSucceeded()
{
    Preferences &prefs = *m_config.prefs;
    if (prefs.getBool(QString::fromLatin1(kRequestedKey)).value_or(false))
        return;
    // The store writes at once, so sends that arrive together each count.
    const qint64 count = prefs.getInt(QString::fromLatin1(kSentCountKey)).value_or(0) + 1;
    // The count goes on rising past the threshold and during the pause, so the first send after
    // the pause can prompt at once.
    prefs.setInt(QString::fromLatin1(kSentCountKey), count);
    if (count < kSendsBeforeAsking || isInDeclineCooldown())
        return;
    schedulePrompt();
}

bool AppReviewPrompt::isInDeclineCooldown() const
{
    const std::optional<qint64> declined = m_config.prefs->getInt(QString::fromLatin1(kLastDeclinedKey));
    // The pause ends exactly when kDeclinePauseMs has passed: declined at 1000, it still holds at
    // 999 + kDeclinePauseMs and is over at 1000 + kDeclinePauseMs. Without a stored time there is
    // no pause.
    return declined && now() - *declined < kDeclinePauseMs;
}

QCoro::Task<> AppReviewPrompt::schedulePrompt()
{
    // Sends that arrive during the two seconds or while the question is open are counted but add
    // no second prompt.
    if (m_scheduled || m_showing)
        co_return;
    m_scheduled = true;
    QPointer<AppReviewPrompt> self(this);
    co_await Clock::shared().sleep(std::chrono::seconds(2));
    if (!self)
        co_return;
    // Lowered before the prompt, so a send after this point is held back by m_showing instead.
    m_scheduled = false;
    co_await maybePrompt();
}

QCoro::Task<> AppReviewPrompt::maybePrompt()
{
    if (m_showing || !m_config.prefs)
        co_return;
    // Read again, because an answer may have been stored during the delay.
    const Preferences &prefs = *m_config.prefs;
    if (prefs.getBool(QString::fromLatin1(kRequestedKey)).value_or(false)
        || prefs.getInt(QString::fromLatin1(kSentCountKey)).value_or(0) < kSendsBeforeAsking || isInDeclineCooldown())
        co_return;
    co_await showSoftAsk(m_context);
}

QCoro::Task<> AppReviewPrompt::showSoftAsk(QQuickItem *context)
{
    // An item outside a window cannot carry the dialog; nothing is stored then, so a later send
    // tries again.
    if (m_showing || !context || !context->window())
        co_return;
    m_showing = true;
    QPointer<AppReviewPrompt> self(this);
    emit asked();
    // Stays false when the question throws, so a failure is treated like a refusal and starts the
    // pause.
    bool yes = false;
    try {
        yes = co_await m_config.ask(context);
    } catch (const std::exception &e) {
        qCDebug(lcReview) << "review question failed:" << e.what();
    }
    if (!self)
        co_return;
    if (yes) {
        // Stored before the system is asked, so a failing or unavailable review does not bring the
        // question back.
        m_config.prefs->setBool(QString::fromLatin1(kRequestedKey), true);
        bool shown = false;
        try {
            if (co_await m_config.review.isAvailable()) {
                co_await m_config.review.requestReview();
                shown = true;
            }
        } catch (const std::exception &e) {
            qCDebug(lcReview) << "system review failed:" << e.what();
        }
        if (!self)
            co_return;
        // Reached when the service was unavailable or threw; this makes one more attempt.
        if (!shown)
            co_await openFromSettings();
    } else {
        m_config.prefs->setInt(QString::fromLatin1(kLastDeclinedKey), now());
    }
    // Lowered only after the answer and the review are done, so no second question opens in
    // between.
    if (self)
        m_showing = false;
}

QCoro::Task<> AppReviewPrompt::openFromSettings()
{
    // Depends on neither the count nor the pause and stores nothing; errors end here and do not
    // reach the caller.
    try {
        if (co_await m_config.review.isAvailable())
            co_await m_config.review.requestReview();
    } catch (const std::exception &e) {
        qCDebug(lcReview) << "system review failed:" << e.what();
    }
}
