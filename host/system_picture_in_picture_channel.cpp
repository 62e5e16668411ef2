/*
 * Tells callers that picture-in-picture is not supported, and rejects every method other than that
 * query as unknown.
 */
#include "system_picture_in_picture_channel.h"

#include "host_method_channel.h"

namespace SystemPictureInPictureChannel {

MethodHandler handler()
{
    return syncMethodHandler(kName, [](const MethodCall &call) -> QVariant {
        if (call.method == u"isSupported")
            return false;
        throw UnknownMethod{};
    });
}

} // namespace SystemPictureInPictureChannel
