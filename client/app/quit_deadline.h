#pragma once

#include <chrono>
#include <functional>
#include <thread>

// The time limit of quitting, kept on a thread of its own so that it holds whatever the UI
// thread is doing: once started, the process leaves with the failure status when it has not
// ended within the limit. The thread waits from construction, so starting the count is one
// write to a pipe and may be done from a signal handler. One of them serves the process
// (install); tests make their own with their own way of leaving.
class QuitDeadline {
public:
    using Leave = std::function<void()>;
    // The process's limit: TDLib's close with its own limit, and the rest of the way out.
    static constexpr std::chrono::seconds kProcessLimit{10};
    // By default leaving logs why and ends the process at once with
    // AppStartup::kShutdownFailedStatus.
    explicit QuitDeadline(std::chrono::milliseconds limit, Leave leave = {});
    ~QuitDeadline();
    QuitDeadline(const QuitDeadline &) = delete;
    QuitDeadline &operator=(const QuitDeadline &) = delete;

    // Starts the count; a later call keeps the first start. Async-signal-safe.
    void start() const;
    // The process's deadline, started by startInstalled(); null uninstalls.
    static void install(const QuitDeadline *deadline);
    // Starts the installed deadline, if any. Async-signal-safe.
    static void startInstalled();

private:
    void run();

    std::chrono::milliseconds m_limit;
    Leave m_leave;
    int m_pipe[2] = {-1, -1};
    std::thread m_thread;
};
