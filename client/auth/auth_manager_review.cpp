// The review-login paths of the sign-in controller: the review phone's code comes from the
// relay, and a mock-session phone's whole session does.

#include "auth_manager.h"

#include "account_backup_service.h"
#include "review_login_code_service.h"

#include "l10n/app_strings.h"
#include "platform/clock.h"
#include "tdlib/td_client.h"

#include <QDebug>
#include <QNetworkAccessManager>

namespace {

// Twenty attempts have nineteen pauses between them, so the poll sleeps 57 seconds at most, on top
// of the time the fetches take.
constexpr int kCodePolls = 20;
constexpr std::chrono::seconds kCodePollPause(3);

} // namespace

void AuthManager::setReviewService(std::unique_ptr<ReviewLoginCodeService> service) { m_review = std::move(service); }

ReviewLoginCodeService &AuthManager::reviewService()
{
    // Made on first use, unless setReviewService has already put one in. The network manager is a
    // child of this object, so it is gone with it at the latest.
    if (!m_review)
        m_review = std::make_unique<ReviewLoginCodeService>(new QNetworkAccessManager(this));
    return *m_review;
}

// TDLib is not asked: the relay holds the session, so any code of five digits goes there.
void AuthManager::enterMockReviewCodeStep()
{
    // A new generation makes a restoreMockReviewSession that is still waiting return without
    // touching the state set here.
    ++m_generation;
    m_isBusy = false;
    m_errorText.reset();
    AuthCodeInfo info;
    info.length = 5;
    m_codeInfo = info;
    setStep(AuthWaitCode);
}

QCoro::Task<> AuthManager::submitReviewCodeFromRelay()
{
    // One poll at a time: a second call returns while the first is still waiting.
    if (m_isFetchingReviewCode)
        co_return;
    // The manager can be deleted while the coroutine is suspended, so self is tested after each
    // co_await, before a member is used.
    QPointer<AuthManager> self(this);
    m_isFetchingReviewCode = true;
    publish();
    for (int attempt = 0; attempt < kCodePolls; ++attempt) {
        // Tested again each round, since the step can change during the pause.
        if (m_step != AuthWaitCode || !m_reviewCodeViaRelay)
            break;
        std::optional<QString> code;
        try {
            code = co_await reviewService().fetchCode();
        } catch (const std::exception &error) {
            if (!self)
                co_return;
            qDebug().noquote() << "Review login code relay failed: " + failureText(error);
            break;
        }
        if (!self)
            co_return;
        // An empty result is not an error: the loop pauses and asks again, whereas an exception
        // ends it.
        if (code) {
            submitCode(*code);
            break;
        }
        // The pause is between attempts: the last one ends the poll at once.
        if (attempt + 1 == kCodePolls)
            break;
        co_await Clock::shared().sleep(kCodePollPause);
        if (!self)
            co_return;
    }
    m_isFetchingReviewCode = false;
    publish();
}

QCoro::Task<> AuthManager::restoreMockReviewSession(QString phone, QString code)
{
    QPointer<AuthManager> self(this);
    // The number of this restore. If m_generation has moved on after a wait, newer work owns the
    // state, and this coroutine returns without clearing m_isBusy or publishing.
    const int mine = ++m_generation;
    m_isBusy = true;
    m_errorText.reset();
    publish();
    try {
        const std::optional<QString> session = co_await reviewService().fetchSessionString(code, phone);
        if (!self || m_generation != mine)
            co_return;
        if (!session) {
            m_errorText = AppStrings::t(QStringLiteral("authInvalidVerificationCode"));
        } else {
            const int restored = co_await backupService().restoreSessionString(*session);
            if (!self || m_generation != mine)
                co_return;
            co_await mintFreshReviewSession(restored, mine);
            if (!self || m_generation != mine)
                co_return;
            m_mockSessionPhone.reset();
            m_reviewCodeViaRelay = false;
            m_isBusy = false;
            m_errorText.reset();
            reloadAuthState();
            co_return;
        }
    } catch (const std::exception &error) {
        if (!self || m_generation != mine)
            co_return;
        reviewRestoreFailed(error);
    }
    // Reached when the relay gave no session or a step threw; a successful restore has returned
    // above.
    if (self && m_generation == mine) {
        m_isBusy = false;
        publish();
    }
}

// A failure to mint only loses the fresh session: the restored one stays signed in.
QCoro::Task<> AuthManager::mintFreshReviewSession(int restoredSlot, int mine)
{
    QPointer<AuthManager> self(this);
    QPointer<TdClient> td(&client());
    try {
        const TdFreshSessionResult fresh = co_await td->createFreshSessionFromSlot(restoredSlot);
        if (!self || !td || m_generation != mine)
            co_return;
        // The restored slot goes only once a different slot is signed in. With restored slot 2 and
        // fresh slot 3, slot 2 is deleted; if slot 3 still needs an interactive login, slot 2
        // stays.
        if (!fresh.needsInteractiveLogin && fresh.slot != restoredSlot) {
            // The restored slot's database holds a live login key: it goes with the slot.
            td->removeSlot(restoredSlot);
            co_await td->deleteSlotData(restoredSlot);
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "Review fresh session mint failed: " + failureText(error);
    }
}

void AuthManager::reviewRestoreFailed(const std::exception &error)
{
    const QString text = failureText(error);
    qDebug().noquote() << "Review session relay failed: " + text;
    // The type is tested first, so a TDLib error goes through friendlyText even when its message
    // contains the text looked for below.
    if (const auto *td = dynamic_cast<const TdError *>(&error))
        m_errorText = friendlyText(td->message());
    else if (text.toUpper().contains(QLatin1StringView("AUTH_KEY_DUPLICATED")))
        m_errorText = AppStrings::t(QStringLiteral("authSessionDuplicated"));
    else
        m_errorText = text;
}
