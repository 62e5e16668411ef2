/*
 * Asks the delegate to register for notifications and answers with the token it holds right
 * afterwards, or with a null value when there is no token or the delegate is gone.
 */
#include "push_channel.h"

#include "app_delegate.h"
#include "host_method_channel.h"

namespace PushChannel {

MethodHandler handler(AppDelegate *delegate)
{
    QPointer<AppDelegate> kept(delegate);
    return syncMethodHandler(kName, [kept](const MethodCall &call) -> QVariant {
        if (call.method != u"registerForRemoteNotifications")
            throw UnknownMethod{};
        if (!kept)
            return {};
        kept->registerForRemoteNotifications();
        const std::optional<QString> token = kept->apnsDeviceToken();
        return token ? QVariant(*token) : QVariant();
    });
}

} // namespace PushChannel
