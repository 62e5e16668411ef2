#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How the scripted call-media library ends the calls of one function.
enum class FakeCallOutcome {
    Complete, // completes with no error, on the library's thread
    Refuse, // returns the status at once; no completion
    FailWithMessage, // completes later with an error code and the message
    FailWithoutMessage, // completes later with an error code and no message
    Never, // accepts and never completes (until completeHeld)
};

struct FakeCallServer {
    uint64_t id = 0;
    std::string ipv4, ipv6, username, password;
    uint16_t port = 0;
    bool turn = false, stun = false, tcp = false;
    bool hasTag = false;
    std::string tag;
};

// One call that reached the library, with what it was given (copied while the call ran).
struct FakeCallRecord {
    std::string function;
    uint64_t handle = 0;
    int64_t call = 0;
    int32_t mode = -1; // set_stream_sources
    bool withVideo = false; // set_stream_sources: a video source in the video slot
    int videoWidth = 0; // its size and rate
    int videoHeight = 0;
    int videoFps = 0;
    int audioRate = 0; // the audio slot's rate and channels
    int audioChannels = 0;
    std::string bytes; // key, signalling data or frame (frames only up to 4 KiB)
    size_t length = 0; // their length
    bool outgoing = false; // skip_exchange
    bool p2pAllowed = false; // connect_p2p
    std::vector<FakeCallServer> servers;
    std::vector<std::string> versions;
    int32_t device = -1; // send_external_frame
    int64_t captureMs = 0;
};

// Control of the scripted call-media library, driven by tests in the same process. Functions
// are named as the library exports them ("ntg_connect_p2p"). Completions and callbacks come on
// a thread of the library's own.
class FakeCallMediaControl {
public:
    virtual ~FakeCallMediaControl() = default;

    // Forgets scripts and the journal; every call completes again.
    virtual void reset() = 0;
    // From now on, calls of the function end so. For ntg_init, Refuse makes it give no instance;
    // for ntg_get_protocol, the status is returned.
    virtual void script(const std::string &function, FakeCallOutcome outcome, int status = -1,
                        const std::string &message = {})
        = 0;
    // The protocol it answers; a version "<null>" is handed out as a null entry. By default
    // 65, 92 and {"11.0.0", "<null>", "12.0.0"}.
    virtual void setProtocol(int min, int max, const std::vector<std::string> &versions) = 0;

    virtual std::vector<FakeCallRecord> journal() const = 0;
    // The journal's function names, without frame sends.
    virtual std::vector<std::string> controlCalls() const = 0;
    virtual int liveInstances() const = 0;
    // Completes every held call, with no error.
    virtual void completeHeld() = 0;
    virtual int heldCount() const = 0;

    // Callbacks into the host for the live instance, on the library's thread; each returns once
    // the callback has returned.
    virtual void sendSignaling(const std::string &bytes) = 0;
    virtual void sendConnectionState(int32_t state) = 0;
    // Remote frames of the device (0 audio, 2 video), in playback mode unless told.
    virtual void sendAudioFrames(const std::vector<std::string> &frames, int32_t mode = 1) = 0;
    virtual void sendVideoFrame(int width, int height, int rotation) = 0;
    virtual void sendLog(int32_t level, const char *file, const char *message) = 0;
};

#define VESK_FAKE_CALL_MEDIA_CONTROL "vesk_fake_call_media_control"
