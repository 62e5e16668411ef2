/*
 * Answers the icon channel with fixed replies: no support, and "default" as the current icon.
 * setIcon throws instead of returning quietly, so a caller cannot take it for a change that
 * worked.
 */
#include "app_icon_channel.h"

#include "host_method_channel.h"
#include "platform/platform_exception.h"

namespace AppIconChannel {

MethodHandler handler()
{
    return syncMethodHandler(kName, [](const MethodCall &call) -> QVariant {
        if (call.method == u"isSupported")
            return false;
        if (call.method == u"currentIcon")
            return QStringLiteral("default");
        if (call.method == u"setIcon")
            throw PlatformException(QStringLiteral("unsupported_platform"),
                                    QStringLiteral("Alternate app icons are not supported on macOS"));
        throw UnknownMethod{};
    });
}

} // namespace AppIconChannel
