/*
 * Answers the translation channel without translating: the capability list is empty, translate
 * fails with the code unsupported_platform, and other method names raise UnknownMethod.
 */
#include "native_translation_channel.h"

#include "host_method_channel.h"
#include "platform/platform_exception.h"

namespace NativeTranslationChannel {

MethodHandler handler()
{
    return syncMethodHandler(kName, [](const MethodCall &call) -> QVariant {
        if (call.method == u"capabilities")
            return QVariantList{};
        if (call.method == u"translate")
            throw PlatformException(
                QStringLiteral("unsupported_platform"),
                QStringLiteral("On-device translation is not available on macOS; use HTTP translation"));
        throw UnknownMethod{};
    });
}

} // namespace NativeTranslationChannel
