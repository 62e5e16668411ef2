/*
 * Fixes how API credentials are read from the preferences, judged and written back, including
 * values under an older key prefix. Tests fill an in-memory store, turn it into a config with
 * fromPrefs or load, and check the fields apart from whether they are usable. A blank or padded
 * hash is kept as it stands on reading; judging it is left to isUsable and to the choice of the
 * effective pair.
 */
#include "auth/api_credentials_config.h"
#include "platform/preferences.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

namespace {

struct Stored {
    const char *key;
    // The type held here matters as much as the value, because it decides which setter stores it.
    QVariant value;
};

// Stores each value under its own type, so a test can set an id as text or as an integer. A string
// literal becomes a QString in the variant and takes the default branch: "12345" is stored as
// text, while qint64(777) goes through setInt.
std::shared_ptr<MemoryPreferences> storeWith(std::initializer_list<Stored> values)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    for (const Stored &s : values) {
        switch (s.value.typeId()) {
        case QMetaType::Bool:
            prefs->setBool(s.key, s.value.toBool());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            prefs->setInt(s.key, s.value.toLongLong());
            break;
        default:
            prefs->setString(s.key, s.value.toString());
        }
    }
    return prefs;
}

} // namespace

TEST(ApiCredentialsConfigTest, ReadsStoredValues)
{
    // Reading and usability are separate columns: 12345 with "abc" is read in full whether or not
    // the switch is on, but is usable only with it on. An id that is no valid int reads as 0,
    // which covers "12a45", the empty text and 99999999999, as the largest 32-bit int is
    // 2147483647.
    struct Case {
        const char *name;
        std::shared_ptr<MemoryPreferences> prefs;
        bool enabled;
        int apiId;
        QString apiHash;
        bool usable;
    } cases[] = {
        {"nothing stored", storeWith({}), false, 0, "", false},
        {"usable",
         storeWith({{"vesk.api_credentials.enabled", true},
                    {"vesk.api_credentials.api_id", "12345"},
                    {"vesk.api_credentials.api_hash", "abc"}}),
         true, 12345, "abc", true},
        {"blank hash",
         storeWith({{"vesk.api_credentials.enabled", true},
                    {"vesk.api_credentials.api_id", "12345"},
                    {"vesk.api_credentials.api_hash", "   "}}),
         true, 12345, "   ", false},
        {"switched off",
         storeWith({{"vesk.api_credentials.enabled", false},
                    {"vesk.api_credentials.api_id", "12345"},
                    {"vesk.api_credentials.api_hash", "abc"}}),
         false, 12345, "abc", false},
        {"id with letters", storeWith({{"vesk.api_credentials.api_id", "12a45"}}), false, 0, "", false},
        {"empty id text", storeWith({{"vesk.api_credentials.api_id", ""}}), false, 0, "", false},
        {"older integer id", storeWith({{"vesk.api_credentials.api_id", qint64(777)}}), false, 777, "", false},
        {"id beyond the int range", storeWith({{"vesk.api_credentials.api_id", "99999999999"}}), false, 0, "", false},
        {"hash not trimmed on reading", storeWith({{"vesk.api_credentials.api_hash", " h "}}), false, 0, " h ", false},
    };
    for (const Case &c : cases) {
        // A new config is read for each case from that case's own store, so no value carries over.
        const ApiCredentialsConfig config = ApiCredentialsConfig::fromPrefs(*c.prefs);
        EXPECT_EQ(config.enabled, c.enabled) << c.name;
        EXPECT_EQ(config.apiId, c.apiId) << c.name;
        EXPECT_EQ(config.apiHash, c.apiHash) << c.name;
        EXPECT_EQ(config.isUsable(), c.usable) << c.name;
    }
}

// The fallback replaces the pair as a whole. The stored id 12345 would do by itself, but with a
// blank hash it must not be combined with the built-in one.
TEST(ApiCredentialsConfigTest, UnusableCredentialsGiveTheBuiltInPair)
{
    auto prefs = storeWith({{"vesk.api_credentials.enabled", true},
                            {"vesk.api_credentials.api_id", "12345"},
                            {"vesk.api_credentials.api_hash", "   "}});
    const ApiCredentials effective = ApiCredentials::effective(*prefs);
    EXPECT_EQ(effective.apiId, ApiCredentials::buildDefault().apiId);
    EXPECT_EQ(effective.apiHash, ApiCredentials::buildDefault().apiHash);
}

TEST(ApiCredentialsConfigTest, SaveAndLoadRoundTrip)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    // Saving trims the hash, unlike reading, so "  0123abcd  " is stored as "0123abcd". The id is
    // written as the text "4242", not as an integer.
    awaitTask(ApiCredentialsConfig::save(ApiCredentialsConfig{true, 4242, "  0123abcd  "}, prefs));
    EXPECT_EQ(prefs->getBool("vesk.api_credentials.enabled"), true);
    EXPECT_EQ(prefs->getString("vesk.api_credentials.api_id"), QString("4242"));
    EXPECT_EQ(prefs->getString("vesk.api_credentials.api_hash"), QString("0123abcd"));
    const ApiCredentialsConfig loaded = awaitTask(ApiCredentialsConfig::load(prefs));
    EXPECT_TRUE(loaded.enabled);
    EXPECT_EQ(loaded.apiId, 4242);
    EXPECT_EQ(loaded.apiHash, "0123abcd");
    EXPECT_TRUE(loaded.isUsable());
    // The saved pair is switched on and complete, so it takes the place of the built-in one.
    EXPECT_EQ(ApiCredentials::effective(*prefs).apiId, 4242);

    // An id below 1 is written as the empty text and reads back as 0.
    awaitTask(ApiCredentialsConfig::save(ApiCredentialsConfig{false, 0, ""}, prefs));
    EXPECT_EQ(prefs->getString("vesk.api_credentials.api_id"), QString(""));
    EXPECT_EQ(awaitTask(ApiCredentialsConfig::load(prefs)).apiId, 0);
}

TEST(ApiCredentialsConfigTest, LegacyKeysAreReadAndCopiedForward)
{
    auto prefs = storeWith({{"quisto.api_credentials.enabled", true},
                            {"quisto.api_credentials.api_id", "321"},
                            {"quisto.api_credentials.api_hash", "legacyhash"}});
    // Reading also writes: values found only under the legacy keys are copied to the new ones
    // during this call, which is why the store itself is checked afterwards.
    const ApiCredentialsConfig config = ApiCredentialsConfig::fromPrefs(*prefs);
    EXPECT_TRUE(config.enabled);
    EXPECT_EQ(config.apiId, 321);
    EXPECT_EQ(config.apiHash, "legacyhash");
    EXPECT_EQ(prefs->getBool("vesk.api_credentials.enabled"), true);
    EXPECT_EQ(prefs->getString("vesk.api_credentials.api_id"), QString("321"));
    EXPECT_EQ(prefs->getString("vesk.api_credentials.api_hash"), QString("legacyhash"));

    // A legacy integer id is copied forward as it was stored.
    auto older = storeWith({{"quisto.api_credentials.api_id", qint64(55)}});
    EXPECT_EQ(ApiCredentialsConfig::fromPrefs(*older).apiId, 55);
    // Read with getInt because the copy keeps the integer type instead of turning the id into
    // text.
    EXPECT_EQ(older->getInt("vesk.api_credentials.api_id"), 55);

    // The new key wins over the legacy one.
    auto both = storeWith({{"vesk.api_credentials.api_id", "1"}, {"quisto.api_credentials.api_id", "2"}});
    EXPECT_EQ(ApiCredentialsConfig::fromPrefs(*both).apiId, 1);
}
