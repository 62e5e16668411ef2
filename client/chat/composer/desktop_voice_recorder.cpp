/*
 * Passes recording commands to the platform over a method channel and awaits each answer.
 * prepare() turns channel failures into false and cancel() swallows them, while start() and stop()
 * let exceptions reach the awaiting caller.
 */
#include "desktop_voice_recorder.h"

#include "platform/method_channel.h"
#include "platform/platform_exception.h"

#include <QLoggingCategory>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcVoiceRecorder, "vesk.composer.voice")

using namespace Qt::StringLiterals;

namespace {
void logPrepareFailure(const PlatformException &e)
{
    qCWarning(lcVoiceRecorder).noquote() << "desktop voice prepare failed:" << e.what();
}

MethodChannel channel() { return MethodChannel(QString::fromLatin1(DesktopVoiceRecorder::kChannel)); }
} // namespace

DesktopVoiceRecorder &DesktopVoiceRecorder::shared()
{
    static DesktopVoiceRecorder recorder;
    return recorder;
}

QCoro::Task<bool> DesktopVoiceRecorder::prepare()
{
    QVariant answer;
    try {
        answer = co_await channel().invokeMethod(u"prepare"_s);
    } catch (const MethodNotImplemented &) {
        // A platform without this method counts as unable to record, and no warning is logged.
        answer = false;
    } catch (const PlatformException &e) {
        logPrepareFailure(e);
        answer = false;
    }
    // The type check matters because toBool() alone would also turn the string "true" into true.
    co_return answer.typeId() == QMetaType::Bool &&answer.toBool();
}

QCoro::Task<> DesktopVoiceRecorder::start(QString path)
{
    QVariantMap arguments;
    arguments.insert(u"path"_s, path);
    co_await channel().invokeMethod(u"start"_s, arguments);
}

QCoro::Task<std::optional<QString>> DesktopVoiceRecorder::stop()
{
    const QVariant answer = co_await channel().invokeMethod(u"stop"_s);
    // An empty path or an answer of another type means there is no recording to use.
    if (answer.typeId() == QMetaType::QString && !answer.toString().isEmpty())
        co_return answer.toString();
    co_return std::nullopt;
}

QCoro::Task<> DesktopVoiceRecorder::cancel()
{
    try {
        co_await channel().invokeMethod(u"cancel"_s);
    } catch (...) {}
}
