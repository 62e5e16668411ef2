/*
 * Ends the process, or calls a given function, when quitting outlasts its limit. A thread blocks
 * on a pipe from construction; a start byte begins the count and a stop byte, written by the
 * destructor, ends the thread without leaving. The installed deadline is kept as the pipe's write
 * end in an atomic, so starting it needs no lock.
 */
#include "quit_deadline.h"

#include "app_startup.h"

#include <QLoggingCategory>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcQuitDeadline, "vesk.app.quit")

namespace {

constexpr char kStart = 's';
constexpr char kStop = 'q';
std::atomic<int> g_installedFd{-1};

void writeByte(int fd, char byte)
{
    if (fd < 0)
        return;
    // A signal handler may interrupt code that is about to read errno, so the write must not
    // change it.
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    errno = saved;
}

// Waits for a byte until the timeout (-1: without end); 0 when none came.
char readByte(int fd, int timeoutMs)
{
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        // A failed poll counts as a stop, as does a closed pipe below: the thread ends and does
        // not force the process out.
        if (ready <= 0)
            return ready == 0 ? 0 : kStop;
        char byte = 0;
        const ssize_t n = ::read(fd, &byte, 1);
        if (n == 1)
            return byte;
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return kStop;
    }
}

} // namespace

QuitDeadline::QuitDeadline(std::chrono::milliseconds limit, Leave leave) : m_limit(limit), m_leave(std::move(leave))
{
    if (!m_leave) {
        m_leave = [limit] {
            qCCritical(lcQuitDeadline).noquote()
                << QStringLiteral("🛑 [Vesk] quitting did not finish within %1 ms; leaving at once with status %2")
                       .arg(limit.count())
                       .arg(AppStartup::kShutdownFailedStatus);
            // _exit does not flush stdio buffers, so the message above could be lost without this.
            fflush(stdout);
            fflush(stderr);
            _exit(AppStartup::kShutdownFailedStatus);
        };
    }
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcQuitDeadline) << "no pipe for the quit deadline; quitting has no time limit";
        m_pipe[0] = m_pipe[1] = -1;
        return;
    }
    // Last, because the thread uses the pipe and m_leave at once.
    m_thread = std::thread([this] { run(); });
}

QuitDeadline::~QuitDeadline()
{
    // Uninstalled before the descriptor is closed, since its number may be reused and a later
    // start would write into something else.
    if (g_installedFd.load() == m_pipe[1])
        install(nullptr);
    if (m_thread.joinable()) {
        writeByte(m_pipe[1], kStop);
        m_thread.join();
    }
    for (int fd : m_pipe) {
        if (fd >= 0)
            ::close(fd);
    }
}

void QuitDeadline::start() const { writeByte(m_pipe[1], kStart); }

void QuitDeadline::install(const QuitDeadline *deadline) { g_installedFd = deadline ? deadline->m_pipe[1] : -1; }

void QuitDeadline::startInstalled() { writeByte(g_installedFd.load(), kStart); }

void QuitDeadline::run()
{
    char byte = 0;
    while ((byte = readByte(m_pipe[0], -1)) != kStart) {
        if (byte == kStop)
            return;
    }
    using Clock = std::chrono::steady_clock;
    // The due time is fixed once: with a limit of 10000 ms, a second start after 4000 ms wakes the
    // loop, which goes on waiting for the remaining 6000.
    const auto due = Clock::now() + m_limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
        if (left <= 0)
            break;
        // Further starts keep the first deadline; a stop ends the count.
        if (readByte(m_pipe[0], int(left)) == kStop)
            return;
    }
    m_leave();
}
