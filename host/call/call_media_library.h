#pragma once

#include "call_media_abi.h"

#include <QString>
#include <memory>

// The outside call-media library as the host uses it: one call a C function of the library.
// A library that could not be loaded refuses everything: no instance, no protocol.
class CallMediaLibrary {
public:
    virtual ~CallMediaLibrary() = default;

    // The library opened from the path, or one that refuses everything when the path is
    // empty, cannot be opened or lacks a function (logged).
    static std::shared_ptr<CallMediaLibrary> open(const QString &path);
    // The path setting: the environment's VESK_CALL_MEDIA_LIBRARY, else libntgcalls.so beside
    // the host's libraries when it is there, else none.
    static QString configuredPath();

    virtual bool isAvailable() const = 0;

    virtual void registerLogger(CallMediaLogCallback callback) = 0;
    virtual int getProtocol(CallMediaProtocol *protocol) = 0;
    // 0 when no instance could be made.
    virtual CallMediaHandle init() = 0;
    virtual void destroy(CallMediaHandle handle) = 0;

    virtual int onSignalingData(CallMediaHandle, CallMediaSignalingCallback, void *context) = 0;
    virtual int onConnectionChange(CallMediaHandle, CallMediaConnectionCallback, void *context) = 0;
    virtual int onFrames(CallMediaHandle, CallMediaFramesCallback, void *context) = 0;

    virtual int createP2p(CallMediaHandle, int64_t call, CallMediaCompletion) = 0;
    virtual int setStreamSources(CallMediaHandle, int64_t call, int32_t mode, CallMediaDescription, CallMediaCompletion)
        = 0;
    virtual int skipExchange(CallMediaHandle, int64_t call, const uint8_t *key, int32_t keyLength, bool outgoing,
                             CallMediaCompletion)
        = 0;
    virtual int connectP2p(CallMediaHandle, int64_t call, const CallMediaServer *servers, uint64_t serverCount,
                           const char **versions, uint64_t versionCount, bool p2pAllowed, CallMediaCompletion)
        = 0;
    virtual int mute(CallMediaHandle, int64_t call, CallMediaCompletion) = 0;
    virtual int unmute(CallMediaHandle, int64_t call, CallMediaCompletion) = 0;
    virtual int sendSignalingData(CallMediaHandle, int64_t call, const uint8_t *data, int32_t length,
                                  CallMediaCompletion)
        = 0;
    virtual int sendExternalFrame(CallMediaHandle, int64_t call, int32_t device, const uint8_t *data, int32_t length,
                                  CallMediaFrameData, CallMediaCompletion)
        = 0;
    virtual int stop(CallMediaHandle, int64_t call, CallMediaCompletion) = 0;
};
