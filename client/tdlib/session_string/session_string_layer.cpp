/*
 * Exports a signed-in binlog as a session string and imports a string as a new binlog, behind C
 * and C++ entry points. Export runs from file bytes through key-value pairs and a record to text;
 * import runs the other way and touches the disk only once the string has been checked. The inner
 * steps throw, and guarded() turns the exception into a stored message and a failed result. That
 * message and the exported text are thread-local, so the error must be asked for on the thread of
 * the failing call.
 */
#include "session_string_layer.h"

#include "binlog_file.h"
#include "child_file_reader.h"
#include "session_binlog.h"
#include "session_record.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *kBinlogName = "td.binlog";
constexpr const char *kTestBinlogName = "td_test.binlog";

// A success does not clear this, so the text concerns the latest call only if that call failed.
thread_local std::optional<std::string> t_lastError;
thread_local SecureBytes t_exported;

std::string directoryOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNameOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The test environment keeps its binlog under its own name beside the production one.
std::string binlogPathFor(const std::string &path, bool testDc)
{
    // Only the two known names are switched: with testDc set, /a/td.binlog becomes
    // /a/td_test.binlog, while /a/my.db stays as given.
    const std::string name = fileNameOf(path);
    if (name != kBinlogName && name != kTestBinlogName)
        return path;
    return directoryOf(path) + '/' + (testDc ? kTestBinlogName : kBinlogName);
}

bool exists(const std::string &path)
{
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link counts as existing too.
    return ::lstat(path.c_str(), &st) == 0;
}

[[noreturn]] void writeFailure(const std::string &path, int error)
{
    throw SessionLayerError("Cannot write TDLib session file " + path + ": " + std::strerror(error));
}

void writeAll(int fd, const SecureBytes &bytes, const std::string &path)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            writeFailure(path, errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

// Writes the file under a temporary name in the same directory and moves it into place,
// never over an existing file; nothing is left behind on failure.
void writeNewFile(const std::string &target, const SecureBytes &bytes)
{
    // mkostemp replaces the six X in place, so temporary then holds the real name that the later
    // calls need. Sharing the target's directory lets the move be a plain rename.
    std::string temporary = target + ".import-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        writeFailure(target, errno);
    int error = 0;
    try {
        writeAll(fd, bytes, target);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    // Flushed before the move, so the final name is not given to data still waiting to reach the
    // disk.
    if (::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    bool renamed = false;
    if (error == 0) {
        // The kernel tests for an existing target and renames in one step, which covers a file
        // created since the caller's exists() check.
        renamed = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
        error = renamed ? 0 : errno;
        // A file system without the no-replace rename: a hard link fails just as safely.
        if ((error == EINVAL || error == ENOSYS) && ::link(temporary.c_str(), target.c_str()) == 0)
            error = 0;
    }
    // Also runs after a successful link: both names then refer to one file, and removing the
    // temporary one leaves the target.
    if (!renamed)
        ::unlink(temporary.c_str());
    if (error == EEXIST)
        throw SessionLayerError("TDLib session file already exists: " + target);
    if (error != 0)
        writeFailure(target, error);
    // Syncing the directory makes the new name itself durable; a failure here is ignored, as the
    // file is already in place.
    const int dir = ::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

const char *exportOrThrow(const char *binlogPath, int apiId, long long userId)
{
    if (!binlogPath || !*binlogPath)
        throw SessionLayerError("TDLib session file path is empty");
    if (apiId <= 0)
        throw SessionLayerError("Invalid API id for TDLib session string export: " + std::to_string(apiId));
    if (userId <= 0 || userId > SessionRecord::kMaxUserId)
        throw SessionLayerError("Invalid user id for TDLib session string export: " + std::to_string(userId));
    const std::string path = binlogPath;
    const SecureBytes file = ChildFileReader::readAll(path);
    const auto values = BinlogFile::readKeyValues(file, BinlogFile::kBinlogPmcType, BinlogFile::kEmptyDatabaseKey);
    // The file name alone decides the environment: td_test.binlog means test, any other name
    // production.
    const SessionRecord record = SessionBinlog::recordFrom(values, static_cast<std::uint32_t>(apiId), userId,
                                                           fileNameOf(path) == kTestBinlogName);
    SecureBytes text = record.encode();
    // The text goes out as a C string, so its null must be in place before the pointer is taken.
    text.push_back('\0');
    t_exported = std::move(text);
    return reinterpret_cast<const char *>(t_exported.data());
}

void importOrThrow(const char *sessionString, const char *binlogPath)
{
    if (!sessionString)
        throw SessionLayerError("TDLib session string is empty");
    if (!binlogPath || !*binlogPath)
        throw SessionLayerError("TDLib session file path is empty");
    // Every check comes before anything is written: TDLib logs a bad session out for good.
    const SessionRecord record = SessionRecord::decode(sessionString);
    const std::string target = binlogPathFor(binlogPath, record.testDc);
    // An early refusal that names the file in the way; writeNewFile() still guards the target
    // itself at the move.
    for (const std::string &existing : {target, target + ".new"}) {
        if (exists(existing))
            throw SessionLayerError("TDLib session file already exists: " + existing);
    }
    const SecureBytes bytes = BinlogFile::writeKeyValues(SessionBinlog::pairsFor(record), BinlogFile::kBinlogPmcType,
                                                         BinlogFile::kEmptyDatabaseKey);
    writeNewFile(target, bytes);
}

template <typename Fn> bool guarded(Fn fn)
{
    // SessionLayerError is caught first because it is also a std::exception, and the last handler
    // would put a general prefix before its text.
    try {
        fn();
        return true;
    } catch (const SessionLayerError &e) {
        t_lastError = e.what();
    } catch (const std::bad_alloc &) {
        t_lastError = "Out of memory in the TDLib session string layer";
    } catch (const std::exception &e) {
        t_lastError = std::string("TDLib session string layer failed: ") + e.what();
    }
    return false;
}

} // namespace

namespace session_layer {

const char *exportSessionString(const char *binlogPath, int apiId, int, long long userId)
{
    // The previous result goes first; its buffer is wiped as it is freed.
    t_exported = SecureBytes();
    const char *result = nullptr;
    // result is assigned only if exportOrThrow() returns, so a failure leaves it null, and the
    // pointer from the previous export is no longer valid either way.
    guarded([&] { result = exportOrThrow(binlogPath, apiId, userId); });
    return result;
}

int importSessionString(const char *sessionString, const char *binlogPath)
{
    return guarded([&] { importOrThrow(sessionString, binlogPath); }) ? 0 : 1;
}

const char *lastError() { return t_lastError ? t_lastError->c_str() : nullptr; }

} // namespace session_layer

extern "C" {

const char *td_vesk_export_session_string(const char *binlog_path, int api_id, int zero, long long user_id)
{
    return session_layer::exportSessionString(binlog_path, api_id, zero, user_id);
}

int td_vesk_import_session_string(const char *session_string, const char *binlog_path)
{
    return session_layer::importSessionString(session_string, binlog_path);
}

const char *td_vesk_last_error() { return session_layer::lastError(); }
}
