// Summary settings with the user's key in the secure store, and the result cache.
#include "platform/preferences.h"
#include "settings/proxy_secret_store.h"
#include "summary/summary_controller.h"
#include "support/await_task.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Stands for a build that ships with a service: its address and the key that belongs to it.
const SummaryController::Deployment kDeployment{"https://ai.example/v1", "built-in-key"};

// What outlasts a controller: preferences, secure store, cache file and clock. Calling make()
// again over the same object acts as the next start of the app.
struct Stored {
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);

    // Has to come before cacheFile, whose initialiser asks it for a path. The "cache" folder in
    // that path is not made here, so the controller has to create it.
    QTemporaryDir dir;
    QString cacheFile = dir.filePath("cache/summary-cache.json");

    std::unique_ptr<SummaryController> make(SummaryController::Deployment deployment = kDeployment)
    {
        auto c = std::make_unique<SummaryController>(prefs, secrets, deployment, cacheFile);
        // The clock callback holds this object, so moving now takes effect in a living controller,
        // which must not outlive it.
        c->setClockForTests([this] { return now; });
        // The key is read asynchronously. Without waiting, a test could see no key although one is
        // stored.
        awaitTask(c->loadSecrets());
        return c;
    }
    // Every stored preference value as text, to look for a secret in.
    QString allPrefs() const
    {
        QString out;
        for (const QString &key : prefs->keys())
            out += key + '=' + prefs->raw(key).toString() + '\n';
        return out;
    }
};

// A result as the cache keeps it: its raw reply is not shown beside its bullets.
SummaryResult result(const QString &title) { return SummaryResult(title, {"b"}, {}, {}); }

} // namespace

TEST(SummaryController, DefaultsAndTheBuiltInKey)
{
    Stored s;
    const auto c = s.make();
    EXPECT_TRUE(c->enabled());
    EXPECT_EQ(c->baseUrl(), "https://ai.example/v1");
    EXPECT_EQ(c->model(), "gemma4");
    EXPECT_TRUE(c->isUsingBuiltinApiKey());
    EXPECT_EQ(c->effectiveApiKey(), "built-in-key");
    EXPECT_TRUE(c->isConfigured());

    // The default key never goes to an address someone typed.
    c->setBaseUrl("https://elsewhere.example/v1");
    // The built-in key is tied to the built-in address. Once the address differs, only a key of
    // the user's own makes the controller configured.
    EXPECT_EQ(c->effectiveApiKey(), "");
    EXPECT_FALSE(c->isConfigured());
    c->setApiKey("mine");
    EXPECT_EQ(c->effectiveApiKey(), "mine");
    EXPECT_TRUE(c->isConfigured());

    // A build without a service is not set up.
    Stored bare;
    const auto none = bare.make({"", ""});
    EXPECT_FALSE(none->isConfigured());
    // A key alone is not enough: with no address in the build and none typed, there is nowhere to
    // send it.
    none->setApiKey("k");
    EXPECT_FALSE(none->isConfigured()) << "no base address";
}

TEST(SummaryController, SettersNormaliseAndNotifyOnlyOnChange)
{
    Stored s;
    const auto c = s.make();
    QSignalSpy changed(c.get(), &SummaryController::changed);

    c->setApiKey("   ");
    EXPECT_EQ(changed.count(), 0) << "a blank key while none is set";
    c->setEnabled(false);
    EXPECT_EQ(s.prefs->getBool("summary.enabled"), false);
    c->setApiKey("  sk-user  ");
    EXPECT_EQ(c->apiKey(), "sk-user");
    EXPECT_TRUE(c->enabled()) << "a key turns the feature on";
    EXPECT_EQ(s.prefs->getBool("summary.enabled"), true);
    // One signal for switching off and one for the key, though the key also switched the feature
    // back on.
    EXPECT_EQ(changed.count(), 2);

    c->setBaseUrl("https://ai.example/v1/");
    EXPECT_EQ(changed.count(), 2) << "the same address with a trailing slash";
    c->setBaseUrl("  https://other.example/v1///  ");
    EXPECT_EQ(c->baseUrl(), "https://other.example/v1");
    // An empty address means the one from the deployment. The next checks show that this address
    // is written out, not the empty text.
    c->setBaseUrl("");
    EXPECT_EQ(c->baseUrl(), "https://ai.example/v1");
    EXPECT_EQ(s.prefs->getString("summary.baseUrl"), "https://ai.example/v1");

    c->setModel("  ");
    // The two changes of address brought the count to 4. The blank model resolves to the default
    // already in use, so it adds nothing.
    EXPECT_EQ(changed.count(), 4) << "an empty model is the current default";
    c->setModel(" llama ");
    EXPECT_EQ(s.prefs->getString("summary.model"), "llama");

    c->restoreDefaults();
    EXPECT_EQ(c->model(), "gemma4");
    // Restoring the defaults also removes the user's key, not only the address and the model.
    EXPECT_FALSE(c->apiKey().has_value());
    EXPECT_EQ(s.prefs->getString("summary.model"), "gemma4");
}

TEST(SummaryController, TheUsersKeyLivesInTheSecureStoreOnly)
{
    Stored s;
    {
        const auto c = s.make();
        c->setApiKey("sk-secret-1");
        // The write is started by setApiKey without a wait, so the store could still be empty if
        // it were looked at directly.
        awaitTask(s.secrets->read("summary.apiKey")); // the write has run
        EXPECT_EQ(s.secrets->values().value("summary.apiKey"), "sk-secret-1");
        EXPECT_FALSE(s.allPrefs().contains("sk-secret-1"));
    }
    EXPECT_EQ(s.make()->apiKey(), "sk-secret-1");

    // A key in the older preference is moved on start.
    Stored older;
    // The blanks around the old key show that it is trimmed on its way into the secure store. The
    // plain copy is removed once it has moved.
    older.prefs->setString("summary.apiKey", " sk-old ");
    const auto c = older.make();
    EXPECT_EQ(c->apiKey(), "sk-old");
    EXPECT_EQ(older.secrets->values().value("summary.apiKey"), "sk-old");
    EXPECT_FALSE(older.prefs->containsKey("summary.apiKey"));

    c->setApiKey("");
    EXPECT_FALSE(c->apiKey().has_value());
    EXPECT_FALSE(older.secrets->values().contains("summary.apiKey"));

    // A store that keeps values for this run only: the older key stays where it was, so that
    // the next start still has it.
    struct SessionOnly : MemorySecretStore {
        bool persistent() const override { return false; }
    };
    Stored session;
    // The store is replaced before make(), because the controller takes it when it is constructed.
    session.secrets = std::make_shared<SessionOnly>();
    session.prefs->setString("summary.apiKey", "sk-kept");
    EXPECT_EQ(session.make()->apiKey(), "sk-kept");
    EXPECT_EQ(session.prefs->getString("summary.apiKey"), "sk-kept");
}

TEST(SummaryController, CacheExpiresAfterSixHours)
{
    Stored s;
    const auto c = s.make();
    c->putCache(-100, 7, SummaryTimeRange::hours24, result("a"));
    // The key joins the chat, the number after it and the range, so the same chat with another
    // range is a different entry.
    EXPECT_EQ(c->cacheKeys(), QStringList({"-100:7:hours24"}));
    s.now = s.now.addSecs(6 * 3600);
    // Exactly six hours, 21600 seconds, still counts as fresh. One second more does not.
    EXPECT_EQ(c->cachedSummary(-100, 7, SummaryTimeRange::hours24), result("a"));
    EXPECT_FALSE(c->cachedSummary(-100, 7, SummaryTimeRange::days7).has_value());
    s.now = s.now.addSecs(1);
    EXPECT_FALSE(c->cachedSummary(-100, 7, SummaryTimeRange::hours24).has_value());
    // The lookup that finds an entry expired also removes it.
    EXPECT_TRUE(c->cacheKeys().isEmpty());
    EXPECT_TRUE(s.prefs->keys().filter("cache").isEmpty()) << "the cache is no setting";
}

TEST(SummaryController, TheFortyFirstEntryEvictsTheOldestTime)
{
    Stored s;
    const auto c = s.make();
    // Entries 0 to 39 are one second apart and fill the cache to its limit. Entry 0 is then stored
    // again at second 40, which leaves entry 1, from second 1, as the oldest when number 40
    // arrives.
    for (int i = 0; i < 40; ++i) {
        c->putCache(1, i, SummaryTimeRange::recent80, result(QString::number(i)));
        s.now = s.now.addSecs(1);
    }
    // Refreshing the first makes the second the oldest.
    c->putCache(1, 0, SummaryTimeRange::recent80, result("again"));
    s.now = s.now.addSecs(1);
    c->putCache(1, 40, SummaryTimeRange::recent80, result("40"));
    const QStringList keys = c->cacheKeys();
    EXPECT_EQ(keys.size(), 40);
    // The refreshed entry keeps its first place in the list, so eviction has to go by the stored
    // times and not by position.
    EXPECT_EQ(keys.first(), "1:0:recent80") << "replaced in place";
    EXPECT_FALSE(keys.contains("1:1:recent80"));
    EXPECT_EQ(c->cachedSummary(1, 0, SummaryTimeRange::recent80), result("again"));

    // Another controller over the same store reads the same cache.
    const auto again = s.make();
    EXPECT_EQ(again->cacheKeys().size(), 40);
    EXPECT_EQ(again->cachedSummary(1, 40, SummaryTimeRange::recent80), result("40"));
}

TEST(SummaryController, OlderAndDamagedCaches)
{
    Stored s;
    // The entries are dated just before this moment, since one dated ahead of the clock would
    // count as expired.
    const qint64 at = s.now.toMSecsSinceEpoch();
    // The older form under the older key: texts, structured or not.
    const QJsonObject older{{"5:1:days7", QJsonObject{{"text", "Title: Old\n- one"}, {"at", double(at - 2)}}},
                            {"5:2:days7", QJsonObject{{"text", "plain words"}, {"at", double(at - 1)}}},
                            {"5:3:days7", QJsonObject{{"text", "x"}}}};
    s.prefs->setString("summary.cache", QString::fromUtf8(QJsonDocument(older).toJson()));
    const auto c = s.make();
    EXPECT_EQ(c->cacheKeys(), QStringList({"5:1:days7", "5:2:days7"}));
    EXPECT_EQ(c->cachedSummary(5, 1, SummaryTimeRange::days7)->title(), "Old");
    EXPECT_EQ(c->cachedSummary(5, 2, SummaryTimeRange::days7)->raw(), "plain words");

    // Damage stops the loading there and keeps what came before it.
    Stored damaged;
    // QJsonObject sorts its keys, so the broken entry, whose title is a number, comes second. The
    // third one is sound but is not reached.
    const QJsonObject broken{
        {"1:1:hours24", QJsonObject{{"result", result("ok").toJson()}, {"at", double(at)}}},
        {"1:2:hours24", QJsonObject{{"result", QJsonObject{{"title", 5}}}, {"at", double(at + 1)}}},
        {"1:3:hours24", QJsonObject{{"result", result("late").toJson()}, {"at", double(at + 2)}}}};
    damaged.prefs->setString("summary.cache.v2", QString::fromUtf8(QJsonDocument(broken).toJson()));
    EXPECT_EQ(damaged.make()->cacheKeys(), QStringList({"1:1:hours24"}));
    Stored notJson;
    notJson.prefs->setString("summary.cache.v2", "{oops");
    EXPECT_TRUE(notJson.make()->cacheKeys().isEmpty());
}

TEST(SummaryController, TheCacheKeepsOnlyShownPartsInAFileOfItsOwn)
{
    Stored s;
    const qint64 at = s.now.toMSecsSinceEpoch();
    // An older build's cache in the preferences: a big raw reply beside its bullets, and a
    // time far outside any date.
    const QString big(20000, u'r');
    // The first entry is sound but carries 20000 characters that are not shown beside its bullets.
    // The second has a time too large for a millisecond count of 64 bits.
    const QJsonObject older{
        {"1:1:hours24", QJsonObject{{"result", SummaryResult("T", {"b"}, {}, big).toJson()}, {"at", double(at)}}},
        {"1:2:hours24", QJsonObject{{"result", result("far").toJson()}, {"at", 1.79778e+90}}}};
    s.prefs->setString("summary.cache.v2", QString::fromUtf8(QJsonDocument(older).toJson()));
    s.prefs->setBool("summary.enabled", true);
    {
        const auto c = s.make();
        EXPECT_EQ(c->cacheKeys(), QStringList({"1:1:hours24"})) << "the damaged time stops the loading";
        // result("T") has no raw reply, so being equal means that the large one was dropped while
        // loading.
        EXPECT_EQ(c->cachedSummary(1, 1, SummaryTimeRange::hours24), result("T"));
        // Only the unrelated setting is left, so the old cache key was removed and no new one took
        // its place.
        EXPECT_EQ(s.prefs->keys(), QStringList({"summary.enabled"})) << "moved out of the preferences";
    }
    QFile file(s.cacheFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_LT(file.size(), 200) << "the raw reply beside bullets is not kept";
    file.close();
    // The next start reads the file.
    EXPECT_EQ(s.make()->cacheKeys(), QStringList({"1:1:hours24"}));

    // A result too large for an entry is not cached; a file past the budget is not read.
    const auto c = s.make();
    // There are no bullets here, so the raw reply is the shown part and cannot be dropped to save
    // room. At 40000 characters the entry is refused as a whole.
    c->putCache(2, 1, SummaryTimeRange::days7, SummaryResult({}, {}, {}, QString(40000, u'x')));
    EXPECT_FALSE(c->cachedSummary(2, 1, SummaryTimeRange::days7).has_value());
    // Opening for writing alone empties the file, so what follows replaces the cache instead of
    // adding to it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text is valid JSON with a sound, fresh entry, and only the padding takes it past the
    // limit. An empty cache can therefore come only from the size.
    file.write("{\"1:1:hours24\":{\"result\":{\"title\":\"x\"},\"at\":" + QByteArray::number(at) + "},\"pad\":\""
               + QByteArray(SummaryController::kCacheFileMaxBytes, 'p') + "\"}");
    file.close();
    EXPECT_TRUE(s.make()->cacheKeys().isEmpty());
}

TEST(SummaryController, AnEntryDatedAheadOfTheClockHasExpired)
{
    Stored s;
    const auto c = s.make();
    c->putCache(3, 1, SummaryTimeRange::recent80, result("ahead"));
    // The clock goes back a minute, which puts the entry 60 seconds in the future. Taken as fresh,
    // it would outlast its six hours by as much as the clock was moved.
    s.now = s.now.addSecs(-60);
    EXPECT_FALSE(c->cachedSummary(3, 1, SummaryTimeRange::recent80).has_value());
    EXPECT_TRUE(c->cacheKeys().isEmpty());
}

// An older build's huge cache in the preferences file is dropped unread, and the file shrinks.
TEST(SummaryController, AHugeOlderCacheLeavesThePreferencesFile)
{
    // Uses real files, because the point is the size of the preferences on disk.
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.ini");
    const QString huge = "{\"1:1:hours24\":{\"result\":{\"raw\":\"" + QString(5 * 1024 * 1024, u'r') + "\"},\"at\":1}}";
    {
        // The block ends the first preferences object before the file is measured and opened
        // again, so its values have been written by then.
        SettingsPreferences prefs(path);
        prefs.setString("summary.cache.v2", huge);
        prefs.setBool("summary.enabled", false);
    }
    // Makes sure the big value really reached the disk. Otherwise the small size at the end would
    // prove nothing.
    ASSERT_GT(QFileInfo(path).size(), 5 * 1024 * 1024);
    auto prefs = std::make_shared<SettingsPreferences>(path);
    // The cache is dealt with by the constructor, so loadSecrets is not needed here.
    SummaryController c(prefs, std::make_shared<MemorySecretStore>(), kDeployment, dir.filePath("cache.json"));
    EXPECT_TRUE(c.cacheKeys().isEmpty());
    EXPECT_FALSE(c.enabled()) << "the settings stay";
    // Removing the key changes the preferences in memory first. The sync writes them out, so that
    // the size read next is the new one.
    prefs->sync();
    EXPECT_LT(QFileInfo(path).size(), 4096);
}
