#include "host_voice_recorder.h"

#include "platform/platform_exception.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPointer>
#include <QUrl>
#include <cstdio>

Q_LOGGING_CATEGORY(lcHostVoice, "vesk.host.voice")

using namespace std::chrono_literals;

namespace {
constexpr auto kStateWait = 5s;
}

struct QtVoiceCapture::Parts {
    QMediaCaptureSession session;
    QAudioInput input;
    QMediaRecorder recorder;
};

QtVoiceCapture::QtVoiceCapture() = default;
QtVoiceCapture::~QtVoiceCapture()
{
    if (m_parts)
        m_parts->recorder.stop();
}

bool QtVoiceCapture::inputAvailable() { return !QMediaDevices::defaultAudioInput().isNull(); }

bool QtVoiceCapture::isRecording() const
{
    return m_parts && m_parts->recorder.recorderState() == QMediaRecorder::RecordingState;
}

QCoro::Task<std::optional<QString>> QtVoiceCapture::start(QString path)
{
    if (!inputAvailable())
        co_return QStringLiteral("no audio input");
    m_parts = std::make_unique<Parts>();
    m_path = path;
    QMediaRecorder &recorder = m_parts->recorder;
    m_parts->input.setDevice(QMediaDevices::defaultAudioInput());
    m_parts->session.setAudioInput(&m_parts->input);
    m_parts->session.setRecorder(&recorder);
    QMediaFormat format(QMediaFormat::Ogg);
    if (format.supportedAudioCodecs(QMediaFormat::Encode).contains(QMediaFormat::AudioCodec::Opus)) {
        format.setAudioCodec(QMediaFormat::AudioCodec::Opus);
    } else {
        format = QMediaFormat(QMediaFormat::Mpeg4Audio);
        format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    }
    recorder.setMediaFormat(format);
    recorder.setAudioSampleRate(48000);
    recorder.setAudioChannelCount(1);
    recorder.setAudioBitRate(64000);
    recorder.setQuality(QMediaRecorder::HighQuality);
    recorder.setEncodingMode(QMediaRecorder::AverageBitRateEncoding);
    recorder.setOutputLocation(QUrl::fromLocalFile(path));
    recorder.record();
    QPointer<QMediaRecorder> guard(&recorder);
    QElapsedTimer waited;
    waited.start();
    while (guard && recorder.error() == QMediaRecorder::NoError
           && recorder.recorderState() != QMediaRecorder::RecordingState && waited.elapsed() < kStateWait.count() * 1000) {
        co_await qCoro(&recorder, &QMediaRecorder::recorderStateChanged, 200ms);
    }
    if (!guard)
        co_return QStringLiteral("the recorder went away");
    if (recorder.error() != QMediaRecorder::NoError || recorder.recorderState() != QMediaRecorder::RecordingState) {
        const QString why = recorder.errorString().isEmpty() ? QStringLiteral("the recorder failed to start")
                                                              : recorder.errorString();
        m_parts.reset();
        co_return why;
    }
    co_return std::nullopt;
}

QCoro::Task<> QtVoiceCapture::stop()
{
    if (!m_parts)
        co_return;
    QMediaRecorder &recorder = m_parts->recorder;
    QPointer<QMediaRecorder> guard(&recorder);
    recorder.stop();
    QElapsedTimer waited;
    waited.start();
    while (guard && recorder.recorderState() != QMediaRecorder::StoppedState && waited.elapsed() < kStateWait.count() * 1000)
        co_await qCoro(&recorder, &QMediaRecorder::recorderStateChanged, 200ms);
    if (!guard)
        co_return;
    // The backend may add its own suffix to the name; the file goes where it was asked.
    const QString actual = recorder.actualLocation().toLocalFile();
    if (!actual.isEmpty() && actual != m_path && QFile::exists(actual)
        && std::rename(QFile::encodeName(actual).constData(), QFile::encodeName(m_path).constData()) != 0)
        qCWarning(lcHostVoice) << "could not move the recording into place";
    m_parts.reset();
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
    throw MethodNotImplemented(kName, call.method);
}

QCoro::Task<> HostVoiceRecorder::endRecording()
{
    std::unique_ptr<VoiceCapture> capture = std::move(m_capture);
    if (capture && capture->isRecording())
        co_await capture->stop();
}

QCoro::Task<QVariant> HostVoiceRecorder::start(QString path)
{
    co_await endRecording();
    m_output.reset();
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
    co_return QVariant();
}
