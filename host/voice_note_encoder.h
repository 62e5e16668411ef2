#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// Encodes 16-bit mono PCM at 48 kHz into an OGG/Opus file (64 kbit/s), as voice notes are
// sent. Feed it any amount at a time; finish() writes the rest and closes the file.
class VoiceNoteEncoder {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kBitRate = 64000;

    VoiceNoteEncoder() = default;
    ~VoiceNoteEncoder();
    VoiceNoteEncoder(const VoiceNoteEncoder &) = delete;
    VoiceNoteEncoder &operator=(const VoiceNoteEncoder &) = delete;

    // An error text when the file or the encoder cannot be opened.
    std::optional<QString> open(const QString &path);
    bool isOpen() const { return m_format != nullptr; }
    // Samples are little-endian signed 16-bit, one channel.
    std::optional<QString> write(const QByteArray &pcm);
    std::optional<QString> finish();

    // The loudness of what was written as 100 five-bit values packed from the lowest bit
    // up (63 bytes), as voice notes carry it; empty before anything was written.
    QByteArray waveform() const;
    // Packs values of 0 to 31 five bits each, from the lowest bit up.
    static QByteArray packFiveBit(const QList<int> &values);

private:
    std::optional<QString> encode(AVFrame *frame);
    void close();

    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    AVStream *m_stream = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    QByteArray m_pending;
    qint64 m_pts = 0;
    // The peak of every 20 ms of samples.
    QList<int> m_peaks;
    int m_peak = 0;
    int m_peakSamples = 0;
};
