// The font pages: the web-font catalogue and its cache folder over a loopback stand-in with a
// real font file, the text-font chain, the add-font, code-font and emoji-font pages, and the
// cache page.
#include "components/view_fixture.h"
#include "platform/channel_registry.h"
#include "settings/emoji_font_picker_view_model.h"
#include "settings/font_add_view_model.h"
#include "settings/font_chain_view_model.h"
#include "settings/monospace_font_picker_view_model.h"
#include "settings/web_font_cache.h"
#include "settings/web_font_cache_view_model.h"
#include "support/await_task.h"
#include "support/loopback_http_server.h"
#include "support/qml_warning_guard.h"
#include "theme/emoji_font_catalog.h"
#include "theme/web_font_catalog.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// A font file from the Debian package fonts-noto-core (scripts/setup.sh installs it).
QByteArray fixtureFont()
{
    // An absolute path, so the tests that use it need that package on the machine.
    QFile file(QStringLiteral("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"));
    // ASSERT_TRUE cannot be used in a function that returns a value. After a failure here the
    // caller receives an empty array, and checks that need a real font fail in turn.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "fonts-noto-core is not installed";
    return file.readAll();
}

QString sha256(const QByteArray &data)
{
    // Lower-case hex, the form in which digests appear both in the catalogue and in cached file
    // names.
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Has the length and alphabet of a SHA-256 digest but matches none of the contents used here. It
// suits names that must parse and files that must fail verification.
const QString kDigest = QString(64, u'a');

// Opening with WriteOnly truncates an existing file, and the destructor closes it, so the data is
// on disk when the call returns.
void writeFile(const QString &path, const QByteArray &data = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// A catalogue, a web-font folder and a theme over a loopback stand-in that serves the fixture
// font under every family it names.
class FontPages : public ViewTest {
protected:
    void SetUp() override
    {
        // Made first so that warnings from the base set-up are counted as well.
        guard = std::make_unique<QmlWarningGuard>();
        ViewTest::SetUp();
        font = fixtureFont();
        // Answers by path prefix and reads the fixture's fields when the request arrives, so a
        // test can change them midway. An empty result leaves the path to answers registered with
        // respond(), which is how the manifest of the last test gets through.
        server.setHandler(
            [this](const LoopbackHttpServer::Request &request) -> std::optional<LoopbackHttpServer::Response> {
                if (request.path == "/catalog.json")
                    return LoopbackHttpServer::Response{200, catalogJson()};
                // Success status and font content type with a body that is no font: only looking
                // at the content can reveal it.
                if (request.path.startsWith("/broken/"))
                    return LoopbackHttpServer::Response{200, "not a font", "font/ttf"};
                // The delay is taken at request time, so a test can let early downloads run at
                // full speed and slow later ones.
                if (request.path.startsWith("/fonts/"))
                    return LoopbackHttpServer::Response{200, font, "font/ttf", false, fontDelayMs};
                return std::nullopt;
            });
        WebFontCatalog::Options options;
        options.directory = dir.path() + "/web_fonts";
        options.catalogUrl = server.baseUrl() + "/catalog.json";
        options.allowLoopbackHttp = true;
        catalog = std::make_unique<WebFontCatalog>(options);
        // The view models are given no catalogue of their own in these tests, so they depend on
        // this shared one. It is a bare pointer, and TearDown must clear it before the object
        // goes.
        WebFontCatalog::setShared(catalog.get());
        // Plays the host's font channel: listFonts returns the installed list as it stands at that
        // moment, and other calls get their own arguments back.
        ChannelRegistry::shared().setHostHandler("vesk/fonts", [this](MethodCall call) -> QCoro::Task<QVariant> {
            if (call.method == "listFonts")
                co_return installed;
            co_return QVariant(call.arguments);
        });
    }
    void TearDown() override
    {
        // The order matters: the base teardown first, then the shared pointer, then the catalogue
        // it points to. Otherwise something still running could reach a destroyed catalogue.
        ViewTest::TearDown();
        WebFontCatalog::setShared(nullptr);
        catalog.reset();
        ChannelRegistry::shared().clear();
        EXPECT_TRUE(QmlWarningGuard::list().isEmpty()) << guard->text().toStdString();
        guard.reset();
    }

    // Builds the catalogue anew for each request. Ordinary families carry the true digest of the
    // fixture font, and the special names each spoil one thing, so that one check at a time is put
    // to work.
    QByteArray catalogJson() const
    {
        QJsonArray families;
        for (const QString &family : catalogFamilies) {
            // Blanks become hyphens in the address: "Roboto Mono" is served from
            // /fonts/Roboto-Mono.ttf.
            QJsonObject regular{{"url", server.baseUrl() + "/fonts/" + QString(family).replace(u' ', u'-') + ".ttf"}};
            if (family == u"Bad Digest")
                regular["sha256"] = kDigest;
            else if (family != u"No Digest")
                regular["sha256"] = sha256(font);
            // Replaces the whole object, digest included, so this family can only be refused for
            // its content.
            if (family == u"Broken")
                regular = QJsonObject{{"url", server.baseUrl() + "/broken/x.ttf"}};
            families.append(QJsonObject{{"family", family}, {"files", QJsonObject{{"regular", regular}}}});
        }
        // An http address that is not loopback; allowLoopbackHttp must not let it in.
        families.append(
            QJsonObject{{"family", "Plain Http"},
                        {"files", QJsonObject{{"regular", QJsonObject{{"url", "http://cdn.example/x.ttf"}}}}}});
        return QJsonDocument(QJsonObject{{"families", families}}).toJson(QJsonDocument::Compact);
    }
    QString webDir() const { return catalog->options().directory; }
    // Plain files only, sorted by name; sub-folders are not listed.
    QStringList webFiles() const { return QDir(webDir()).entryList(QDir::Files, QDir::Name); }
    // Counts downloads of font files and leaves out requests for the catalogue and under /broken/.
    // This shows whether a font came from the server or from the folder.
    int fontRequests() const
    {
        int n = 0;
        for (const auto &r : server.requests())
            n += r.path.startsWith("/fonts/");
        return n;
    }

    QTemporaryDir dir;
    QByteArray font;
    // Milliseconds before a font is answered. Tests raise it to keep a download in flight while
    // they tap again.
    int fontDelayMs = 0;
    QStringList catalogFamilies{"Bad Digest", "Broken", "Inter",       "JetBrains Mono", "No Digest",
                                "Noto Sans",  "Roboto", "Roboto Mono", "Source Code Pro"};
    // What the host reports as installed. The mix has families with a style word in the name,
    // monospaced ones and plain ones, so ranking and filtering both have something to decide.
    QVariantList installed{"DejaVu Sans", "Helvetica Neue Light", "Courier New Bold", "Andale Mono", "SF Mono",
                           "Helvetica"};
    LoopbackHttpServer server;
    std::unique_ptr<WebFontCatalog> catalog;
    std::unique_ptr<QmlWarningGuard> guard;
};

TEST(WebFontCache, FileNamesFamiliesAndSizes)
{
    using namespace WebFontCache;
    // An empty stem means the name is not taken for a cache file. The digest may be 64 or 16
    // digits but not 15 or absent, and the extension must be in lower case.
    const struct {
        QString name;
        QString stem;
    } names[] = {
        {"Inter_regular_" + kDigest + ".ttf", "Inter_regular"},
        {"Inter_regular_" + kDigest + ".TTF", ""},
        {"Inter_regular_" + QString(15, u'a') + ".ttf", ""},
        {"Inter.ttf", ""},
        {"Roboto Mono_700italic_" + kDigest.left(16) + ".ttf", "Roboto Mono_700italic"},
    };
    for (const auto &c : names)
        EXPECT_EQ(stemOf(c.name), c.stem) << c.name.toStdString();
    // The normal form is lower case without blanks and underscores, so differently written names
    // can be compared.
    EXPECT_EQ(normalize("Roboto Mono_700italic"), "robotomono700italic");
    EXPECT_EQ(displayName("Roboto Mono_700italic"), "Roboto Mono");
    // The variant is recognised in any case, and the underscores left over become blanks.
    EXPECT_EQ(displayName("Noto_Sans_REGULAR"), "Noto Sans");
    // Without its variant nothing would be left, so the name is kept whole.
    EXPECT_EQ(displayName("_regular"), "_regular");

    // Units go by 1024, with two decimals below 10 and one from there on: 1536 / 1024 gives 1.50
    // and 12900000 / 1048576 gives 12.3. There is no unit above GB, hence 2048.0 GB.
    const struct {
        qint64 bytes;
        const char *text;
    } sizes[] = {{0, "0 B"},
                 {1023, "1023 B"},
                 {1536, "1.50 KB"},
                 {10485760, "10.0 MB"},
                 {12900000, "12.3 MB"},
                 {1024LL * 1024 * 1024 * 2048, "2048.0 GB"}};
    for (const auto &c : sizes)
        EXPECT_EQ(formatBytes(c.bytes), c.text) << c.bytes;
}

TEST(WebFontCache, VariantsMergeAndUseIsFoundByContainment)
{
    QTemporaryDir dir;
    // The lengths feed the sums below: 5 + 3 = 8 bytes for the two Noto Sans files, plus one byte
    // for each of the four other families, makes 12.
    writeFile(dir.filePath("Noto Sans_regular_" + kDigest + ".ttf"), "12345");
    writeFile(dir.filePath("Noto Sans_700italic_" + kDigest + ".ttf"), "123");
    writeFile(dir.filePath("Noto Sans JP_regular_" + kDigest + ".ttf"), "1");
    writeFile(dir.filePath("Roboto Mono_regular_" + kDigest + ".ttf"), "1");
    writeFile(dir.filePath("Source Code Pro_italic_" + kDigest + ".ttf"), "1");
    writeFile(dir.filePath("Zilla_regular_" + kDigest + ".ttf"), "1");
    writeFile(dir.filePath("notes.txt"), "1");
    // Neither the text file above nor anything in this sub-folder may appear in the snapshot.
    QDir(dir.path()).mkdir("emoji_fonts");
    writeFile(dir.filePath("emoji_fonts/Emoji_regular_" + kDigest + ".ttf"), "1");
    // Sets a file's modification time. Qt needs the file open for that, and ReadWrite does not
    // truncate it, so the sizes used below survive.
    const auto touch = [&](const QString &name, const QDateTime &time) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    };
    touch("Noto Sans_regular_" + kDigest + ".ttf", QDateTime(QDate(2025, 3, 7), QTime(9, 5)));
    touch("Noto Sans_700italic_" + kDigest + ".ttf", QDateTime(QDate(2025, 3, 6), QTime(23, 0)));

    const WebFontCache::Snapshot snapshot = WebFontCache::load(dir.path(), {"Noto Sans"});
    QStringList names;
    for (const auto &e : snapshot.entries)
        names << e.name + (e.active ? "*" : "");
    // In use first; Noto Sans JP is in use because one normal form contains the other.
    EXPECT_EQ(names, (QStringList{"Noto Sans*", "Noto Sans JP*", "Roboto Mono", "Source Code Pro", "Zilla"}));
    EXPECT_EQ(snapshot.entries[0].files.size(), 2);
    EXPECT_EQ(snapshot.entries[0].bytes, 8);
    // The two variants have different times and the entry shows the later one, 7 March.
    EXPECT_EQ(snapshot.entries[0].modifiedLabel(), "2025-03-07 09:05");
    EXPECT_EQ(snapshot.totalBytes(), 12);
    EXPECT_EQ(snapshot.activeCount(), 2);
    EXPECT_EQ(snapshot.unusedCount(), 3);

    // Roboto Mono's file is Roboto Mono's, not Roboto's.
    EXPECT_EQ(WebFontCache::cachedFamilies(dir.path(), {"Roboto", "Roboto Mono", "Source Code Pro"}),
              (QSet<QString>{"Roboto Mono", "Source Code Pro"}));
    // A folder that does not exist gives an empty snapshot and no error.
    EXPECT_TRUE(WebFontCache::load(dir.filePath("missing"), {}).entries.isEmpty());
}

TEST_F(FontPages, CatalogueFontsDownloadOnceAndOnlyVerifiedFontsAreKept)
{
    EXPECT_EQ(awaitTask(catalog->families()),
              (QStringList{"Bad Digest", "Broken", "Inter", "JetBrains Mono", "No Digest", "Noto Sans", "Roboto",
                           "Roboto Mono", "Source Code Pro"}))
        << "a family at a plain http address is left out";

    const QStringList engine = awaitTask(catalog->load("Inter"));
    EXPECT_TRUE(engine.contains("Noto Sans")) << engine.join(',').toStdString();
    // A cached file is named family, variant and digest, and the catalogue itself is kept beside
    // it.
    EXPECT_EQ(webFiles(), (QStringList{"Inter_regular_" + sha256(font) + ".ttf", "catalog.json"}));
    // Takes the form stored in settings, where the prefix google: marks a web family.
    EXPECT_EQ(catalog->engineFamilies("google:Inter"), engine);
    // From the folder the next time, and in a new catalogue over the same folder.
    awaitTask(catalog->load("Inter"));
    WebFontCatalog again(catalog->options());
    EXPECT_TRUE(again.loadCached("Inter"));
    // One download served all three uses: the first load, the repeated one and the second
    // catalogue.
    EXPECT_EQ(fontRequests(), 1);
    // A family without a digest is kept under the digest of what came.
    awaitTask(catalog->load("No Digest"));
    EXPECT_TRUE(QFile::exists(webDir() + "/No Digest_regular_" + sha256(font) + ".ttf"));

    // A file that does not match its digest or is no font is neither kept nor used.
    for (const char *family : {"Bad Digest", "Broken", "Unknown"}) {
        // Three separate reasons to fail: a real font under the wrong digest, a body that is no
        // font and carries no digest, and a family the catalogue does not name.
        EXPECT_THROW(awaitTask(catalog->load(family)), std::exception) << family;
        EXPECT_FALSE(catalog->isLoaded(family)) << family;
    }
    // The catalogue, Inter and No Digest; the failed families left nothing behind.
    EXPECT_EQ(webFiles().size(), 3);

    // A file larger than the limit is refused.
    WebFontCatalog::Options small = catalog->options();
    // Far below the size of the fixture font. The separate folder below makes sure that no cached
    // file can stand in for the refused download.
    small.maxFontBytes = 1000;
    small.directory = dir.path() + "/small";
    WebFontCatalog limited(small);
    EXPECT_THROW(awaitTask(limited.load("Noto Sans")), std::exception);
    EXPECT_FALSE(QDir(small.directory).exists("Noto Sans_regular_" + sha256(font) + ".ttf"));
}

TEST_F(FontPages, CleanUnusedRemovesOnlyTheAppsOwnUnusedFiles)
{
    // Both files are real downloads whose names carry their true digest. Only the chain set below
    // makes Inter the one in use.
    awaitTask(catalog->load("Inter"));
    awaitTask(catalog->load("Roboto Mono"));
    // Files that only look like cache files: a wrong digest, in a sub-folder, a link.
    writeFile(webDir() + "/Lookalike_regular_" + kDigest + ".ttf", "user data");
    QDir(webDir()).mkdir("keep");
    writeFile(webDir() + "/keep/Old_regular_" + kDigest + ".ttf");
    writeFile(dir.filePath("outside.ttf"), "outside");
    // The name has the right form, but the entry is a link to a file outside the folder; neither
    // the link nor its target may go.
    QFile::link(dir.filePath("outside.ttf"), webDir() + "/Link_regular_" + kDigest + ".ttf");

    theme->setFontFallbackChain({"google:Inter"});
    WebFontCacheViewModel model;
    model.setTheme(theme.get());
    // Shortens the time a result stays on show. It still has to outlast the polling interval of
    // qWaitFor, or the Cleaned state could pass unseen.
    model.setResultMs(30);
    model.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.loading(); }));
    QStringList names;
    for (const QVariant &e : model.entries())
        names << e.toMap()["name"].toString() + (e.toMap()["active"].toBool() ? "*" : "");
    EXPECT_EQ(names, (QStringList{"Inter*", "Lookalike", "Roboto Mono"}));
    // The count goes by name and use, so Lookalike is in it together with Roboto Mono, although
    // cleaning then leaves Lookalike in place because its content does not match its digest.
    EXPECT_EQ(model.cleanableText(), "2 files");

    model.cleanUnused();
    // The operation must be set before cleanUnused returns, since this is what turns the refresh
    // below away.
    EXPECT_NE(model.operation(), WebFontCacheViewModel::Operation::None);
    // Both actions wait while one runs or shows its result.
    model.refresh();
    EXPECT_NE(model.operation(), WebFontCacheViewModel::Operation::Refreshing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.operation() == WebFontCacheViewModel::Operation::Cleaned; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.operation() == WebFontCacheViewModel::Operation::None; }));
    EXPECT_TRUE(QFile::exists(webDir() + "/Inter_regular_" + sha256(font) + ".ttf"));
    EXPECT_FALSE(QFile::exists(webDir() + "/Roboto Mono_regular_" + sha256(font) + ".ttf"));
    EXPECT_TRUE(QFile::exists(webDir() + "/Lookalike_regular_" + kDigest + ".ttf")) << "not written by the app";
    EXPECT_TRUE(QFile::exists(webDir() + "/keep/Old_regular_" + kDigest + ".ttf"));
    EXPECT_TRUE(QFile::exists(dir.filePath("outside.ttf")));
    EXPECT_TRUE(QFileInfo(webDir() + "/Link_regular_" + kDigest + ".ttf").isSymLink());

    // An entry in use is never removed one by one.
    model.deleteEntry(0);
    // Gives the event loop a turn, so that a deletion queued by the call would have its chance to
    // run before the check.
    QTest::qWait(0);
    EXPECT_TRUE(QFile::exists(webDir() + "/Inter_regular_" + sha256(font) + ".ttf"));
}

TEST_F(FontPages, TheChainIsBuiltReorderedAndCleared)
{
    FontChainViewModel model;
    model.setTheme(theme.get());
    EXPECT_EQ(model.chainLabel(), "Not set");
    model.add("Georgia");
    EXPECT_EQ(model.chainLabel(), "Georgia");
    model.add("google:Inter");
    model.add("DejaVu Sans");
    // Already in the chain, so it is neither added twice nor moved to the end.
    model.add("Georgia");
    EXPECT_EQ(theme->fontFallbackChain(), (QStringList{"Georgia", "google:Inter", "DejaVu Sans"}));
    EXPECT_EQ(prefs->getStringList("fontFallbackChain"), theme->fontFallbackChain());
    // Dropping the first at the end.
    model.move(0, 2);
    EXPECT_EQ(theme->fontFallbackChain(), (QStringList{"google:Inter", "DejaVu Sans", "Georgia"}));
    model.add("A");
    model.add("B");
    // The label names the first two entries and counts the rest: 5 - 2 = 3.
    EXPECT_EQ(model.chainLabel(), "google:Inter / DejaVu Sans / +3");

    // The web entry is titled by its family and drawn in it once loaded.
    const QVariantMap inter = model.rows().at(0).toMap();
    EXPECT_EQ(inter["title"], "Inter");
    EXPECT_EQ(inter["key"], "font-chain-google:Inter-0");
    // The test itself never asks for this download; having the web family in the chain is enough
    // to start it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return catalog->isLoaded("Inter"); }));
    EXPECT_EQ(model.rows().at(0).toMap()["families"].toStringList().value(0), "Noto Sans");
    EXPECT_EQ(model.rows().at(1).toMap()["families"].toStringList().value(0), "DejaVu Sans");

    // An index beyond the end is ignored, so all five entries remain.
    model.remove(9);
    EXPECT_EQ(model.count(), 5);
    model.clear();
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(prefs->getStringList("fontFallbackChain"), QStringList());
}

TEST(FontAddRanks, PopularInstalledFamiliesComeFirst)
{
    // A lower rank comes first. A family with extra style words takes the rank of the popular name
    // it contains, and case does not matter, as the lower-case helvetica shows.
    const struct {
        const char *family;
        int rank;
    } cases[] = {{"Helvetica Neue Light", 2}, {"Avenir Next Condensed", 4}, {"Times", 21}, {"helvetica", 3}};
    for (const auto &c : cases)
        EXPECT_EQ(FontAddViewModel::popularPriority(c.family), c.rank) << c.family;
    QStringList order;
    // The first list holds installed families and the second those of the catalogue. Georgia
    // overtakes Zed by its rank, yet Zed, with no popular name, still stands before the whole
    // catalogue.
    for (const auto &c : FontAddViewModel::sorted({"Zed", "Georgia"}, {"Abel", "Inter"}, {}))
        order << c.family;
    EXPECT_EQ(order, (QStringList{"Georgia", "Zed", "Abel", "Inter"}));
}

TEST_F(FontPages, AddingPicksInstalledAtOnceAndWebFontsOnlyOnceLoaded)
{
    FontAddViewModel model;
    QSignalSpy picked(&model, &FontAddViewModel::picked);
    model.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.loading(); }));

    // The blanks around the query are dropped and case is ignored.
    model.setQuery("  inter ");
    QStringList shown;
    for (const QVariant &row : model.rows())
        shown << row.toMap()["label"].toString();
    EXPECT_EQ(shown, QStringList{"Inter"});

    model.setQuery("helvetica");
    // Two installed families match. Helvetica Neue Light has rank 2 and Helvetica rank 3, so row 0
    // is the former.
    model.choose(0);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.takeFirst().at(0).toString(), "Helvetica Neue Light");
    EXPECT_EQ(fontRequests(), 0);

    // A catalogue family: picked after its file loaded; another tap meanwhile does nothing.
    fontDelayMs = 200;
    model.setQuery("roboto");
    ASSERT_EQ(model.rows().size(), 2);
    // Row 1 is Roboto Mono and row 0 is Roboto; the second call must not replace or join the
    // first.
    model.choose(1);
    model.choose(0);
    EXPECT_TRUE(model.rows().at(1).toMap()["downloading"].toBool());
    EXPECT_EQ(picked.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picked.count() == 1; }));
    EXPECT_EQ(picked.first().at(0).toString(), "google:Roboto Mono");
    // The ignored tap did not reach the server either.
    EXPECT_EQ(fontRequests(), 1);

    // A failed download stays on the page with its mark.
    picked.clear();
    model.setQuery("broken");
    model.choose(0);
    // The failure is shown in the row and no signal tells of it, so the test has to poll for the
    // mark.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rows().at(0).toMap()["failed"].toBool(); }));
    EXPECT_EQ(model.rows().at(0).toMap()["status"], "Download failed");
    EXPECT_EQ(picked.count(), 0);
}

TEST(MonospaceRanks, InstalledFamiliesAndTheCatalogueSet)
{
    // Rank 50 is shared by Andale Mono, which is offered, and Helvetica, which is not. The rank
    // alone therefore does not decide whether a family belongs in the list.
    const struct {
        const char *family;
        int rank;
        bool offered;
    } cases[]
        = {{"Courier New Bold", 12, true}, {"Andale Mono", 50, true}, {"SF Mono", 10, true}, {"Helvetica", 50, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(MonospaceFontPickerViewModel::systemMonospacePriority(c.family), c.rank) << c.family;
        EXPECT_EQ(MonospaceFontPickerViewModel::isSystemMonospaceFamily(c.family), c.offered) << c.family;
    }
    // The first three rows are built in and appear though Menlo and Courier New are not in the
    // installed list. The installed SF Mono then gets a second row at 10, catalogue families start
    // at 100, and Helvetica and Roboto are left out as not monospaced.
    QStringList order;
    for (const auto &c : MonospaceFontPickerViewModel::build({"SF Mono", "Helvetica"},
                                                             {"JetBrains Mono", "Roboto", "Roboto Mono", "VT323"}, {}))
        order << c.label + "@" + QString::number(c.priority);
    EXPECT_EQ(order,
              (QStringList{"SF Mono@0", "Menlo@1", "Courier New@2", "SF Mono@10", "Roboto Mono@100",
                           "JetBrains Mono@102", "VT323@160"}));
}

TEST_F(FontPages, CodeFontChoicesAreKeptAndAWebFontLoadsWithItsMark)
{
    MonospaceFontPickerViewModel model;
    model.setTheme(theme.get());
    model.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.loading(); }));
    // Returns the first row with this label, and with this status if one is given, or -1. The
    // status is needed because a built-in and an installed row can share a label.
    const auto rowOf = [&](const QString &label, const QString &status = {}) {
        const QVariantList rows = model.rows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].toMap()["label"] == label && (status.isEmpty() || rows[i].toMap()["status"] == status))
                return i;
        return -1;
    };
    // Collects the labels of all selected rows, so the comparisons below also fail when two rows
    // are marked at once.
    const auto checked = [&] {
        QStringList out;
        for (const QVariant &row : model.rows())
            if (row.toMap()["selected"].toBool())
                out << row.toMap()["label"].toString();
        return out;
    };
    // The stored Menlo default is the built-in row.
    EXPECT_EQ(checked(), QStringList{"Menlo"});

    theme->setMonospaceFontChoice(AppMonospaceFontChoice::GoogleJetBrainsMono);
    EXPECT_EQ(checked(), QStringList{"JetBrains Mono"});
    // The same font can be stored in two ways, as a fixed choice or as a custom web family, and
    // both must mark the same row. The family is set first, so that Custom has one to name as soon
    // as it takes effect.
    theme->setCustomMonospaceFontFamily("google:JetBrains Mono");
    theme->setMonospaceFontChoice(AppMonospaceFontChoice::Custom);
    EXPECT_EQ(checked(), QStringList{"JetBrains Mono"});

    // The installed SF Mono is stored as a custom family.
    model.choose(rowOf("SF Mono", "System") == 0 ? 3 : rowOf("SF Mono"));
    EXPECT_EQ(theme->customMonospaceFontFamily(), "SF Mono");
    EXPECT_EQ(prefs->getString("monospaceFontChoice"), "custom");

    // Two web fonts tapped in turn: only the second's progress and outcome show.
    fontDelayMs = 150;
    model.choose(rowOf("Roboto Mono"));
    model.choose(rowOf("Source Code Pro"));
    EXPECT_EQ(model.loadingFamily(), "Source Code Pro");
    // Unlike on the add-font page, the choice is stored at once and does not wait for the file.
    EXPECT_EQ(theme->customMonospaceFontFamily(), "google:Source Code Pro");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.loadingFamily().isEmpty(); }));
    EXPECT_TRUE(catalog->isLoaded("Source Code Pro"));
    EXPECT_EQ(theme->codeFontFamilies().value(0), "Noto Sans") << "code is drawn in the loaded font";
    EXPECT_EQ(model.failedFamily(), "");
    EXPECT_EQ(rowOf("Roboto"), -1) << "not a monospaced catalogue family";
}

TEST(EmojiFontRows, SubtitlesAndPreviews)
{
    EmojiFontManifestEntry entry;
    entry.license = "OFL";
    entry.emojiVersion = "15.1";
    // The parts are joined by a dot. As the next cases show, a missing part takes its separator
    // with it.
    EXPECT_EQ(EmojiFontPickerViewModel::subtitle(entry), "OFL · Emoji 15.1");
    entry.license.clear();
    EXPECT_EQ(EmojiFontPickerViewModel::subtitle(entry), "Emoji 15.1");
    entry.emojiVersion.clear();
    EXPECT_EQ(EmojiFontPickerViewModel::subtitle(entry), "");
    EXPECT_EQ(EmojiFontPickerViewModel::previewFor("twemoji"), "twemoji");
    // A key without a preview of its own falls back to the one for noto.
    EXPECT_EQ(EmojiFontPickerViewModel::previewFor("brand-new"), "noto");
}

TEST_F(FontPages, AnEmojiFontDownloadsOneAtATimeAndAFailureIsMarked)
{
    server.respond(
        "/manifest.json",
        {200,
         QJsonDocument(
             QJsonObject{
                 {"fonts",
                  QJsonArray{QJsonObject{{"key", "noto"},
                                         {"label", "Noto"},
                                         {"license", "OFL"},
                                         {"formats", QJsonObject{{"glyf", server.baseUrl() + "/fonts/noto.ttf"}}}},
                             QJsonObject{{"key", "broken"},
                                         {"label", "Broken"},
                                         {"formats", QJsonObject{{"glyf", server.baseUrl() + "/broken/b.ttf"}}}}}}})
             .toJson()});
    // The fixture's handler would answer both font paths itself and without the delay, so it is
    // removed to let the fixed answers below apply.
    server.setHandler({});
    server.respond("/fonts/noto.ttf", {200, font, "font/ttf", false, 150});
    server.respond("/broken/b.ttf", {200, "no font", "font/ttf"});
    EmojiFontCatalog::Options options;
    options.directory = dir.path() + "/emoji_fonts";
    options.manifestUrl = server.baseUrl() + "/manifest.json";
    options.allowLoopbackHttp = true;
    EmojiFontCatalog emoji(options);
    // The theme is handed the address of a local object, so it has to be given nullptr before that
    // object leaves scope.
    theme->setEmojiFontCatalog(&emoji);

    EmojiFontPickerViewModel model;
    model.setTheme(theme.get());
    model.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.loading(); }));
    // The system font comes first and the two manifest entries follow, so row 1 is noto and row 2
    // is broken.
    ASSERT_EQ(model.rows().size(), 3);
    EXPECT_TRUE(model.rows().at(0).toMap()["selected"].toBool());

    model.choose(1);
    // Tapped while noto is still loading; the checks below show that this tap is dropped and not
    // queued.
    model.choose(2);
    EXPECT_TRUE(model.rows().at(1).toMap()["downloading"].toBool());
    EXPECT_FALSE(model.rows().at(2).toMap()["downloading"].toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme->emojiFontChoice() == "noto"; }));
    EXPECT_EQ(prefs->getString("emojiFontChoice"), "noto");
    EXPECT_TRUE(model.rows().at(1).toMap()["selected"].toBool());

    model.choose(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rows().at(2).toMap()["failed"].toBool(); }));
    EXPECT_EQ(theme->emojiFontChoice(), "noto") << "a failed font leaves the current one";
    EXPECT_FALSE(model.rows().at(2).toMap()["downloading"].toBool());
    // The system row clears the mark.
    model.choose(0);
    EXPECT_EQ(theme->emojiFontChoice(), "system");
    EXPECT_FALSE(model.rows().at(2).toMap()["failed"].toBool());
    // Noto is chosen once more so that the next part starts from a downloaded font and the return
    // to the system row is a real change.
    model.choose(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme->emojiFontChoice() == "noto"; }));
    theme->setEmojiFontCatalog(nullptr);

    // No catalogue address: the system font alone, still choosable, and nothing to retry.
    EmojiFontCatalog::Options none = options;
    none.manifestUrl.clear();
    none.directory = dir.path() + "/none";
    EmojiFontCatalog empty(none);
    theme->setEmojiFontCatalog(&empty);
    EmojiFontPickerViewModel failing;
    failing.setTheme(theme.get());
    failing.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failing.failed(); }));
    EXPECT_TRUE(failing.catalogUnset());
    ASSERT_EQ(failing.rows().size(), 1);
    EXPECT_EQ(failing.rows().at(0).toMap()["key"], "system");
    // There is no row 1 in this list, so the call must do nothing; the next one picks the system
    // row.
    failing.choose(1);
    failing.choose(0);
    EXPECT_EQ(theme->emojiFontChoice(), "system");
    theme->setEmojiFontCatalog(nullptr);

    // A catalogue that does not answer: the system row and a retry that reads it again.
    server.respond("/down.json", {503, "unavailable", "text/plain"});
    EmojiFontCatalog::Options down = options;
    down.manifestUrl = server.baseUrl() + "/down.json";
    down.directory = dir.path() + "/down";
    EmojiFontCatalog flaky(down);
    theme->setEmojiFontCatalog(&flaky);
    EmojiFontPickerViewModel retrying;
    retrying.setTheme(theme.get());
    retrying.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return retrying.failed(); }));
    // An address is set but fails, which must be told apart from having none: only here does a
    // retry make sense.
    EXPECT_FALSE(retrying.catalogUnset());
    EXPECT_EQ(retrying.rows().size(), 1);
    // The same path now gives a valid manifest, so the retry can succeed with the same model and
    // catalogue.
    server.respond(
        "/down.json",
        {200,
         QJsonDocument(QJsonObject{{"fonts",
                                    QJsonArray{QJsonObject{
                                        {"key", "noto"},
                                        {"label", "Noto"},
                                        {"formats", QJsonObject{{"glyf", server.baseUrl() + "/fonts/noto.ttf"}}}}}}})
             .toJson()});
    retrying.retry();
    // The model has to report loading before retry() returns, or the wait below would end at once
    // on the old state.
    EXPECT_TRUE(retrying.loading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !retrying.loading(); }));
    EXPECT_FALSE(retrying.failed());
    EXPECT_EQ(retrying.rows().size(), 2);
    theme->setEmojiFontCatalog(nullptr);
}

// The font pages offscreen over the stand-in: the font rows push their pages, a family added
// from the add-font page joins the chain, and each page is drawn light and dark.
TEST_F(FontPages, FontPagesShowTheirListsAndAddToTheChain)
{
    theme->setFontFallbackChain({"google:Inter", "DejaVu Sans", "Georgia"});
    // Puts a family outside the chain into the folder, so the cache page at the end has an entry
    // that does not depend on the chain's own download.
    awaitTask(catalog->load("Roboto Mono"));
    QQuickItem *root = show(QStringLiteral("import Vesk.Settings\nItem {\n StackView { objectName: \"pages\";"
                                           " anchors.fill: parent; initialItem: FontSettingsView {} }\n}\n"),
                            {800, 600});
    ASSERT_TRUE(root);
    auto *pages = find<QQuickItem>("pages");
    // Settles before and after, because opening or closing a page moves the items to be clicked.
    const auto click = [&](QQuickItem *item) {
        ASSERT_TRUE(item);
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item));
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    };
    // Ends at 800x600 again, so that the clicks that follow meet the same layout as before the
    // pictures.
    const auto shots = [&](const QString &name) {
        quicktest::shotBoth(view.get(), "settings", name + "-800x600", *theme);
        view->resize(1920, 1080);
        quicktest::shotBoth(view.get(), "settings", name + "-1920x1080", *theme);
        view->resize(800, 600);
    };
    // Calls the page's own QML method close on whatever page is on top and waits until the one
    // below is at rest.
    const auto back = [&] {
        QMetaObject::invokeMethod(pages->property("currentItem").value<QQuickItem *>(), "close");
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    };
    EXPECT_EQ(quicktest::findIn(find("textFontRow"), "rowDetail")->property("text").toString(),
              "google:Inter / DejaVu Sans / +1");
    shots("font-settings");

    click(find("textFontRow"));
    // Waits for the font as well as for the page, so that the pictures do not depend on how
    // quickly the download ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("textFontView") && catalog->isLoaded("Inter"); }));
    shots("text-font");
    // The first row dragged by its handle below the third: the order 2, 3, 1.
    QQuickItem *handle = quicktest::findIn(find("chainRow_0"), "chainHandle");
    ASSERT_TRUE(handle);
    const QPoint from = centreOf(handle);
    QTest::mousePress(view.get(), Qt::LeftButton, {}, from);
    // Twelve moves of 10 pixels instead of one jump of 120, so that the handle passes the drag
    // threshold and the row is carried along step by step.
    for (int step = 1; step <= 12; ++step)
        QTest::mouseMove(view.get(), from + QPoint(0, step * 10));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, from + QPoint(0, 120));
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme->fontFallbackChain().first() == "DejaVu Sans"; }));
    EXPECT_EQ(theme->fontFallbackChain(), (QStringList{"DejaVu Sans", "Georgia", "google:Inter"}));
    click(find("addTextFontRow"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("fontRow_0") != nullptr; }));
    shots("font-add");
    // The first installed family, by rank: Helvetica Neue Light.
    click(find("fontRow_0"));
    // Picking an installed family adds it to the end of the chain, and the page then closes by
    // itself, which is awaited below before the next click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme->fontFallbackChain().size() == 4; }));
    EXPECT_EQ(theme->fontFallbackChain().last(), "Helvetica Neue Light");
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("fontAddView") == nullptr; }));
    click(find("clearTextFontsRow"));
    EXPECT_TRUE(theme->fontFallbackChain().isEmpty());
    EXPECT_TRUE(find("chainUnsetHint")->isVisible());
    EXPECT_FALSE(find("clearTextFontsRow")->isVisible());
    back();

    click(find("monospaceFontRow"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("monoRow_0") != nullptr; }));
    shots("monospace-font");
    back();
    // The fixture's handler is still installed here. It passes on this path, so this answer
    // applies, while the font addresses inside the manifest would be served by the handler.
    server.respond(
        "/manifest.json",
        {200,
         QJsonDocument(
             QJsonObject{
                 {"fonts",
                  QJsonArray{QJsonObject{{"key", "noto"},
                                         {"label", "Noto Color Emoji"},
                                         {"license", "OFL"},
                                         {"emoji_version", "15.1"},
                                         {"formats", QJsonObject{{"glyf", server.baseUrl() + "/fonts/n.ttf"}}}},
                             QJsonObject{{"key", "twemoji"},
                                         {"label", "Twemoji"},
                                         {"formats", QJsonObject{{"glyf", server.baseUrl() + "/fonts/t.ttf"}}}}}}})
             .toJson()});
    EmojiFontCatalog::Options options;
    options.directory = dir.path() + "/emoji_fonts";
    options.manifestUrl = server.baseUrl() + "/manifest.json";
    options.allowLoopbackHttp = true;
    EmojiFontCatalog emoji(options);
    // Set before the row is clicked, because the emoji page takes its catalogue from the theme.
    theme->setEmojiFontCatalog(&emoji);
    click(find("emojiFontRow"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("emojiRow_2") != nullptr; }));
    shots("emoji-font");
    back();
    // The page is closed by now. The view and the theme outlive this test body but the local
    // catalogue does not, so the pointer has to go here.
    theme->setEmojiFontCatalog(nullptr);
    click(find("fontCacheRow"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("cacheEntry_0") != nullptr; }));
    shots("font-cache");
}

} // namespace
