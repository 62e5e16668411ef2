#pragma once

#include "call_media_abi.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

// One asynchronous call of the library: it calls one function with the completion
// descriptor it is given and returns that function's status.
using CallMediaOperation = std::function<int(CallMediaCompletion)>;

// Turns the library's completions into blocking calls (control path, microphone sends) or
// fire-and-forget calls (video sends). Each call's context lives on the heap and is freed
// exactly once: by its completion, or, for a completion that never came, when the instance
// it belongs to is destroyed (the library calls nothing of an instance after that).
namespace CallMediaBridge {

// The status of an operation that chose not to call the library (its instance is gone).
inline constexpr int kNotSent = -2147483647 - 1;

// The default safety limit of a blocking call.
inline constexpr std::chrono::milliseconds kDefaultTimeout{20000};

// The limit of every blocking call from now on (tests shorten it).
void setTimeout(std::chrono::milliseconds limit);
std::chrono::milliseconds timeout();

// Runs the operation and waits for its completion. Throws std::runtime_error with
// "ntgcalls call failed: <status>" for a refusal, the library's message (or "ntgcalls error")
// for a later failure, and "ntgcalls call timed out" when no completion comes in time (logged
// with what). The instance is the one the operation belongs to. False when the operation
// did not call the library (kNotSent).
bool runSync(CallMediaHandle instance, const char *what, const CallMediaOperation &operation);

// Runs the operation without waiting; a refusal is dropped, a later failure with a message is
// logged at the 1st and every 500th.
void runAsync(CallMediaHandle instance, const CallMediaOperation &operation);

// Frees the contexts of the instance's calls whose completion never came; a caller still
// waiting for one wakes with an error. Call only after the library destroyed the instance.
void abandon(CallMediaHandle instance);

// Contexts allocated and not yet freed (tests).
int liveContexts();

} // namespace CallMediaBridge
