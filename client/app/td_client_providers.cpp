/*
 * Builds the callbacks through which a TDLib client obtains its API credentials and proxy, and
 * bundles them with the store and path.
 */
#include "td_client_providers.h"

#include "auth/api_credentials_config.h"
#include "platform/preferences.h"
#include "settings/proxy_config.h"

namespace TdClientProviders {

namespace {
QCoro::Task<TdProxySetting> savedProxy(std::shared_ptr<Preferences> prefs)
{
    const ProxyConfig config = co_await ProxyConfig::load(std::move(prefs));
    co_return config.tdSetting();
}
} // namespace

TdClient::Providers fromPreferences(std::shared_ptr<Preferences> prefs)
{
    TdClient::Providers providers;
    // The callbacks hold their own reference to the store, so they can run long after this
    // function has returned.
    providers.credentials = [prefs] {
        const ApiCredentials api = ApiCredentials::effective(prefs ? *prefs : *Preferences::shared());
        return TdApiCredentials{api.apiId, api.apiHash};
    };
    providers.savedProxy = [prefs] { return savedProxy(prefs); };
    return providers;
}

TdClient::Options options(std::shared_ptr<Preferences> prefs, QString appSupportPath)
{
    // Built before the move below, which leaves prefs empty.
    TdClient::Providers providers = fromPreferences(prefs);
    return TdClient::Options{std::move(prefs), std::move(appSupportPath), std::move(providers)};
}

} // namespace TdClientProviders
