/*
 * Records the default audio input into an encoded file, and exports two C functions for creating a
 * capture and asking for an input. start opens the encoder, then the audio source; from then on
 * each readyRead drains the captured bytes into the encoder. stop takes what is left, ends the
 * source and finishes the file. A recording's state moves into m_parts only once start has
 * succeeded.
 */
#include "qt_voice_capture.h"

#include "voice_note_encoder.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QPointer>

Q_LOGGING_CATEGORY(lcVoiceCapture, "vesk.host.voice.capture")

struct QtVoiceCapture::Parts {
    std::unique_ptr<QAudioSource> source;
    // The source owns this device, so the pointer is weak and turns null when the source goes.
    QPointer<QIODevice> input;
    VoiceNoteEncoder encoder;
    // The first write failure. It ends all further draining and is reported by stop, since drain
    // has no caller to tell.
    std::optional<QString> failure;

    void drain()
    {
        if (!input || failure)
            return;
        const QByteArray pcm = input->readAll();
        if (!pcm.isEmpty())
            failure = encoder.write(pcm);
    }
};

QtVoiceCapture::QtVoiceCapture() = default;
QtVoiceCapture::~QtVoiceCapture()
{
    if (m_parts && m_parts->source)
        m_parts->source->stop();
}

bool QtVoiceCapture::inputAvailable() { return !QMediaDevices::defaultAudioInput().isNull(); }

bool QtVoiceCapture::isRecording() const { return m_parts && m_parts->source; }

QCoro::Task<std::optional<QString>> QtVoiceCapture::start(QString path)
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        co_return QStringLiteral("no audio input");
    auto parts = std::make_unique<Parts>();
    if (std::optional<QString> failure = parts->encoder.open(path))
        co_return failure;
    QAudioFormat format;
    format.setSampleRate(VoiceNoteEncoder::kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    parts->source = std::make_unique<QAudioSource>(device, format);
    parts->input = parts->source->start();
    if (!parts->input || parts->source->error() != QAudio::NoError) {
        parts->source.reset();
        co_return QStringLiteral("the audio input cannot be opened");
    }
    Parts *raw = parts.get();
    // The raw pointer stays good after the move into m_parts, which changes the owner and not the
    // object's address.
    QObject::connect(parts->input, &QIODevice::readyRead, parts->input, [raw] { raw->drain(); });
    m_parts = std::move(parts);
    m_path = path;
    co_return std::nullopt;
}

QCoro::Task<> QtVoiceCapture::stop()
{
    if (!m_parts)
        co_return;
    // Taken out first, so isRecording is false from here on and a second stop returns at once.
    std::unique_ptr<Parts> parts = std::move(m_parts);
    // Drained while the input device is still there, so the last buffered samples reach the file.
    parts->drain();
    parts->source->stop();
    parts->source.reset();
    std::optional<QString> failure = parts->failure;
    // finish runs even after a failed write, to close the file; its own failure counts only if
    // there was none before.
    if (std::optional<QString> finished = parts->encoder.finish(); !failure)
        failure = finished;
    if (failure)
        qCWarning(lcVoiceCapture).noquote() << "the recording ended badly:" << *failure;
    co_return;
}

extern "C" Q_DECL_EXPORT VoiceCapture *vesk_create_voice_capture() { return new QtVoiceCapture; }

extern "C" Q_DECL_EXPORT bool vesk_voice_input_available() { return QtVoiceCapture::inputAvailable(); }
