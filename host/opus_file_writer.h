#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Writes 16-bit mono PCM into an OGG/Opus file. FFmpeg's side lives in a plugin that loads
// with the first recording, so the app starts without FFmpeg.
class OpusFileWriter {
public:
    virtual ~OpusFileWriter() = default;
    // Samples are little-endian signed 16-bit, one channel; any amount at a time.
    virtual std::optional<QString> write(const QByteArray &pcm) = 0;
    // Writes the rest, padded with silence, and closes the file.
    virtual std::optional<QString> finish() = 0;
};

// The plugin's entry point: a writer for a new file at the path, or null with the error.
using OpusWriterOpenFunction = OpusFileWriter *(*)(const QString &path, int sampleRate, int bitRate, QString *error);
inline constexpr char kOpusWriterOpenSymbol[] = "vesk_open_opus_writer";
inline constexpr char kOpusWriterPluginName[] = "libVeskVoiceEncoder.so";
