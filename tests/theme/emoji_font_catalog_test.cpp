/*
 * Covers the life of a downloadable emoji font: parsing its manifest entry, fetching it, keeping
 * it on disk, registering it and using it in a theme. A loopback HTTP server gives prepared
 * answers and each test has its own temporary folder, so a second catalog built over the same
 * folder plays the part of a restarted application. Entries pass from JSON through the parser into
 * downloadAndLoad or install, which yield a runtime family name that the theme then places in its
 * font chain. Tasks are run to their end with awaitTask, and refusals come out of it as
 * exceptions.
 */
#include "platform/app_errors.h"
#include "platform/preferences.h"
#include "support/await_task.h"
#include "support/loopback_http_server.h"
#include "theme/emoji_font_catalog.h"
#include "theme/emoji_font_choice.h"
#include "theme/theme_controller.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A small font of an installed Debian package, served as if it were an emoji font.
QByteArray installedFontBytes()
{
    // The first path that opens wins, so DejaVu is read only where Noto Sans cannot be opened.
    for (const char *path :
         {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    // An empty result makes SetUp skip the test, so a machine without either font does not report
    // failures.
    return {};
}

QString sha256(const QByteArray &bytes)
{
    // toHex gives 64 lower-case digits, the text form the sha256 field of an entry is given in
    // here.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The defaults make an entry that parses, so a case can spoil one field and leave the rest alone.
// Nothing is checked here: empty labels and unusable keys go into the JSON as given.
QJsonObject font(const QString &key, const QJsonObject &formats, const QString &label = QStringLiteral("A font"))
{
    return QJsonObject{{"key", key}, {"label", label}, {"license", "OFL-1.1"}, {"formats", formats}};
}

QByteArray manifest(const QJsonArray &fonts)
{
    return QJsonDocument(QJsonObject{{"fonts", fonts}}).toJson(QJsonDocument::Compact);
}

TEST(EmojiFontNames, RuntimeFamiliesExtensionsAndFamilies)
{
    EXPECT_EQ(EmojiFontChoice::runtimeFamilyForKey("noto-mono"), "VeskEmoji_noto_mono");
    EXPECT_EQ(EmojiFontChoice::runtimeFamilyForKey("fluent.flat"), "VeskEmoji_fluent_flat");
    // The emoji is one code point but two UTF-16 units in a QString, and still only one underscore
    // may take its place.
    EXPECT_EQ(EmojiFontChoice::runtimeFamilyForKey(QStringLiteral("a\U0001F600b")), "VeskEmoji_a_b");

    // The extension comes from the last path segment without its query, and ttf is the answer when
    // that segment has no dot. The dot in v1.2 belongs to a folder, so it must not turn into an
    // extension.
    const std::pair<const char *, const char *> extensions[] = {
        {"https://cdn.example/fonts/NotoColorEmoji.ttf", "ttf"},
        {"https://cdn.example/fonts/font.woff2?raw=1", "woff2"},
        {"https://cdn.example/fonts/download", "ttf"},
        {"https://cdn.example/v1.2/download", "ttf"},
    };
    for (const auto &[url, extension] : extensions) {
        EmojiFontManifestEntry entry;
        entry.url = QString::fromLatin1(url);
        EXPECT_EQ(entry.extension(), QString::fromLatin1(extension)) << url;
    }

    EmojiFontChoice choice;
    EXPECT_TRUE(choice.isSystem());
    EXPECT_EQ(choice.fontFamilies(), QStringList{"Apple Color Emoji"});
    // The runtime family is trimmed before use. The platform's emoji family stays behind it, as a
    // fallback for emoji the chosen font lacks.
    choice.key = "noto";
    choice.runtimeFamily = " VeskEmoji_noto ";
    EXPECT_EQ(choice.fontFamilies(), (QStringList{"VeskEmoji_noto", "Apple Color Emoji"}));
}

TEST(EmojiFontEntries, UnusableEntriesAreSkipped)
{
    // The cases start from this one usable address and change one thing each, so a failed
    // expectation points at a single rule.
    const QJsonObject https{{"svginot", "https://cdn.example/a.ttf"}};
    struct Case {
        const char *what;
        QJsonObject json;
        bool usable;
    };
    // A field that may be left out still has to have the right type when present: text in place of
    // a number drops the whole entry, not just the field.
    QJsonObject coverageText = font("a", https);
    coverageText.insert("coverage_pct", "98");
    QJsonObject noKey = font("a", https);
    noKey.remove("key");
    QJsonObject badSha = font("a", https);
    badSha.insert("sha256", "1234");
    QJsonObject kindNumber = font("a", https);
    kindNumber.insert("kind", 3);
    // Key and extension together form a file name, which is why separators, dot-only keys and odd
    // characters are refused in both. The tmp extension is refused because it marks an unfinished
    // download. The last address shows that the check runs on the decoded text, where %0A has
    // become a newline.
    const Case cases[] = {
        {"only an https svginot address", font("a", https), true},
        {"only an http address", font("a", {{"sbix", "http://cdn.example/a.ttf"}}), false},
        {"no formats", font("a", {}), false},
        {"formats not an object", QJsonObject{{"key", "a"}, {"label", "A"}, {"formats", "x"}}, false},
        {"empty label", font("a", https, ""), false},
        {"no key", noKey, false},
        {"coverage as text", coverageText, false},
        {"kind as number", kindNumber, false},
        {"key leaving the folder", font("../../x", https), false},
        {"key with a slash", font("a/b", https), false},
        {"key of dots", font("..", https), false},
        {"address naming a partial file", font("a", {{"glyf", "https://cdn.example/a.tmp"}}), false},
        {"address with an odd extension", font("a", {{"glyf", "https://cdn.example/a.t%20f"}}), false},
        {"sha256 not a digest", badSha, false},
        {"extension ending in a newline", font("a", {{"glyf", "https://cdn.example/noto.ttf%0A"}}), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EmojiFontCatalog::tryParseEntry(c.json).has_value(), c.usable) << c.what;
    // The whole text must match, up to its last character.
    EXPECT_FALSE(EmojiFontManifestEntry::isSafeKey("noto.ttf\n"));
    // In Perl-style patterns a dollar sign also matches just before a final newline, so a check
    // anchored with it alone would let this text through.
    EXPECT_FALSE(EmojiFontManifestEntry::isSafeExtension("ttf\n"));
    EXPECT_TRUE(EmojiFontManifestEntry::isSafeKey("noto.ttf"));

    // The first usable format in order of preference wins.
    const auto entry = EmojiFontCatalog::tryParseEntry(
        font(" fluent.flat ",
             {{"svginot", "https://x/s.svg.ttf"}, {"glyf", "https://x/g.otf"}, {"sbix", "http://x/s.ttf"}}));
    // The sbix address is plain http and drops out, which leaves glyf and svginot, and glyf ranks
    // higher. The key is trimmed and the extension is taken from the chosen address, giving
    // fluent.flat.otf. The assertion has to stop the test on failure, since the next lines
    // dereference the optional.
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->key, "fluent.flat");
    EXPECT_EQ(entry->url, "https://x/g.otf");
    EXPECT_EQ(entry->fileName(), "fluent.flat.otf");
    EXPECT_EQ(entry->runtimeFamily(), "VeskEmoji_fluent_flat");
}

// googletest builds a new fixture object for each test, so the folder, the server and its recorded
// requests start empty. Catalogs are locals of the test body and are gone before the folder and
// server are torn down.
class EmojiFontCatalogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip during SetUp also keeps the test body from running. The broken font is answered
        // with status 200, so its transfer succeeds and only loading it as a font can fail. The
        // manifest gets no answer here; a test that needs one registers it.
        fontBytes = installedFontBytes();
        if (fontBytes.isEmpty())
            GTEST_SKIP() << "no installed font to serve";
        server.respond("/fonts/noto.ttf", {200, fontBytes, "font/ttf"});
        server.respond("/fonts/broken.ttf", {200, QByteArray(4096, 'x'), "font/ttf"});
    }

    // Each call gives a fresh catalog with no memory of earlier ones, while the folder on disk is
    // shared. The server's address is plain http, which is refused unless the loopback option is
    // set. The default limit is 134217728 bytes.
    std::unique_ptr<EmojiFontCatalog> catalog(qint64 maxFontBytes = 128LL * 1024 * 1024)
    {
        EmojiFontCatalog::Options options;
        options.directory = dir.path() + "/emoji_fonts";
        options.manifestUrl = server.baseUrl() + "/manifest.json";
        options.allowLoopbackHttp = true;
        options.maxFontBytes = maxFontBytes;
        return std::make_unique<EmojiFontCatalog>(options);
    }

    // The digest is put in only when given, so leaving it out exercises a download with no
    // checksum to compare.
    EmojiFontManifestEntry entry(const QString &key, const QString &path, const QString &digest = {})
    {
        QJsonObject json = font(key, {{"glyf", server.baseUrl() + path}});
        if (!digest.isEmpty())
            json.insert("sha256", digest);
        return EmojiFontManifestEntry::fromJson(json, true);
    }

    QString fontDir() const { return dir.path() + "/emoji_fonts"; }
    // Sorted by name so that tests can compare the whole list. QDir also returns an empty list for
    // a folder that does not exist, so an empty result does not show that the folder is there.
    QStringList filesOnDisk() const { return QDir(fontDir()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir;
    LoopbackHttpServer server;
    QByteArray fontBytes;
};

TEST_F(EmojiFontCatalogTest, ListsDownloadsCachesAndRegistersAFont)
{
    server.respond("/manifest.json",
                   {200,
                    manifest({font("noto", {{"glyf", server.baseUrl() + "/fonts/noto.ttf"}}),
                              font("", {{"glyf", server.baseUrl() + "/fonts/x.ttf"}}), QJsonValue(7),
                              font("plain", {{"glyf", "http://cdn.example/x.ttf"}})})});
    // Of the four items only noto is usable: one has an empty key, one is a bare number, and one
    // has an http address on another host. Permission for loopback http does not extend to that
    // host.
    auto fonts = catalog();
    const auto entries = awaitTask(fonts->loadManifest());
    ASSERT_EQ(entries.size(), 1) << "unusable entries are skipped";
    EXPECT_EQ(entries[0].key, "noto");
    EXPECT_TRUE(QFile::exists(fontDir() + "/manifest.json"));

    EmojiFontManifestEntry noto = entries[0];
    // The served manifest carries no digest. Adding the right one here sends the download through
    // a checksum comparison that succeeds.
    noto.sha256 = sha256(fontBytes);
    EXPECT_EQ(awaitTask(fonts->downloadAndLoad(noto)), "VeskEmoji_noto");
    EXPECT_EQ(filesOnDisk(), (QStringList{"manifest.json", "noto.ttf"})) << "no partial file left";
    EXPECT_TRUE(fonts->isRegistered("VeskEmoji_noto"));
    EXPECT_FALSE(fonts->engineFamilies("VeskEmoji_noto").isEmpty());

    // The count so far holds the manifest and font requests. It is compared again after the
    // restart below, so any later request by either catalog shows up.
    const qsizetype requests = server.requests().size();
    EXPECT_EQ(awaitTask(fonts->downloadAndLoad(noto)), "VeskEmoji_noto");
    EXPECT_EQ(server.requests().size(), requests) << "downloaded once per key";

    // A later start finds the file on disk without the network.
    auto restarted = catalog();
    // Only the key is passed, with no address, so the file must be found by name in the folder.
    // The two lookups after it have no file there and give nullopt without an error.
    EXPECT_EQ(awaitTask(restarted->loadCached("noto")), std::optional<QString>("VeskEmoji_noto"));
    EXPECT_TRUE(restarted->isRegistered("VeskEmoji_noto"));
    EXPECT_EQ(awaitTask(restarted->loadCached("system")), std::nullopt);
    EXPECT_EQ(awaitTask(restarted->loadCached("twemoji")), std::nullopt);
    EXPECT_EQ(server.requests().size(), requests);
}

TEST_F(EmojiFontCatalogTest, ReportsTheProgressOfADownload)
{
    auto fonts = catalog();
    // The handler reads the keys while the signal is being emitted, so each item is a snapshot.
    // One download must give noto when it starts and an empty text when it ends.
    QStringList seenDownloading;
    QObject::connect(fonts.get(), &EmojiFontCatalog::downloadingKeysChanged, fonts.get(),
                     [&] { seenDownloading.append(fonts->downloadingKeys().join(',')); });
    QSignalSpy progress(fonts.get(), &EmojiFontCatalog::downloadProgress);
    const EmojiFontChoice choice = awaitTask(fonts->install(entry("noto", "/fonts/noto.ttf", sha256(fontBytes))));
    EXPECT_EQ(choice.key, "noto");
    EXPECT_EQ(choice.label, "A font");
    EXPECT_EQ(choice.license, std::optional<QString>("OFL-1.1"));
    EXPECT_EQ(choice.runtimeFamily, std::optional<QString>("VeskEmoji_noto"));

    EXPECT_EQ(seenDownloading, (QStringList{"noto", ""}));
    EXPECT_FALSE(fonts->isDownloading("noto"));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().at(0).toString(), "noto");
    // The last signal must report the full size; the number of signals before it is left open
    // because it depends on how the data arrives.
    EXPECT_EQ(progress.last().at(1).toLongLong(), fontBytes.size());

    // A cached font is installed without a download.
    progress.clear();
    // Both records are emptied first, otherwise the signals of the first install would hide
    // whether the second one sent any.
    seenDownloading.clear();
    awaitTask(fonts->install(entry("noto", "/fonts/noto.ttf")));
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_TRUE(seenDownloading.isEmpty());
}

TEST_F(EmojiFontCatalogTest, ManifestFallsBackToTheLastGoodCopy)
{
    auto fonts = catalog();
    server.respond("/manifest.json", {500, "{}"});
    // This has to run while the folder is still empty: with no earlier copy to fall back to, the
    // HTTP failure reaches the caller. ADD_FAILURE does not throw by default, so the handler below
    // does not swallow it.
    try {
        awaitTask(fonts->loadManifest());
        ADD_FAILURE() << "no manifest anywhere must fail";
    } catch (const AppError &error) {
        EXPECT_EQ(error.message(), "HTTP 500");
    }

    const QByteArray good = manifest({font("noto", {{"glyf", "https://cdn.example/noto.ttf"}})});
    server.respond("/manifest.json", {200, good});
    EXPECT_EQ(awaitTask(fonts->loadManifest()).size(), 1);

    // Three ways to be unusable: an error status with valid JSON, a success status with text that
    // is not JSON, and valid JSON whose top level is an array instead of an object.
    for (const LoopbackHttpServer::Response &bad :
         {LoopbackHttpServer::Response{404, "{}"}, LoopbackHttpServer::Response{200, "<html>maintenance</html>"},
          LoopbackHttpServer::Response{200, "[1, 2]"}}) {
        server.respond("/manifest.json", bad);
        const auto entries = awaitTask(fonts->loadManifest());
        ASSERT_EQ(entries.size(), 1) << bad.body.toStdString();
        EXPECT_EQ(entries[0].key, "noto");
    }
    QFile copy(fontDir() + "/manifest.json");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), good) << "a broken answer never replaces the good copy";
}

TEST_F(EmojiFontCatalogTest, RefusesBadDownloadsAndLeavesNoFile)
{
    // formatError selects the exception expected: FormatError when the content is refused,
    // StateError when the server answers with an error status.
    struct Case {
        const char *what;
        QString path;
        QString digest;
        qint64 limit;
        bool formatError;
    };
    // Each case fails at a different point. The digest in the second has 64 digits, so it passes
    // the parser and is found wrong only against the downloaded bytes. The third allows 1024
    // bytes, far less than the served font.
    const Case cases[] = {
        {"not a font", "/fonts/broken.ttf", {}, 128LL << 20, true},
        {"checksum mismatch", "/fonts/noto.ttf", QString(64, u'0'), 128LL << 20, true},
        {"larger than allowed", "/fonts/noto.ttf", {}, 1024, true},
        {"missing on the server", "/fonts/gone.ttf", {}, 128LL << 20, false},
    };
    // The limit is fixed when a catalog is built, so each case needs its own. The folder is
    // shared, so a file left by one case would also fail the cases after it.
    for (const Case &c : cases) {
        auto fonts = catalog(c.limit);
        try {
            awaitTask(fonts->downloadAndLoad(entry("bad", c.path, c.digest)));
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const FormatError &) {
            EXPECT_TRUE(c.formatError) << c.what;
        } catch (const StateError &error) {
            EXPECT_FALSE(c.formatError) << c.what;
            EXPECT_EQ(error.message(), "HTTP 404") << c.what;
        }
        EXPECT_TRUE(filesOnDisk().isEmpty()) << c.what << ": " << filesOnDisk().join(",").toStdString();
        EXPECT_FALSE(fonts->isRegistered("VeskEmoji_bad")) << c.what;
        EXPECT_EQ(awaitTask(fonts->loadCached("bad")), std::nullopt) << c.what;
    }
}

TEST_F(EmojiFontCatalogTest, CachedLookupTakesOnlyTheKeysOwnFinishedFile)
{
    ASSERT_TRUE(QDir().mkpath(fontDir()));
    // Both files hold a real font, so only their names can rule them out. A search for anything
    // starting with noto and a dot would wrongly take either one for the key noto.
    for (const char *name : {"noto.ttf.tmp", "noto.flat.ttf"}) {
        QFile file(fontDir() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(fontBytes);
    }
    QFile corrupt(fontDir() + "/twemoji.ttf");
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write("not a font");
    // Closing writes out QFile's buffer, so the catalog reads the full text and not an empty file.
    corrupt.close();

    auto fonts = catalog();
    EXPECT_EQ(awaitTask(fonts->loadCached("noto")), std::nullopt) << "neither a partial file nor a longer key";
    // This path leads back to a font that does exist in the folder, so nullopt shows that the key
    // itself was refused.
    EXPECT_EQ(awaitTask(fonts->loadCached("../emoji_fonts/noto.flat")), std::nullopt);
    EXPECT_EQ(awaitTask(fonts->loadCached("noto.flat")), std::optional<QString>("VeskEmoji_noto_flat"));
    EXPECT_EQ(awaitTask(fonts->loadCached("twemoji")), std::nullopt);
    EXPECT_FALSE(QFile::exists(fontDir() + "/twemoji.ttf")) << "an unusable cached font is removed";
}

TEST_F(EmojiFontCatalogTest, KeysNeverBecomeAPathOutsideTheFolder)
{
    auto fonts = catalog();
    // The entry is built with a good key and changed afterwards, because the parser would already
    // refuse this one. That leaves downloadAndLoad to check the key itself.
    EmojiFontManifestEntry escaping = entry("noto", "/fonts/noto.ttf");
    escaping.key = "../../escaped";
    EXPECT_THROW(awaitTask(fonts->downloadAndLoad(escaping)), FormatError);
    EXPECT_FALSE(QFile::exists(dir.path() + "/escaped.ttf"));
    // Two steps up from emoji_fonts is the parent of the temporary folder:
    // /tmp/T/emoji_fonts/../../escaped.ttf cleans to /tmp/escaped.ttf. No request may have been
    // sent either, so the refusal comes before the download.
    EXPECT_FALSE(QFile::exists(QDir::cleanPath(fontDir() + "/../../escaped.ttf")));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(EmojiFontCatalogTest, ThemeControllerTakesTheFontOnlyOnceItIsRegistered)
{
    // The preferences outlive each controller below and carry the choice from one to the next, as
    // saved settings would.
    auto prefs = std::make_shared<MemoryPreferences>();
    auto fonts = catalog();
    {
        ThemeController theme(prefs);
        theme.setEmojiFontCatalog(fonts.get());
        // The failing font goes first, while nothing is stored, so a choice or preference written
        // before registration succeeded would be seen.
        EXPECT_THROW(awaitTask(theme.setEmojiFont(entry("broken", "/fonts/broken.ttf"))), FormatError);
        EXPECT_EQ(theme.emojiFontChoice(), "system");
        EXPECT_FALSE(prefs->containsKey("emojiFontChoice"));

        awaitTask(theme.setEmojiFont(entry("blobmoji", "/fonts/noto.ttf", sha256(fontBytes))));
        EXPECT_EQ(theme.emojiFontChoice(), "blobmoji");
        EXPECT_EQ(theme.emojiFontLabel(), "A font");
        EXPECT_EQ(theme.emojiFontLicense(), "OFL-1.1");
        EXPECT_EQ(theme.emojiFont().runtimeFamily, std::optional<QString>("VeskEmoji_blobmoji"));
        EXPECT_EQ(theme.effectiveFontFamilyChain().mid(0, 3),
                  (QStringList{".AppleSystemUIFont", "VeskEmoji_blobmoji", "Apple Color Emoji"}));
        // The bytes served are an ordinary text font, so the engine knows it by its own family
        // name. Drawing needs that name, while the chain above keeps the runtime one.
        const QStringList engine = fonts->engineFamilies("VeskEmoji_blobmoji");
        EXPECT_TRUE(theme.fontFamilies().contains(engine.first()))
            << "the engine's name stands in for the runtime family";
        EXPECT_FALSE(theme.fontFamilies().contains("VeskEmoji_blobmoji"));
    }
    EXPECT_EQ(prefs->getString("emojiFontChoice"), "blobmoji");
    EXPECT_EQ(prefs->getString("emojiFontLabel"), "A font");

    // At the next start the font is registered from disk.
    ThemeController restarted(prefs);
    auto fresh = catalog();
    restarted.setEmojiFontCatalog(fresh.get());
    // The stored choice brings back the key but no runtime family, because this new catalog has
    // not registered the font yet. Loading it fills the gap.
    EXPECT_EQ(restarted.emojiFont().runtimeFamily, std::nullopt);
    awaitTask(restarted.loadSelectedEmojiFontIfAvailable());
    EXPECT_EQ(restarted.emojiFont().runtimeFamily, std::optional<QString>("VeskEmoji_blobmoji"));

    // "noto" is a key of today's manifest and of an earlier release (whose "noto" is now
    // "noto-mono"): a choice saved here keeps its key across a restart.
    {
        ThemeController theme(prefs);
        theme.setEmojiFontCatalog(fresh.get());
        awaitTask(theme.setEmojiFont(entry("noto", "/fonts/noto.ttf", sha256(fontBytes))));
    }
    EXPECT_EQ(ThemeController(prefs).emojiFontChoice(), "noto");
    // This flag tells the two meanings of a stored noto apart. Without it the same text is read as
    // the earlier release's key and becomes noto-mono.
    prefs->remove("emojiFontChoiceIsManifestKey");
    EXPECT_EQ(ThemeController(prefs).emojiFontChoice(), "noto-mono");

    // A chosen font whose file is gone keeps its key and label.
    prefs->setString("emojiFontChoice", "twemoji");
    // Key and label are written straight into the preferences, and no twemoji file was ever
    // downloaded. Loading must end without an exception and leave only the runtime family unset.
    prefs->setString("emojiFontLabel", "Twemoji");
    ThemeController missing(prefs);
    missing.setEmojiFontCatalog(fresh.get());
    awaitTask(missing.loadSelectedEmojiFontIfAvailable());
    EXPECT_EQ(missing.emojiFontChoice(), "twemoji");
    EXPECT_EQ(missing.emojiFontLabel(), "Twemoji");
    EXPECT_EQ(missing.emojiFont().runtimeFamily, std::nullopt);
}

} // namespace
