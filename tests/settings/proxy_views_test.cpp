/*
 * Drives the proxy list, the proxy edit form and the network rescue wizard against a scripted
 * TDLib, a loopback catalog server and in-memory stores. The fixture's JSON array acts as TDLib's
 * proxy list: a view model's request goes through the client to a scripted answer that reads or
 * changes the array, and the model then shows the result. Tests set the array, the ping times and
 * the server's answer first, then make the model and show its page, as loading may begin from
 * there. They wait on the model's state before checking rows, recorded requests and the proxy
 * saved in preferences. The promotion test needs none of this and uses a bare model.
 */
#include "components/view_fixture.h"
#include "l10n/app_strings.h"
#include "platform/platform_exception.h"
#include "settings/network_rescue_view_model.h"
#include "settings/proxy_auto_switch.h"
#include "settings/proxy_catalog.h"
#include "settings/proxy_edit_view_model.h"
#include "settings/proxy_rescue_service.h"
#include "settings/proxy_secret_store.h"
#include "settings/proxy_view_model.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/fake_td.h"
#include "support/loopback_http_server.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "tdlib/td_client.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Takes the place of the dialogs and toasts. confirm() has nothing to await, so it answers at once
// with the preset value, and a test reads what was asked from the lists instead of clicking a
// dialog.
class RecordingPrompts : public ScreenPrompts {
public:
    QCoro::Task<bool> confirm(QString titleKey, ConfirmDialogOptions options) override
    {
        questions << titleKey;
        // Holds the flag of the latest question only, while the titles pile up in their list.
        destructive = options.destructive;
        co_return answer;
    }
    void toast(QString keyOrText) override { toasts << keyOrText; }
    QStringList questions;
    QStringList toasts;
    bool destructive = false;
    bool answer = true;
};

// The saved proxy, as the app gives it to its clients.
QCoro::Task<TdProxySetting> savedProxy(std::shared_ptr<Preferences> prefs)
{
    // The preferences arrive by value, so the coroutine's own frame keeps them alive while the
    // load is suspended, even after the caller's lambda has returned.
    const ProxyConfig config = co_await ProxyConfig::load(std::move(prefs));
    co_return config.tdSetting();
}

QJsonObject mtproto(const QString &secret) { return {{"@type", "proxyTypeMtproto"}, {"secret", secret}}; }
QJsonObject socks() { return {{"@type", "proxyTypeSocks5"}, {"username", ""}, {"password", ""}}; }

// Builds one entry of TDLib's proxy list. The port is fixed at 443, which is why the tests expect
// titles and subtitles such as "socks.example:443" without naming a port themselves.
QJsonObject entry(int id, const QString &server, bool enabled, const QJsonObject &type)
{
    return {{"@type", "addedProxy"},
            {"id", id},
            {"last_used_date", 0},
            {"is_enabled", enabled},
            {"comment", ""},
            {"proxy", QJsonObject{{"@type", "proxy"}, {"server", server}, {"port", 443}, {"type", type}}}};
}

// A ping answer is in seconds while the model reports milliseconds: 0.12 here is read back as 120
// from the row.
QJsonObject seconds(double s) { return {{"@type", "seconds"}, {"seconds", s}}; }
// The message matters: the edit form's test looks for PROXY_FAILED inside the toast, to prove that
// TDLib's own reason reaches the user.
QJsonObject error() { return {{"@type", "error"}, {"code", 400}, {"message", "PROXY_FAILED"}}; }
QJsonObject ok() { return {{"@type", "ok"}}; }

// Amsterdam has the server, port and secret that entry(1, "ams.example", ..., mtproto("ee01"))
// gives, so tests can put the same proxy in both lists and check that it is shown once. Frankfurt
// is the one known to the catalog alone.
const QByteArray kCatalog = R"({"proxies":[
  {"server":"ams.example","port":443,"secret":"ee01","location":"Amsterdam"},
  {"server":"fra.example","port":443,"secret":"ee02","location":"Frankfurt"}]})";

// The proxy pages over the scripted TDLib, with a stateful proxy list and a loopback catalog.
class ProxyViewsTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // The cache is reached through a static call and so outlives a test; without the reset, a
        // catalog fetched by the test before could be shown instead of this one's.
        ProxyCatalog::resetCache();
        client = std::make_unique<TdClient>(
            scriptedClientOptions(prefs, dir.path(), [p = prefs] { return savedProxy(p); }));
        awaitTask(client->start());
        // The client id stays 0 until the client is up. The models are handed this client, so no
        // test body runs before it has an id.
        ASSERT_TRUE(waitUntil([&] { return client->activeClientId() != 0; }));
        server.respond("/proxies.json", {200, kCatalog});
        // The server's address is known only at run time, so the catalog source is set here. Tests
        // of the unconfigured case replace it with an empty list before they make a model.
        prefs->setStringList("vesk.proxy.catalog.sources", {server.baseUrl() + "/proxies.json"});
        scriptProxyList();
        // Holds a raw pointer to the client, which therefore has to exist before it and be freed
        // after it.
        autoSwitch = std::make_unique<ProxyAutoSwitch>(client.get(), prefs, secrets);
        ProxySecretStore::setShared(secrets);
    }
    // Takes things down in order of use: pings end, the base fixture finishes with the page, then
    // the testers go, the models they watch, the auto-switch and last the client that the models
    // and the switch point to. Freeing the client earlier would leave those pointers dangling.
    void TearDown() override
    {
        // Pings in flight finish before the client goes.
        for (ProxyViewModel *m : proxyModels)
            EXPECT_TRUE(waitUntil([m] { return !m->pingingAll(); }));
        // Deliveries already queued run now, while the models that receive them still exist.
        QCoreApplication::processEvents();
        ViewTest::TearDown();
        testers.clear();
        models.clear();
        autoSwitch.reset();
        client.reset();
        // The shared store is static too, so it must not carry this test's secrets into the next
        // one.
        ProxySecretStore::setShared(nullptr);
        ProxyCatalog::resetCache();
    }

    // Registers the scripted answers for the proxy requests. They capture the fixture and read its
    // list and ping times when a request arrives, not when they are registered, so a test may fill
    // or change both at a later point and the next request sees it.
    void scriptProxyList()
    {
        fake.respond("getProxies", [this](int, const QJsonObject &) {
            return std::optional<QJsonObject>(QJsonObject{{"@type", "addedProxies"}, {"proxies", list}});
        });
        fake.respond("pingProxy", [this](int, const QJsonObject &r) {
            const QString host = r["proxy"].toObject()["server"].toString();
            // A host without a set time fails its ping. With latency = {{"fra.example", 0.05}},
            // Frankfurt answers 0.05 seconds and Amsterdam an error.
            return std::optional<QJsonObject>(latency.contains(host) ? seconds(latency[host]) : error());
        });
        // Rewrites the flag of each entry, so at most the one with the requested id ends up
        // enabled, as one proxy is in use at a time. An unknown id leaves none enabled and is
        // still answered with ok.
        fake.respond("enableProxy", [this](int, const QJsonObject &r) {
            for (int i = 0; i < list.size(); ++i) {
                // toObject() returns a copy, so the changed entry has to be written back into the
                // array.
                QJsonObject e = list[i].toObject();
                e["is_enabled"] = e["id"].toInt() == r["proxy_id"].toInt();
                list[i] = e;
            }
            return std::optional<QJsonObject>(ok());
        });
        fake.respond("disableProxy", [this](int, const QJsonObject &) {
            for (int i = 0; i < list.size(); ++i) {
                QJsonObject e = list[i].toObject();
                e["is_enabled"] = false;
                list[i] = e;
            }
            return std::optional<QJsonObject>(ok());
        });
        // Refuses a port above 65535 and the host "refused.example", and appends the rest. The
        // port is checked but not kept, since entry() writes 443. An added proxy starts disabled;
        // it takes an enableProxy request to turn it on.
        fake.respond("addProxy", [this](int, const QJsonObject &r) {
            const QJsonObject p = r["proxy"].toObject();
            if (p["port"].toInt() > 65535 || p["server"].toString() == "refused.example")
                return std::optional<QJsonObject>(error());
            // Ids given out here start at 11, clear of the small ids 1 to 3 that tests put in the
            // list by hand.
            QJsonObject added = entry(++lastId, p["server"].toString(), false, p["type"].toObject());
            list.append(added);
            return std::optional<QJsonObject>(added);
        });
        fake.respond("removeProxy", [this](int, const QJsonObject &r) {
            for (int i = 0; i < list.size(); ++i) {
                // Removing an element moves the next one into its place; stepping the index back
                // makes the loop look at that one as well.
                if (list[i].toObject()["id"].toInt() == r["proxy_id"].toInt())
                    list.removeAt(i--);
            }
            return std::optional<QJsonObject>(ok());
        });
    }

    // Takes ownership of a model and returns a plain pointer for the test to use. The pointer is
    // read before the move, which empties the argument.
    template <typename T> T *keep(std::unique_ptr<T> model)
    {
        T *raw = model.get();
        // The fixture deletes the model, so the QML engine must never treat it as its own garbage;
        // two owners would mean a double delete.
        QQmlEngine::setObjectOwnership(raw, QQmlEngine::CppOwnership);
        models.push_back(std::move(model));
        return raw;
    }

    // Makes a list model with its collaborators set before a page shows it, and has it watched by
    // a model tester. In sign-in tests the page gets loginMode as well, through the extra text
    // given to page().
    ProxyViewModel *proxyModel(bool loginMode)
    {
        auto m = std::make_unique<ProxyViewModel>();
        m->setClient(client.get());
        m->setPreferences(prefs);
        m->setSecrets(secrets);
        m->setAutoSwitcher(autoSwitch.get());
        m->setPrompts(&prompts);
        m->setLoginMode(loginMode);
        // Checks the row model's signals and indexes on each change. In fatal mode an
        // inconsistency, such as a wrong range in a row insert, ends the run at the spot where it
        // happens.
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            m->rowModel(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        // A borrowed pointer, taken before the model moves into the owning list, so that TearDown
        // can wait for its pings.
        proxyModels << m.get();
        return keep(std::move(m));
    }

    // Makes a form model outside sign-in mode. Tests that need sign-in mode or another secret
    // store set them on the result before showing the page.
    ProxyEditViewModel *editModel()
    {
        auto m = std::make_unique<ProxyEditViewModel>();
        m->setClient(client.get());
        m->setPreferences(prefs);
        m->setSecrets(secrets);
        m->setPrompts(&prompts);
        return keep(std::move(m));
    }

    // A page on a StackView, with the object as its model.
    QQuickItem *page(const QString &element, QObject *model, const QString &extra = {})
    {
        // Set before the QML is created, since the page reads testModel while it is being built.
        // The page sits on a StackView so that a page it opens in turn has somewhere to go.
        view->engine()->rootContext()->setContextProperty(QStringLiteral("testModel"), model);
        return show(
            QStringLiteral("import Vesk.Settings\nItem {\n StackView { objectName: \"stack\"; anchors.fill: parent;"
                           " initialItem: %1 { model: testModel; %2 } }\n ToastHost {}\n}\n")
                .arg(element, extra),
            {440, 780});
    }

    // Writes a PNG for a person to look at, into VESK_TEST_OUTPUT or else the temporary directory.
    // The test fails when the picture can't be saved; its content is compared with nothing.
    void snap(const QString &name)
    {
        // Waits for the window to settle first, so the picture doesn't catch a half-finished
        // animation.
        EXPECT_TRUE(quicktest::waitUntilSettled(view.get()));
        const QImage image = view->grabWindow();
        const QString out = qEnvironmentVariable("VESK_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/settings");
        QDir().mkpath(out);
        EXPECT_TRUE(image.save(out + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
    }

    // The assertion keeps a null item from reaching centreOf(). It returns from this helper alone,
    // so the calling test goes on with its failure recorded.
    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item));
    }

    // Counts the requests recorded so far. Tests that come after earlier traffic take the number
    // first and compare the difference.
    int count(const QString &type) const { return int(fake.requestsOf(type).size()); }

    FakeTdControl &fake = fakeTd();
    QTemporaryDir dir;
    LoopbackHttpServer server;
    std::unique_ptr<TdClient> client;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::unique_ptr<ProxyAutoSwitch> autoSwitch;
    RecordingPrompts prompts;
    std::vector<std::unique_ptr<QObject>> models;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    // Pointers borrowed from the owning list above, valid until TearDown clears that list.
    QList<ProxyViewModel *> proxyModels;
    QJsonArray list;
    QHash<QString, double> latency;
    int lastId = 10;
};

// The model's rows as maps of their role names.
QVariantList rows(const ProxyViewModel *m)
{
    // Reads the model through its public interface, the way a QML view does. The result is a
    // snapshot, so callers that wait for a change call it again on each try.
    const QAbstractItemModel *model = m->rowModel();
    const QHash<int, QByteArray> roles = model->roleNames();
    QVariantList out;
    for (int row = 0; row < model->rowCount(); ++row) {
        QVariantMap map;
        for (auto it = roles.cbegin(); it != roles.cend(); ++it)
            map.insert(QString::fromLatin1(it.value()), model->index(row, 0).data(it.key()));
        out << map;
    }
    return out;
}

// Shortens rows to their titles and marks those that come from the catalog and not from TDLib with
// a star, so one comparison covers order, text and origin: "Frankfurt*" is a catalog row.
QStringList titles(const QVariantList &rows)
{
    QStringList out;
    for (const QVariant &r : rows)
        out << r.toMap().value("title").toString() + (r.toMap().value("remote").toBool() ? "*" : "");
    return out;
}

} // namespace

// Two TDLib proxies and two catalog proxies give three rows, because Amsterdam is in both lists
// and borrows its title from the catalog's location. socks.example has no ping time and must show
// as failed without holding up the others.
TEST_F(ProxyViewsTest, ListsTdlibProxiesWithCatalogLocationsAndPingsEveryRow)
{
    list = QJsonArray{entry(1, "ams.example", true, mtproto("ee01")), entry(2, "socks.example", false, socks())};
    latency = {{"ams.example", 0.12}, {"fra.example", 0.3}};
    ProxyViewModel *m = proxyModel(true);
    ASSERT_TRUE(page("ProxyView", m, "guideFromLogin: true; loginMode: true"));
    // pingingAll() is also false before the pings have begun, so the wait asks for the last row's
    // finished ping too.
    ASSERT_TRUE(waitUntil([&] {
        return !m->loading() && !m->catalogLoading() && !m->pingingAll() && rows(m).size() == 3
            && rows(m)[2].toMap()["pingState"] == "ok";
    }));
    // The catalog's Amsterdam proxy is TDLib's first row; only Frankfurt is a catalog row.
    EXPECT_EQ(titles(rows(m)), (QStringList{"Amsterdam", "socks.example:443", "Frankfurt*"}));
    const QVariantMap first = rows(m)[0].toMap();
    EXPECT_EQ(first["subtitle"].toString(), "ams.example:443 · Amsterdam · MTProto");
    EXPECT_TRUE(first["selected"].toBool());
    EXPECT_EQ(first["pingMs"].toInt(), 120);
    EXPECT_EQ(rows(m)[1].toMap()["pingState"], "failed");
    // With the address already used as the title, the subtitle is left with the protocol. The rows
    // with a location show their address in the subtitle instead.
    EXPECT_EQ(rows(m)[1].toMap()["subtitle"], "SOCKS5");
    EXPECT_EQ(rows(m)[2].toMap()["subtitle"], "fra.example:443 · MTProto");
    EXPECT_FALSE(m->noProxySelected());
    EXPECT_TRUE(find("guideCard")->isVisible());
    EXPECT_FALSE(find("noProxyDot")->property("selected").toBool());
    snap("proxy-login-guide-light");
    theme->setMode(AppearanceMode::Dark);
    snap("proxy-login-guide-dark");
    theme->setMode(AppearanceMode::Light);

    // The enabled row does nothing; another row is enabled and saved.
    const int enables = count("enableProxy");
    // The enabled row is known at once: nothing is sent.
    m->pickRow(0);
    // Lets queued work run, so that a request the pick had put off would show up in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(count("enableProxy"), enables);
    m->pickRow(1);
    ASSERT_TRUE(waitUntil([&] { return rows(m)[1].toMap()["selected"].toBool(); }));
    EXPECT_EQ(awaitTask(ProxyConfig::load(prefs, secrets)).server, "socks.example");

    // Deleting the enabled proxy asks first and turns the saved proxy off.
    m->removeRow(1);
    ASSERT_TRUE(waitUntil([&] { return rows(m).size() == 2; }));
    EXPECT_EQ(prompts.questions, QStringList{"proxyDeleteProxy"});
    EXPECT_TRUE(prompts.destructive);
    EXPECT_TRUE(m->noProxySelected());
    // Deleting the proxy in use leaves its record in the preferences but switched off: configured
    // stays true while enabled turns false.
    const ProxyConfig saved = awaitTask(ProxyConfig::load(prefs, secrets));
    EXPECT_TRUE(saved.configured);
    EXPECT_FALSE(saved.enabled);
}

// With nothing in TDLib's list the page still offers the catalog. Picking an offer has to add it
// to TDLib, enable it and save it.
TEST_F(ProxyViewsTest, CatalogOnlyAndPickingACatalogProxy)
{
    latency = {{"fra.example", 0.05}};
    ProxyViewModel *m = proxyModel(false);
    ASSERT_TRUE(page("ProxyView", m));
    ASSERT_TRUE(
        waitUntil([&] { return !m->loading() && !m->catalogLoading() && !m->pingingAll() && rows(m).size() == 2; }));
    EXPECT_EQ(titles(rows(m)), (QStringList{"Amsterdam*", "Frankfurt*"}));
    EXPECT_TRUE(m->noProxySelected());
    EXPECT_TRUE(find("noProxyDot")->property("selected").toBool());
    EXPECT_FALSE(find("guideCard")->isVisible());
    // The catalog pings add a proxy for the ping and remove it again.
    EXPECT_TRUE(list.isEmpty());
    snap("proxy-catalog-only");

    // Row 1 is Frankfurt. Once added it belongs to TDLib's rows, which stand before the catalog's,
    // so it moves to the top and loses its star while Amsterdam remains an offer.
    m->pickRow(1);
    ASSERT_TRUE(waitUntil([&] { return rows(m).size() == 2 && !rows(m)[0].toMap()["remote"].toBool(); }));
    EXPECT_EQ(titles(rows(m)), (QStringList{"Frankfurt", "Amsterdam*"}));
    EXPECT_TRUE(rows(m)[0].toMap()["selected"].toBool());
    const ProxyConfig saved = awaitTask(ProxyConfig::load(prefs, secrets));
    EXPECT_TRUE(saved.isUsable());
    EXPECT_EQ(saved.server, "fra.example");
    // The secret goes to the secret store, and the preferences must not hold a copy under the same
    // key.
    EXPECT_EQ(secrets->values().value("vesk.proxy.secret"), "ee02");
    EXPECT_FALSE(prefs->containsKey("vesk.proxy.secret"));

    // No proxy: TDLib's proxy and the saved one are turned off.
    m->disableProxy();
    ASSERT_TRUE(waitUntil([&] { return m->noProxySelected(); }));
    EXPECT_FALSE(awaitTask(ProxyConfig::load(prefs, secrets)).enabled);
}

TEST_F(ProxyViewsTest, SignInPickOfACatalogProxyThatTdlibRefusesSaysSo)
{
    ProxyViewModel *m = proxyModel(true);
    ASSERT_TRUE(page("ProxyView", m, "loginMode: true"));
    ASSERT_TRUE(
        waitUntil([&] { return !m->loading() && !m->catalogLoading() && !m->pingingAll() && rows(m).size() == 2; }));
    // Replaced only after the pings are done, since pinging a catalog proxy adds it to TDLib for a
    // moment. The count below is taken after them for the same reason.
    fake.respond("addProxy", [](int, const QJsonObject &) { return std::optional<QJsonObject>(error()); });

    // Applied directly, then through the saved record: the second refusal ends in a toast.
    const int added = count("addProxy");
    m->pickRow(1);
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty(); }));
    EXPECT_EQ(prompts.toasts, QStringList{"proxyAddFailed"});
    // At least two tries must have been made, yet the list of toasts above holds a single one: the
    // first refusal stays silent.
    EXPECT_GE(count("addProxy") - added, 2);
    EXPECT_TRUE(m->noProxySelected());
}

TEST_F(ProxyViewsTest, FailedCatalogShowsItsRowAndRetries)
{
    // Answers 503 from the start, so the model's first fetch fails.
    server.respond("/proxies.json", {503, "down"});
    ProxyViewModel *m = proxyModel(false);
    ASSERT_TRUE(page("ProxyView", m));
    ASSERT_TRUE(waitUntil([&] { return !m->loading() && !m->catalogLoading(); }));
    EXPECT_TRUE(m->catalogFailed());
    EXPECT_TRUE(find("catalogFailedRow")->isVisible());
    // The text for an empty list would wrongly say that there is nothing to show, when the catalog
    // merely couldn't be read.
    EXPECT_FALSE(find("emptyListText")->isVisible());
    snap("proxy-catalog-failed");

    server.respond("/proxies.json", {200, kCatalog});
    // The failure row is its own retry button. The server has been switched to a good answer
    // before the click, so this one fetch brings both rows.
    click(find("catalogFailedRow"));
    ASSERT_TRUE(waitUntil([&] { return !m->catalogFailed() && rows(m).size() == 2; }));
}

TEST_F(ProxyViewsTest, WithoutCatalogAddressesNoFailureIsShown)
{
    // Having no address to ask differs from a failed request: loading ends, no failure row appears
    // and adding a proxy by hand remains possible.
    prefs->setStringList("vesk.proxy.catalog.sources", {});
    ProxyViewModel *m = proxyModel(false);
    ASSERT_TRUE(page("ProxyView", m));
    ASSERT_TRUE(waitUntil([&] { return !m->loading() && !m->catalogLoading(); }));
    EXPECT_FALSE(m->catalogFailed());
    EXPECT_FALSE(find("catalogFailedRow")->isVisible());
    EXPECT_TRUE(find("addProxyRow")->isVisible());
}

TEST_F(ProxyViewsTest, EditFormValidatesSavesAndReportsRefusals)
{
    ProxyEditViewModel *m = editModel();
    ASSERT_TRUE(page("ProxyEditView", m));
    m->setType("mtproto");
    m->setServer(" mt.example ");
    // Characters that are not digits are dropped as the text is set, which leaves "443".
    m->setPortText("44x3");
    EXPECT_EQ(m->portText(), "443");
    // The form lacks the secret that an MTProto proxy needs. The same server and port become valid
    // below once the type is SOCKS5, where a login is optional.
    EXPECT_FALSE(m->valid());
    snap("proxy-edit-add-mtproto");
    m->setType("socks5");
    EXPECT_TRUE(m->valid());
    m->setPortText("0");
    EXPECT_FALSE(m->valid());

    // A port above 65535 is refused inline.
    m->setPortText("99999");
    EXPECT_FALSE(m->valid());
    EXPECT_EQ(m->portError(), AppStrings::t("proxyPortInvalid"));
    m->setPortText("1080");
    EXPECT_EQ(m->portError(), "");

    // TDLib refuses the proxy: the toast says why, and the form stays with nothing saved.
    m->setServer("refused.example");
    ASSERT_TRUE(m->valid());
    // Made before the click, so a signal sent during the save isn't missed.
    QSignalSpy closed(m, &ProxyEditViewModel::closeRequested);
    click(find("saveButton"));
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty(); }));
    ASSERT_EQ(prompts.toasts.size(), 1);
    EXPECT_TRUE(prompts.toasts[0].startsWith(AppStrings::t("proxyAddFailed") + ": "))
        << prompts.toasts[0].toStdString();
    EXPECT_TRUE(prompts.toasts[0].contains("PROXY_FAILED"));
    EXPECT_EQ(closed.count(), 0);
    EXPECT_FALSE(m->saving());
    // The refusal came from TDLib, and the saved record must not name a proxy that TDLib never
    // took.
    EXPECT_FALSE(prefs->containsKey("vesk.proxy.server"));

    m->setServer(" mt.example ");
    m->setPortText("1080");
    m->setUsername("u");
    m->setPassword("p");
    click(find("saveButton"));
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    // The signal's argument is true after a successful save.
    EXPECT_EQ(closed.at(0).at(0).toBool(), true);
    // One entry only, as the refused attempt added nothing. It can be enabled only by a request
    // that followed the add, because added proxies start disabled.
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(list[0].toObject()["is_enabled"].toBool());
    const ProxyConfig saved = awaitTask(ProxyConfig::load(prefs, secrets));
    // The blanks typed around the name are gone by the time it is saved.
    EXPECT_EQ(saved.server, "mt.example");
    EXPECT_EQ(saved.password, "p");
}

// Only a host name or an address passes as the server; a proxy link typed or pasted there
// is offered to fill the form instead.
TEST_F(ProxyViewsTest, EditFormChecksTheServerAndFillsItselfFromAPastedLink)
{
    struct Case {
        const char *server;
        bool host;
    };
    // An underscore, a closing dot, non-ASCII letters and IPv6 with or without brackets pass. A
    // blank, a slash, a leading hyphen, an empty label between two dots, a whole link and an empty
    // text are refused.
    const Case cases[] = {
        {"127.0.0.1", true},
        {"proxy.example.org", true},
        {"my_proxy-1.local.", true},
        {"::1", true},
        {"[2001:db8::1]", true},
        {"bücher.example", true},
        {"exa mple.org", false},
        {"host/path", false},
        {"-bad.example", false},
        {"a..b", false},
        {"tg://socks?server=h&port=1", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProxyEditViewModel::isHostName(c.server), c.host) << c.server;

    ProxyEditViewModel *m = editModel();
    ASSERT_TRUE(page("ProxyEditView", m));
    // With a good port set, the server field alone decides whether the form is valid in the steps
    // below.
    m->setPortText("1080");
    // An unusable link: an error, no offer, no save.
    m->setServer("tg://socks?server=&port=notaport");
    EXPECT_FALSE(m->valid());
    EXPECT_FALSE(m->serverLinkUsable());
    EXPECT_EQ(m->serverError(), AppStrings::t("proxyLinkInvalid"));
    // Applying an unusable link must leave the typed text as it is.
    m->applyServerLink();
    EXPECT_EQ(m->server(), "tg://socks?server=&port=notaport");
    m->setServer("bad host");
    EXPECT_EQ(m->serverError(), AppStrings::t("proxyServerInvalid"));
    EXPECT_FALSE(m->valid());

    // A good link fills the whole form.
    m->setServer(" tg://socks?server=10.0.0.2&port=1081&user=al&pass=pw ");
    // Even a good link is not a host name, so the form stays invalid and shows a hint in the
    // error's place until the link is applied.
    EXPECT_TRUE(m->serverLinkUsable());
    EXPECT_EQ(m->serverError(), AppStrings::t("proxyServerIsLink"));
    EXPECT_FALSE(m->valid());
    QQuickItem *useLink = find("useLinkButton");
    ASSERT_TRUE(useLink);
    EXPECT_TRUE(useLink->isVisible());
    snap("proxy-edit-pasted-link");
    click(useLink);
    EXPECT_EQ(m->server(), "10.0.0.2");
    // The link's port replaces the 1080 typed earlier.
    EXPECT_EQ(m->portText(), "1081");
    EXPECT_EQ(m->username(), "al");
    EXPECT_EQ(m->password(), "pw");
    EXPECT_EQ(m->serverError(), "");
    EXPECT_TRUE(m->valid());
}

// In sign-in mode an add is saved through the saved record; a store that refuses the
// secret leaves nothing saved and the form open with its toast.
TEST_F(ProxyViewsTest, SignInAddThatCannotKeepItsSecretSavesNothing)
{
    class Refusing : public MemorySecretStore {
        QCoro::Task<> write(QString, QString) override
        {
            throw PlatformException(QStringLiteral("secure_store_denied"), QStringLiteral("The keyring is locked"));
            // Never reached, but it makes the function a coroutine: the exception is then kept in
            // the task and thrown where the caller awaits it, as with a store that fails while
            // writing.
            co_return;
        }
    };
    ProxyEditViewModel *m = editModel();
    // Replaces the working store that editModel() has set.
    m->setSecrets(std::make_shared<Refusing>());
    m->setLoginMode(true);
    ASSERT_TRUE(page("ProxyEditView", m, "loginMode: true"));
    m->setServer("127.0.0.1");
    m->setPortText("1080");
    // The password is what has to go to the secret store; it brings the failing write into play.
    m->setPassword("pw");
    QSignalSpy closed(m, &ProxyEditViewModel::closeRequested);
    m->save();
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty(); }));
    EXPECT_TRUE(prompts.toasts[0].contains("The keyring is locked")) << prompts.toasts[0].toStdString();
    EXPECT_EQ(closed.count(), 0);
    EXPECT_FALSE(m->saving());
    // Both keys are checked, so a record written halfway before the failure would be noticed.
    EXPECT_FALSE(prefs->containsKey("vesk.proxy.enabled"));
    EXPECT_FALSE(prefs->containsKey("vesk.proxy.server"));
}

TEST_F(ProxyViewsTest, EditingTheEnabledProxySavesItAndARefusalKeepsTheOldOne)
{
    list = QJsonArray{entry(3, "old.example", true, socks())};
    ProxyConfig::fromTdProxy(list[0].toObject()).save(prefs, secrets);
    bool refuse = false;
    // One handler serves both halves of the test, because it reads the captured flag on each
    // request. It replaces the single entry, id 3, and answers with the new one.
    fake.respond("editProxy", [&](int, const QJsonObject &r) {
        if (refuse)
            return std::optional<QJsonObject>(error());
        QJsonObject e = entry(3, r["proxy"].toObject()["server"].toString(), r["enable"].toBool(), socks());
        list[0] = e;
        return std::optional<QJsonObject>(e);
    });
    ProxyEditViewModel *m = editModel();
    m->setProxyId(3);
    m->setEnable(true);
    m->setConfig(ProxyConfig::fromTdProxy(list[0].toObject()));
    // The page hands its own properties to the model.
    ASSERT_TRUE(page("ProxyEditView", m, "proxyId: 3; enable: true"));
    EXPECT_EQ(m->portText(), "443");
    EXPECT_TRUE(m->isEdit());
    snap("proxy-edit-existing");

    refuse = true;
    m->setServer("new.example");
    m->save();
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty(); }));
    ASSERT_EQ(prompts.toasts.size(), 1);
    EXPECT_TRUE(prompts.toasts[0].startsWith(AppStrings::t("proxyEditFailed") + ": "))
        << prompts.toasts[0].toStdString();
    // The saved record follows TDLib's answer: after a refused edit it still names the old server.
    EXPECT_EQ(awaitTask(ProxyConfig::load(prefs, secrets)).server, "old.example");

    refuse = false;
    QSignalSpy closed(m, &ProxyEditViewModel::closeRequested);
    // Nothing is typed again: the form has kept "new.example" through the refusal.
    m->save();
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    const QJsonObject sent = fake.requestsOf("editProxy").last().request;
    EXPECT_EQ(sent["proxy_id"].toInt(), 3);
    EXPECT_TRUE(sent["enable"].toBool());
    EXPECT_EQ(awaitTask(ProxyConfig::load(prefs, secrets)).server, "new.example");

    // A proxy that is not enabled: only TDLib's entry changes.
    ProxyEditViewModel *other = editModel();
    other->setProxyId(3);
    // The model is told that this proxy isn't the one in use, so the saved record, which belongs
    // to the enabled proxy, must stay at "new.example".
    other->setEnable(false);
    other->setConfig(ProxyConfig::fromTdProxy(list[0].toObject()));
    other->setServer("third.example");
    QSignalSpy otherClosed(other, &ProxyEditViewModel::closeRequested);
    other->save();
    ASSERT_TRUE(waitUntil([&] { return otherClosed.count() == 1; }));
    EXPECT_FALSE(fake.requestsOf("editProxy").last().request["enable"].toBool());
    EXPECT_EQ(awaitTask(ProxyConfig::load(prefs, secrets)).server, "new.example");
}

// Without a proxy catalog the rescue says there is nothing to try and offers a proxy of
// one's own instead of a retry.
TEST_F(ProxyViewsTest, RescueWithoutACatalogOffersToAddAProxy)
{
    prefs->setStringList("vesk.proxy.catalog.sources", {});
    ProxyRescueService service(client.get(), prefs, secrets, autoSwitch.get());
    auto rescue = std::make_unique<NetworkRescueViewModel>();
    rescue->setService(&service);
    rescue->setPreferences(prefs);
    NetworkRescueViewModel *m = keep(std::move(rescue));
    // Clearing the preference doesn't empty the list in a build that brings its own sources, and
    // the case under test can't arise there.
    if (!ProxyCatalog::sources(*prefs).isEmpty())
        GTEST_SKIP() << "this build has catalog sources of its own";
    ASSERT_TRUE(page("NetworkRescueWizard", m));
    ASSERT_TRUE(waitUntil([&] { return m->phase() == "failed" && !m->running(); }));
    EXPECT_FALSE(m->catalogConfigured());
    EXPECT_EQ(m->detailKey(), "proxyRescueNoCatalog");
    EXPECT_TRUE(find("addProxyButton")->isVisible());
    EXPECT_FALSE(find("retryButton")->isVisible());
    snap("rescue-no-catalog");
    click(find("addProxyButton"));
    // The form opens on the StackView that page() puts around the wizard.
    EXPECT_TRUE(waitUntil([&] { return find("proxyEditView") && find("proxyEditView")->isVisible(); }));
}

TEST_F(ProxyViewsTest, RescueFailsWithNothingToTryThenRescuesThroughACatalogProxy)
{
    FakeClock clock;
    ProxyRescueService service(client.get(), prefs, secrets, autoSwitch.get());
    auto rescue = std::make_unique<NetworkRescueViewModel>();
    rescue->setService(&service);
    rescue->setPreferences(prefs);
    NetworkRescueViewModel *m = keep(std::move(rescue));

    // A catalog that answers with no proxies is told apart from having no catalog: the detail text
    // differs, and retrying is offered because the next answer may hold some.
    server.respond("/proxies.json", {200, R"({"proxies":[]})"});
    ASSERT_TRUE(page("NetworkRescueWizard", m));
    ASSERT_TRUE(waitUntil([&] { return m->phase() == "failed" && !m->running(); }));
    EXPECT_EQ(m->detailKey(), "proxyRescueEmpty");
    EXPECT_TRUE(find("retryButton")->isVisible());
    EXPECT_FALSE(find("addProxyButton")->isVisible());
    EXPECT_TRUE(find("manualButton")->isVisible());
    snap("rescue-failed-empty");

    // Every candidate failing to ping.
    server.respond("/proxies.json", {200, kCatalog});
    // Calls the service directly to see the phases in order. No ping time is set yet, so both
    // catalog proxies fail and the run ends as "unreachable".
    QList<ProxyRescuePhase> phases;
    ProxyRescueResult result
        = awaitTask(service.selectFastestIncludingCatalog([&](const ProxyRescueProgress &p) { phases << p.phase; }));
    EXPECT_EQ(result.error, QString("unreachable"));
    EXPECT_EQ(phases,
              (QList<ProxyRescuePhase>{ProxyRescuePhase::FetchingCatalog, ProxyRescuePhase::Pinging,
                                       ProxyRescuePhase::Failed}));

    // TDLib knows Amsterdam (pinged once, as TDLib's entry); Frankfurt is faster and new.
    list = QJsonArray{entry(1, "ams.example", false, mtproto("ee01"))};
    // Frankfurt wins with 0.04 seconds, reported below as 40 ms, against 200 ms for Amsterdam.
    latency = {{"ams.example", 0.2}, {"fra.example", 0.04}};
    const int pingsBefore = count("pingProxy");
    QSignalSpy closed(m, &NetworkRescueViewModel::closeRequested);
    click(find("retryButton"));
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    EXPECT_EQ(closed.at(0).at(0).toBool(), true);
    EXPECT_EQ(m->phase(), "done");
    EXPECT_EQ(m->detailKey(), "proxyRescueDoneDetail");
    EXPECT_EQ(m->detailArgs().value("server").toString(), "fra.example:443");
    EXPECT_EQ(m->detailArgs().value("ms").toInt(), 40);
    int amsPings = 0;
    // Looks only at pings sent after the retry. A third one to Amsterdam would mean that it was
    // tried both as TDLib's entry and as the catalog's.
    for (const FakeTdRequest &r : fake.requestsOf("pingProxy").mid(pingsBefore))
        amsPings += r.request["proxy"].toObject()["server"].toString() == "ams.example" ? 1 : 0;
    // Once by the rescue, once more by the forced selection of the auto-switch.
    EXPECT_EQ(amsPings, 2);
    EXPECT_TRUE(std::any_of(list.cbegin(), list.cend(), [](const QJsonValue &e) {
        return e.toObject()["proxy"].toObject()["server"] == "fra.example" && e.toObject()["is_enabled"].toBool();
    }));
    EXPECT_EQ(awaitTask(ProxyConfig::load(prefs, secrets)).server, "fra.example");
    // A rescue also turns the automatic switching on and stores that choice.
    EXPECT_TRUE(autoSwitch->enabled());
    EXPECT_TRUE(prefs->getBool("vesk.proxy.autoSwitch").value_or(false));
    snap("rescue-done");
}

// The promotion row: outside sign-in when a bot is named; its text around the handle, and
// the bot's link with the referral code.
TEST(ProxyPromotion, SplitsItsTextAtTheHandleAndLinksTheBot)
{
    ProxyViewModel m;
    m.setPromotion({QStringLiteral("TrailBot"), QStringLiteral("ref 1"), QStringLiteral("t.me")});
    EXPECT_TRUE(m.promotionShown());
    EXPECT_EQ(m.promotionHandle(), "@TrailBot");
    const QString marker = ProxyViewModel::promotionMarker();
    // The text is cut at the first marker, and a later marker becomes the handle itself. The parts
    // come back escaped for rich text, so "&" turns into "&amp;". Without a marker the whole text
    // is the first part and the second is empty.
    const struct {
        QString marked;
        QStringList parts;
    } cases[] = {
        {"Try " + marker + " · One-tap access", {"Try ", " · One-tap access"}},
        {marker + " & " + marker + "!", {"", " &amp; @TrailBot!"}},
        {"Try " + marker, {"Try ", ""}},
        {"<b>No handle</b>", {"&lt;b&gt;No handle&lt;/b&gt;", ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(m.promotionParts(c.marked), c.parts) << c.marked.toStdString();

    QSignalSpy links(&m, &ProxyViewModel::linkRequested);
    m.openPromotion();
    ASSERT_EQ(links.count(), 1);
    // The blank in the referral code has to be percent-encoded to survive in the query.
    EXPECT_EQ(links.at(0).at(0).toString(), "https://t.me/TrailBot?start=ref%201");

    // Not in sign-in, nor without a bot.
    for (const bool loginMode : {true, false}) {
        // The first round has a bot but is in sign-in mode; the second is outside sign-in but
        // names no bot. Either one alone must hide the row and keep openPromotion() from sending a
        // link.
        m.setLoginMode(loginMode);
        m.setPromotion({loginMode ? QStringLiteral("TrailBot") : QString(), {}, QStringLiteral("t.me")});
        EXPECT_FALSE(m.promotionShown()) << loginMode;
        m.openPromotion();
    }
    EXPECT_EQ(links.count(), 1);
}
