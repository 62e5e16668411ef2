#include "host_voice_recorder.h"

#include "platform/platform_exception.h"
#include "voice_note_encoder.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QFile>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QPointer>

Q_LOGGING_CATEGORY(lcHostVoice, "vesk.host.voice")

struct QtVoiceCapture::Parts {
    std::unique_ptr<QAudioSource> source;
    QPointer<QIODevice> input;
    VoiceNoteEncoder encoder;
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
    QObject::connect(parts->input, &QIODevice::readyRead, parts->input, [raw] { raw->drain(); });
    m_parts = std::move(parts);
    m_path = path;
    co_return std::nullopt;
}

QCoro::Task<> QtVoiceCapture::stop()
{
    if (!m_parts)
        co_return;
    std::unique_ptr<Parts> parts = std::move(m_parts);
    parts->drain();
    parts->source->stop();
    parts->source.reset();
    std::optional<QString> failure = parts->failure;
    if (std::optional<QString> finished = parts->encoder.finish(); !failure)
        failure = finished;
    m_waveform = parts->encoder.waveform();
    if (failure)
        qCWarning(lcHostVoice).noquote() << "the recording ended badly:" << *failure;
    co_return;
}

HostVoiceRecorder::HostVoiceRecorder(CaptureFactory factory, InputCheck inputAvailable)
    : m_factory(factory ? std::move(factory) : CaptureFactory([] { return std::make_unique<QtVoiceCapture>(); })),
      m_inputAvailable(inputAvailable ? std::move(inputAvailable) : InputCheck(&QtVoiceCapture::inputAvailable))
{
}

MethodHandler HostVoiceRecorder::handler(std::shared_ptr<HostVoiceRecorder> recorder)
{
    return [recorder](MethodCall call) { return recorder->handle(std::move(call)); };
}

QCoro::Task<QVariant> HostVoiceRecorder::handle(MethodCall call)
{
    if (call.method == u"isSupported")
        co_return true;
    if (call.method == u"prepare")
        // No per-app microphone permission here: ready when there is an input.
        co_return m_inputAvailable();
    if (call.method == u"start") {
        const QVariant path = call.arguments.toMap().value(QStringLiteral("path"));
        if (call.arguments.typeId() != QMetaType::QVariantMap || path.typeId() != QMetaType::QString
            || path.toString().isEmpty())
            throw PlatformException(QStringLiteral("invalid_arguments"), QStringLiteral("path is required"));
        co_return co_await start(path.toString());
    }
    if (call.method == u"stop")
        co_return co_await stop();
    if (call.method == u"cancel")
        co_return co_await cancel();
    if (call.method == u"waveform")
        co_return m_waveform.isEmpty() ? QVariant() : QVariant(m_waveform);
    throw MethodNotImplemented(kName, call.method);
}

QCoro::Task<> HostVoiceRecorder::endRecording()
{
    std::unique_ptr<VoiceCapture> capture = std::move(m_capture);
    if (capture && capture->isRecording()) {
        co_await capture->stop();
        m_waveform = capture->waveform();
    }
}

QCoro::Task<QVariant> HostVoiceRecorder::start(QString path)
{
    co_await endRecording();
    m_output.reset();
    m_waveform.clear();
    std::unique_ptr<VoiceCapture> capture = m_factory();
    const std::optional<QString> failure = co_await capture->start(path);
    if (failure) {
        // A failed start reports no file to a later stop.
        throw PlatformException(QStringLiteral("record_failed"), *failure);
    }
    m_capture = std::move(capture);
    m_output = path;
    co_return QVariant();
}

QCoro::Task<QVariant> HostVoiceRecorder::stop()
{
    const std::optional<QString> output = m_output;
    co_await endRecording();
    co_return output ? QVariant(*output) : QVariant();
}

QCoro::Task<QVariant> HostVoiceRecorder::cancel()
{
    const std::optional<QString> output = m_output;
    co_await endRecording();
    if (output)
        QFile::remove(*output);
    m_output.reset();
    m_waveform.clear();
    co_return QVariant();
}
