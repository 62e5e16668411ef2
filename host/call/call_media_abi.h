#pragma once

// The C shapes through which the host drives the outside call-media library: the records it
// fills and reads, the completion descriptor of its asynchronous calls, and its callbacks.
// Every asynchronous call returns a status: 0 means accepted (its completion will come on a
// thread of the library), anything else means refused at once (no completion comes).

#include <stddef.h>
#include <stdint.h>

extern "C" {

typedef uintptr_t CallMediaHandle;

// Handed by value to every asynchronous call. The library stores an error code and a message
// (allocated with malloc, freed by the host with free) at the two addresses, then calls
// on_done with the context.
struct CallMediaCompletion {
    void *context;
    int *error_code;
    char **error_message;
    void (*on_done)(void *context);
};

struct CallMediaProtocol {
    int32_t min_layer;
    int32_t max_layer;
    char **versions;
    uint64_t version_count;
    // Room for fields of the library that the host does not read.
    uint8_t reserved[32];
};

struct CallMediaServer {
    uint64_t id;
    const char *ipv4;
    const char *ipv6;
    const char *username;
    const char *password;
    uint16_t port;
    bool turn;
    bool stun;
    bool tcp;
    const uint8_t *peer_tag;
    int32_t peer_tag_length;
};

enum CallMediaSourceKind : int32_t { kCallMediaSourceExternal = 32 };

struct CallMediaAudioSource {
    int32_t kind;
    const char *input;
    uint32_t sample_rate;
    uint8_t channels;
    uint8_t flag;
};

struct CallMediaVideoSource {
    int32_t kind;
    const char *input;
    int16_t width;
    int16_t height;
    uint8_t fps;
    uint8_t flag;
};

// Four slots: audio, a second audio slot, video, a second video slot; none means empty.
struct CallMediaDescription {
    const CallMediaAudioSource *audio;
    const CallMediaAudioSource *audio_extra;
    const CallMediaVideoSource *video;
    const CallMediaVideoSource *video_extra;
};

enum CallMediaStreamMode : int32_t { kCallMediaCapture = 0, kCallMediaPlayback = 1 };
enum CallMediaStreamDevice : int32_t { kCallMediaMicrophone = 0, kCallMediaSpeaker = 1, kCallMediaCamera = 2 };

struct CallMediaFrameData {
    int64_t capture_ms;
    uint16_t width;
    uint16_t height;
    uint16_t rotation;
};

struct CallMediaFrame {
    int64_t source;
    const uint8_t *data;
    int32_t length;
    CallMediaFrameData info;
};

struct CallMediaNetworkInfo {
    int32_t kind;
    int32_t state;
};

struct CallMediaLogRecord {
    int32_t level;
    int32_t source;
    const char *file;
    uint32_t line;
    const char *message;
};

typedef void (*CallMediaSignalingCallback)(CallMediaHandle, int64_t call, const uint8_t *data, int32_t length,
                                           void *context);
typedef void (*CallMediaConnectionCallback)(CallMediaHandle, int64_t call, CallMediaNetworkInfo info, void *context);
typedef void (*CallMediaFramesCallback)(CallMediaHandle, int64_t call, int32_t mode, int32_t device,
                                        const CallMediaFrame *frames, uint64_t count, void *context);
typedef void (*CallMediaLogCallback)(CallMediaLogRecord record);

// The library's functions, by the names it exports.
typedef void (*ntg_register_logger_fn)(CallMediaLogCallback);
typedef int (*ntg_get_protocol_fn)(CallMediaProtocol *);
typedef CallMediaHandle (*ntg_init_fn)();
typedef int (*ntg_destroy_fn)(CallMediaHandle);
typedef int (*ntg_on_signaling_data_fn)(CallMediaHandle, CallMediaSignalingCallback, void *);
typedef int (*ntg_on_connection_change_fn)(CallMediaHandle, CallMediaConnectionCallback, void *);
typedef int (*ntg_on_frames_fn)(CallMediaHandle, CallMediaFramesCallback, void *);
typedef int (*ntg_create_p2p_fn)(CallMediaHandle, int64_t, CallMediaCompletion);
typedef int (*ntg_set_stream_sources_fn)(CallMediaHandle, int64_t, int32_t mode, CallMediaDescription,
                                         CallMediaCompletion);
typedef int (*ntg_skip_exchange_fn)(CallMediaHandle, int64_t, const uint8_t *key, int32_t key_length, bool outgoing,
                                    CallMediaCompletion);
typedef int (*ntg_connect_p2p_fn)(CallMediaHandle, int64_t, const CallMediaServer *servers, uint64_t server_count,
                                  const char **versions, uint64_t version_count, bool p2p_allowed, CallMediaCompletion);
typedef int (*ntg_mute_fn)(CallMediaHandle, int64_t, CallMediaCompletion);
typedef int (*ntg_send_signaling_data_fn)(CallMediaHandle, int64_t, const uint8_t *, int32_t, CallMediaCompletion);
typedef int (*ntg_send_external_frame_fn)(CallMediaHandle, int64_t, int32_t device, const uint8_t *, int32_t,
                                          CallMediaFrameData, CallMediaCompletion);
typedef int (*ntg_stop_fn)(CallMediaHandle, int64_t, CallMediaCompletion);

} // extern "C"
