#pragma once

#include "tdlib/td_client.h"

#include <memory>

class Preferences;

namespace TdClientProviders {
// The app's API credentials and saved proxy for a TDLib client, read from the store (the
// process's preferences when none is given) each time the client asks.
TdClient::Providers fromPreferences(std::shared_ptr<Preferences> prefs = {});
// Options over the store with its providers.
TdClient::Options options(std::shared_ptr<Preferences> prefs, QString appSupportPath);
} // namespace TdClientProviders
