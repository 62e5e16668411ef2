#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class OpusFileWriter;

// Encodes 16-bit mono PCM at 48 kHz into an OGG/Opus file (64 kbit/s), as voice notes are
// sent. Feed it any amount at a time; finish() writes the rest and closes the file.
class VoiceNoteEncoder {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kBitRate = 64000;

    VoiceNoteEncoder();
    ~VoiceNoteEncoder();
    VoiceNoteEncoder(const VoiceNoteEncoder &) = delete;
    VoiceNoteEncoder &operator=(const VoiceNoteEncoder &) = delete;

    // An error text when the file or the encoder cannot be opened.
    std::optional<QString> open(const QString &path);
    bool isOpen() const { return m_writer != nullptr; }
    // Samples are little-endian signed 16-bit, one channel.
    std::optional<QString> write(const QByteArray &pcm);
    std::optional<QString> finish();

    // The loudness of what was written as 100 five-bit values packed from the lowest bit
    // up (63 bytes), as voice notes carry it; empty before anything was written.
    QByteArray waveform() const;
    // Packs values of 0 to 31 five bits each, from the lowest bit up.
    static QByteArray packFiveBit(const QList<int> &values);

private:
    std::unique_ptr<OpusFileWriter> m_writer;
    // The peak of every 20 ms of samples.
    QList<int> m_peaks;
    int m_peak = 0;
    int m_peakSamples = 0;
};
