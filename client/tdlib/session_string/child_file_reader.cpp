/*
 * Copies a file into a buffer that is wiped when freed, by having a forked child read it and send
 * the bytes through a pipe. The parent drains the pipe until end of file, a read error or the size
 * limit, then reaps the child. Bytes travel through the pipe and the failure reason through the
 * exit status, so the buffer is returned only after that status has been checked.
 */
#include "child_file_reader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Child side: only async-signal-safe calls between fork and _exit. Exit code 0 on
// success, else the errno of the failure.
[[noreturn]] void copyToPipe(const char *path, int out)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        ::_exit(errno > 0 && errno < 256 ? errno : EIO);
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ::_exit(errno > 0 && errno < 256 ? errno : EIO);
        }
        ssize_t sent = 0;
        // A pipe may take fewer bytes than asked, so the rest goes out from where the last write
        // stopped: 16384 read and 4096 taken leaves 12288.
        while (sent < got) {
            const ssize_t n = ::write(out, buffer + sent, static_cast<size_t>(got - sent));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                ::_exit(errno > 0 && errno < 256 ? errno : EIO);
            }
            sent += n;
        }
    }
    // The buffer held file bytes; the child's memory goes away at exit anyway.
    ::_exit(0);
}

std::string failure(const std::string &path, const std::string &reason)
{
    return "Cannot read TDLib session file " + path + ": " + reason;
}

} // namespace

SecureBytes ChildFileReader::readAll(const std::string &path)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw SessionLayerError(failure(path, std::strerror(errno)));
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw SessionLayerError(failure(path, std::strerror(error)));
    }
    if (pid == 0) {
        ::close(fds[0]);
        copyToPipe(path.c_str(), fds[1]);
    }
    ::close(fds[1]);

    SecureBytes data;
    bool tooLarge = false;
    int readError = 0;
    unsigned char buffer[16384];
    // End of file arrives once every write end is closed. Had the parent kept its own copy open,
    // this loop would block after the child's exit.
    for (;;) {
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            readError = errno;
            break;
        }
        // Checked before the append, so data stays within the limit; exactly kMaxSize bytes still
        // pass.
        if (data.size() + static_cast<std::size_t>(got) > kMaxSize) {
            tooLarge = true;
            break;
        }
        data.insert(data.end(), buffer, buffer + got);
    }
    OPENSSL_cleanse(buffer, sizeof buffer);
    if (tooLarge || readError)
        ::kill(pid, SIGKILL);
    ::close(fds[0]);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw SessionLayerError(failure(path, std::strerror(errno)));
    }
    // The parent's own reasons come first: after the SIGKILL the child may count as abnormally
    // stopped, which would hide the real cause.
    if (tooLarge)
        throw SessionLayerError(failure(path, "the file is larger than " + std::to_string(kMaxSize >> 20) + " MiB"));
    if (readError)
        throw SessionLayerError(failure(path, std::strerror(readError)));
    // A child that failed midway may have sent part of the file already, so data is complete only
    // with status 0.
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        throw SessionLayerError(failure(path, std::strerror(WEXITSTATUS(status))));
    if (!WIFEXITED(status))
        throw SessionLayerError(failure(path, "the reading process stopped abnormally"));
    return data;
}
