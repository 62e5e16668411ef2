#pragma once

#include <exception>

// Forwarding refused for a message that may not be forwarded or copied.
class ForwardBlockedException : public std::exception {
public:
    const char *what() const noexcept override { return "ForwardBlockedException"; }
};

// The delete-options dialog for a message of another sender: its switches and result.
struct MessageDeleteOptions {
    bool deleteMessage = true;
    bool reportSpam = false;
    bool blockSender = false;
    bool deleteAllFromSender = false;
    bool operator==(const MessageDeleteOptions &) const = default;
};
