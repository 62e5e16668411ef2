/*
 * Checks that the providers built over a preference store answer from that store when they are
 * called: a test makes them first, changes the store afterwards and then asks. One test covers the
 * API id and hash, the other the saved proxy, which arrives through a task and is compared in its
 * JSON form.
 */
#include "app/td_client_providers.h"
#include "auth/api_credentials_config.h"
#include "platform/preferences.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

// The client's providers read the store each time they are asked.
TEST(TdClientProviders, CredentialsComeFromTheStoreTrimmed)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    const TdClient::Providers providers = TdClientProviders::fromPreferences(prefs);
    // Saved after the providers were made, so a copy taken in fromPreferences would fail here.
    ApiCredentialsConfig::save(*prefs, {true, 777, QStringLiteral("  abcdefabcdefabcdefabcdefabcdefab  ")});
    TdApiCredentials api = providers.credentials();
    EXPECT_EQ(api.apiId, 777);
    EXPECT_EQ(api.apiHash, "abcdefabcdefabcdefabcdefabcdefab");

    // Switched off, the build's pair (or none) is given.
    ApiCredentialsConfig::save(*prefs, {false, 777, QStringLiteral("abcdefabcdefabcdefabcdefabcdefab")});
    api = providers.credentials();
    EXPECT_EQ(api.apiId, ApiCredentials::buildDefault().apiId);
    // Compared with the build's own pair instead of a fixed value, so the test holds whether or
    // not the build carries credentials.
    EXPECT_EQ(api.isValid(), ApiCredentials::buildDefault().isValid());
}

TEST(TdClientProviders, SavedProxyComesFromTheStore)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    const TdClient::Providers providers = TdClientProviders::fromPreferences(prefs);
    // An empty store still completes the task, with a setting that is not configured.
    EXPECT_FALSE(awaitTask(providers.savedProxy()).configured);

    prefs->setBool("vesk.proxy.enabled", true);
    prefs->setString("vesk.proxy.type", "mtproto");
    prefs->setString("vesk.proxy.server", "proxy.example");
    prefs->setInt("vesk.proxy.port", 1080);
    prefs->setString("vesk.proxy.secret", "mt-secret-2");
    const TdProxySetting proxy = awaitTask(providers.savedProxy());
    EXPECT_TRUE(proxy.configured);
    EXPECT_TRUE(proxy.isUsable());
    EXPECT_EQ(proxy.tdProxy(),
              (QJsonObject{{"@type", "proxy"},
                           {"server", "proxy.example"},
                           {"port", 1080},
                           {"type", QJsonObject{{"@type", "proxyTypeMtproto"}, {"secret", "mt-secret-2"}}}}));
}
