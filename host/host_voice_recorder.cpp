#include "host_voice_recorder.h"

#include "platform/library_plugin.h"
#include "platform/platform_exception.h"
#include "qt_voice_capture.h"

#include <QFile>

namespace {

// Stands in for the plugin's capture when the plugin is missing.
class UnavailableCapture : public VoiceCapture {
public:
    QCoro::Task<std::optional<QString>> start(QString) override
    {
        co_return QStringLiteral("voice recording is not available");
    }
    QCoro::Task<> stop() override { co_return; }
    bool isRecording() const override { return false; }
};

std::unique_ptr<VoiceCapture> pluginCapture()
{
    static const auto create
        = resolvePluginFunction<VoiceCaptureCreateFunction>(kVoiceCapturePluginName, kVoiceCaptureCreateSymbol);
    if (VoiceCapture *capture = create ? create() : nullptr)
        return std::unique_ptr<VoiceCapture>(capture);
    return std::make_unique<UnavailableCapture>();
}

bool pluginInputAvailable()
{
    static const auto available
        = resolvePluginFunction<VoiceInputAvailableFunction>(kVoiceCapturePluginName, kVoiceInputAvailableSymbol);
    return available && available();
}

} // namespace

HostVoiceRecorder::HostVoiceRecorder(CaptureFactory factory, InputCheck inputAvailable)
    : m_factory(factory ? std::move(factory) : CaptureFactory(&pluginCapture)),
      m_inputAvailable(inputAvailable ? std::move(inputAvailable) : InputCheck(&pluginInputAvailable))
{}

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
    // The new path stays after a failed start too, so that a cancel removes what the
    // attempt left.
    m_output = path;
    std::unique_ptr<VoiceCapture> capture = m_factory();
    const std::optional<QString> failure = co_await capture->start(path);
    if (failure)
        throw PlatformException(QStringLiteral("record_failed"), *failure);
    m_capture = std::move(capture);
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
