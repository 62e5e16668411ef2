/*
 * Puts a secret on the clipboard and starts a detached coroutine that wipes it after the delay, if
 * it is still there.
 */
#include "secret_clipboard.h"

#include "platform/clock.h"

#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QGuiApplication>

namespace {

QByteArray digest(const QString &text) { return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256); }

// The hash is taken by value because the coroutine outlives the caller. Text copied later hashes
// differently and is left alone.
QCoro::Task<> clearLater(QByteArray hash, std::chrono::milliseconds delay)
{
    co_await Clock::shared().sleep(delay);
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard && digest(clipboard->text()) == hash)
        clipboard->clear();
}

} // namespace

void SecretClipboard::copy(const QString &secret, std::chrono::milliseconds clearAfter)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->setText(secret);
    // Runs on after this returns; the task handle is not needed.
    clearLater(digest(secret), clearAfter);
}
