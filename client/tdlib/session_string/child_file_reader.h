#pragma once

#include "secure_bytes.h"

#include <string>

// Reads a whole file through a short child process, so that no descriptor of the file is
// opened or closed in this process. TDLib holds a POSIX lock on its binlog, and closing any
// descriptor of a file in the locking process drops every lock it holds on that file;
// the child's descriptors are its own and take no lock with them.
class ChildFileReader {
public:
    // Throws SessionLayerError naming the path and the system's reason.
    static SecureBytes readAll(const std::string &path);

    // A file larger than this is refused.
    static constexpr std::size_t kMaxSize = std::size_t(256) << 20;
};
