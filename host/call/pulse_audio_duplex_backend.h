#pragma once

#include "audio_duplex_backend.h"

#include <atomic>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

// Duplex audio over PulseAudio's asynchronous client library (also served by
// pipewire-pulse): one record and one playback stream of mono float, their callbacks on
// the library's own thread. Capture is read in place with pa_stream_peek and playback is
// written into the library's own buffer (pa_stream_begin_write), so the callbacks neither
// wait nor allocate. Empty device names take the server's defaults.
class PulseAudioDuplexBackend final : public AudioDuplexBackend {
public:
    explicit PulseAudioDuplexBackend(QString sinkName = {}, QString sourceName = {});
    ~PulseAudioDuplexBackend() override;

    QString name() const override { return QStringLiteral("PulseAudio"); }
    bool start(uint32_t sampleRate, AudioDuplexSink *sink) override;
    void stop() override;
    void setSpeakerphone(bool on) override;

    // The server's name for the sink that playback goes to (empty before a start).
    QString playbackSinkName() const;

private:
    static void onContextState(pa_context *context, void *self);
    static void onStreamState(pa_stream *stream, void *self);
    static void onRead(pa_stream *stream, std::size_t bytes, void *self);
    static void onWrite(pa_stream *stream, std::size_t bytes, void *self);
    bool waitContextReady();
    bool waitStreamReady(pa_stream *stream);

    QString m_sinkName;
    QString m_sourceName;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_record = nullptr;
    pa_stream *m_playback = nullptr;
    std::atomic<AudioDuplexSink *> m_sink{nullptr};
};
