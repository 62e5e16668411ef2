/*
 * Answers one method with a map built afresh on each call from the system's machine name and the
 * version set on the Qt application.
 */
#include "app_info_channel.h"

#include "host_method_channel.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <sys/utsname.h>

namespace AppInfoChannel {

namespace {

QString machineName()
{
    struct utsname name {};
    if (uname(&name) != 0)
        return QStringLiteral("unknown");
    // Stateless makes a sequence cut off at the end an error instead of being held for more input,
    // so such a name gives "unknown".
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The view ends at the first zero byte, so the rest of the fixed array is not decoded.
    const QString machine = decoder(QByteArrayView(name.machine));
    return decoder.hasError() ? QStringLiteral("unknown") : machine;
}

} // namespace

QVariantMap info()
{
    return {
        {QStringLiteral("abis"), QStringList{machineName()}},
        {QStringLiteral("version"), QCoreApplication::applicationVersion()},
        {QStringLiteral("sdkInt"), 0},
    };
}

MethodHandler handler()
{
    return syncMethodHandler(kName, [](const MethodCall &call) -> QVariant {
        if (call.method == u"info")
            return info();
        throw UnknownMethod{};
    });
}

} // namespace AppInfoChannel
