/*
 * Carries quit signals from the signal handler to the event loop through a pipe. The constructor
 * makes the pipe and its notifier before it installs the handlers, so a signal finds somewhere to
 * write; the destructor restores the earlier handlers before it closes the pipe. The pipe and
 * those handlers are global, because a signal handler is given no object.
 */
#include "quit_signals.h"

#include "app/quit_deadline.h"

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QString>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcQuitSignals, "vesk.host.signals")

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[std::size(kSignals)];

// Async-signal-safe: one write to a non-blocking pipe, errno kept.
void onSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // The result is not needed: if the pipe is full, unread signals are already waiting in it.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
    // The quit's time limit runs from here, even while the event loop is slow to read the pipe.
    QuitDeadline::startInstalled();
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    if (g_pipe[0] >= 0) {
        qCWarning(lcQuitSignals) << "quit signals are handled already";
        return;
    }
    // Non-blocking at both ends: the handler's write cannot stall, and readPending's loop ends
    // when the pipe is empty.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcQuitSignals) << "no pipe for quit signals:" << strerror(errno);
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPending);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Lets restartable system calls resume after the signal instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    m_installed = true;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (::sigaction(kSignals[i], &action, &g_previous[i]) != 0) {
            qCWarning(lcQuitSignals) << "cannot handle signal" << kSignals[i] << ":" << strerror(errno);
            m_installed = false;
        }
    }
}

QuitSignals::~QuitSignals()
{
    // Only the object that made the pipe has a notifier, so one that was turned away leaves the
    // active handlers alone.
    if (!m_notifier)
        return;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void QuitSignals::readPending()
{
    unsigned char bytes[16];
    ssize_t count;
    // Emits once for each byte, so two signals that arrive before the read give two quitRequested.
    while ((count = ::read(g_pipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            const int signalNumber = bytes[i];
            qCInfo(lcQuitSignals).noquote()
                << "🛑 [Vesk] quitting on signal SIG" + QString::fromLatin1(sigabbrev_np(signalNumber));
            emit quitRequested(signalNumber);
        }
    }
}
