#pragma once

#include <QByteArray>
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

private:
    std::unique_ptr<OpusFileWriter> m_writer;
};
