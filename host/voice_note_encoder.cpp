/*
 * Encodes voice notes through a writer that a plugin supplies. A non-null m_writer marks an open
 * recording: open() sets it, write() and finish() need it. Each returns an error text, or nothing
 * on success.
 */
#include "voice_note_encoder.h"

#include "opus_file_writer.h"
#include "platform/library_plugin.h"

// Defined here because unique_ptr needs the complete OpusFileWriter to delete it.
VoiceNoteEncoder::VoiceNoteEncoder() = default;
VoiceNoteEncoder::~VoiceNoteEncoder() = default;

std::optional<QString> VoiceNoteEncoder::open(const QString &path)
{
    m_writer.reset();
    // Looked up once per process; a failed lookup is remembered too.
    static const auto openWriter
        = resolvePluginFunction<OpusWriterOpenFunction>(kOpusWriterPluginName, kOpusWriterOpenSymbol);
    if (!openWriter)
        return QStringLiteral("no Opus encoder");
    QString error;
    m_writer.reset(openWriter(path, kSampleRate, kBitRate, &error));
    if (!m_writer)
        return error.isEmpty() ? QStringLiteral("cannot make the voice note") : error;
    return std::nullopt;
}

std::optional<QString> VoiceNoteEncoder::write(const QByteArray &pcm)
{
    if (!isOpen())
        return QStringLiteral("not recording");
    return m_writer->write(pcm);
}

std::optional<QString> VoiceNoteEncoder::finish()
{
    if (!isOpen())
        return QStringLiteral("not recording");
    std::optional<QString> failure = m_writer->finish();
    // Cleared even after a failure, so the next recording needs open() again.
    m_writer.reset();
    return failure;
}
