#include "account_session_backup_error.h"
#include "account_session_backup_keychain.h"
#include "app_delegate.h"
#include "auth/account_backup_service.h"
#include "channel_call.h"
#include "secret_service_secret.h"
#include "settings/proxy_secret_store.h"
#include "tdlib/session_strings.h"
#include "tdlib/td_client_fixture.h"
#include "vesk_channels.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include <string>

#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace {

const QString kChannel = QStringLiteral("vesk/account_backup");
// A keychain under a second service name, used to show that deleting the app's items stops at its
// own service name.
const AccountSessionBackupKeychain kOtherService(QStringLiteral("dev.vesk.test.otherservice"));

// Nothing here relies on the order of the answer, so tests that hold several items sort them
// before comparing.
QVariantList stored() { return callHost(kChannel, "getAllSessions").toList(); }

QVariantMap saveArguments(const QString &id, const QByteArray &data) { return {{"id", id}, {"data", data}}; }

void expectFailure(const char *method, const QVariant &arguments, const QString &message)
{
    const auto failure = callFailure(kChannel, method, arguments);
    // A fatal assertion leaves only this helper, not the calling test. It is fatal because the
    // lines below dereference the failure.
    ASSERT_TRUE(failure) << method << " answered";
    EXPECT_FALSE(failure->notImplemented);
    EXPECT_EQ(failure->code, "account_backup_failed");
    EXPECT_EQ(failure->message, message);
}

void lockDefaultCollection()
{
    GError *error = nullptr;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    ASSERT_TRUE(service) << error->message;
    SecretCollection *collection
        = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_TRUE(collection);
    GList *objects = g_list_append(nullptr, collection);
    // The call returns how many objects it locked, so 1 means that the default collection is now
    // locked. The list does not own the collection, which is why the two are released separately.
    EXPECT_EQ(secret_service_lock_sync(service, objects, nullptr, nullptr, &error), 1);
    g_list_free(objects);
    g_object_unref(collection);
    g_object_unref(service);
}

// The app's schema as libsecret's users name it.
const SecretSchema *backupSchema()
{
    // With SECRET_SCHEMA_NONE libsecret also matches on the schema name, which it keeps in the
    // xdg:schema attribute. An item stored without that attribute would not be found through this
    // schema. The entry with a null name ends the attribute list.
    static const SecretSchema schema = {
        "dev.vesk.app.AccountSessionBackup",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

const std::string kService = AccountSessionBackupKeychain::kDefaultService.toStdString();

// Holds copies of the strings, so it stays valid after the GLib objects it was read from are
// released.
struct LibsecretItem {
    std::string label;
    std::map<std::string, std::string> attributes;
    std::string contentType;
    std::string text;
};

// The app's item of an id as libsecret finds it, over a session of libsecret's own.
std::optional<LibsecretItem> libsecretItem(const std::string &account)
{
    GError *error = nullptr;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    // The message is streamed only when the expectation fails, so error is not dereferenced while
    // it is null. The check is not fatal because gtest's fatal assertions need a function that
    // returns void, hence the separate return below.
    EXPECT_TRUE(service) << error->message;
    if (!service)
        return std::nullopt;
    GHashTable *attributes
        = secret_attributes_build(backupSchema(), "service", kService.c_str(), "account", account.c_str(), nullptr);
    // SECRET_SEARCH_ALL makes the search return more than the first match, so the length check
    // below can notice a duplicate item. SECRET_SEARCH_LOAD_SECRETS fetches the secrets along with
    // the items. No unlock is asked for, so the search raises no prompt.
    const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS);
    GList *items = secret_service_search_sync(service, backupSchema(), attributes, flags, nullptr, &error);
    g_hash_table_unref(attributes);
    EXPECT_FALSE(error) << error->message;
    EXPECT_LE(g_list_length(items), 1u);
    std::optional<LibsecretItem> found;
    if (items) {
        SecretItem *item = SECRET_ITEM(items->data);
        found.emplace();
        gchar *label = secret_item_get_label(item);
        found->label = label;
        g_free(label);
        GHashTable *stored = secret_item_get_attributes(item);
        GHashTableIter iter;
        gpointer key = nullptr;
        gpointer value = nullptr;
        g_hash_table_iter_init(&iter, stored);
        // Keys and values belong to the hash table, so they are copied into the map before the
        // table is released.
        while (g_hash_table_iter_next(&iter, &key, &value))
            found->attributes[static_cast<const char *>(key)] = static_cast<const char *>(value);
        g_hash_table_unref(stored);
        if (SecretValue *secret = secret_item_get_secret(item)) {
            found->contentType = secret_value_get_content_type(secret);
            found->text = secret_value_get_text(secret);
            secret_value_unref(secret);
        }
    }
    // Frees the list and drops the reference it holds on each item. It also accepts the null list
    // of an empty search.
    g_list_free_full(items, g_object_unref);
    g_object_unref(service);
    return found;
}

const QString kPlainSession = QStringLiteral("/org/freedesktop/secrets/session/s1");
const QString kPlainCollection = QStringLiteral("/org/freedesktop/secrets/collection/c");
const QString kPlainItem = QStringLiteral("/org/freedesktop/secrets/collection/c/i");
const QString kPlainPrompt = QStringLiteral("/org/freedesktop/secrets/prompt/p");

// A Secret Service stand-in that offers only plain transfers, holds one unlocked item with
// the base64 text of "stored", and answers every write and delete with a prompt. It answers
// on a thread and a connection of its own, as the keychain's calls block.
class PlainSecretService : public QDBusVirtualObject {
public:
    PlainSecretService()
    {
        // QtDBus can only marshal these types once they are registered: the single secret arrives
        // in CreateItem, and the map goes out as the reply to GetSecrets.
        qDBusRegisterMetaType<SecretServiceSecret>();
        qDBusRegisterMetaType<QMap<QDBusObjectPath, SecretServiceSecret>>();
        m_thread.start();
    }
    ~PlainSecretService() override
    {
        // The name and the object are withdrawn first, so that no new calls are taken. The thread
        // is then stopped and waited for, because a QThread must not be destroyed while it still
        // runs.
        m_connection.unregisterService(QStringLiteral("org.freedesktop.secrets"));
        m_connection.unregisterObject(QStringLiteral("/org/freedesktop/secrets"), QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(m_connection.name());
        m_thread.quit();
        m_thread.wait();
    }

    bool start()
    {
        // SubPath sends calls for every path below the root to this object, so one handler plays
        // the service, its collection, item, session and prompt.
        if (!m_connection.isConnected()
            || !m_connection.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), this,
                                                   QDBusConnection::SubPath))
            return false;
        // Moved after registering, so that the connection's helper objects move along.
        moveToThread(&m_thread);
        // The name is claimed last, when the object is already registered and moved to its running
        // thread, so a client that finds the name gets answers. The call returns false if another
        // service already owns the name.
        return m_connection.registerService(QStringLiteral("org.freedesktop.secrets"));
    }

    QStringList algorithms() const
    {
        // The handler changes these fields on the service's thread while the test reads them on
        // its own, so the getters copy them under the mutex.
        QMutexLocker lock(&m_mutex);
        return m_algorithms;
    }
    QStringList dismissed() const
    {
        QMutexLocker lock(&m_mutex);
        return m_dismissed;
    }
    std::optional<SecretServiceSecret> sent() const
    {
        QMutexLocker lock(&m_mutex);
        return m_sent;
    }

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Only the member name selects the answer. Interface and path are not looked at, so calls
        // to different objects share the same branches.
        const QString member = message.member();
        const auto path = [](const QString &text) { return QVariant::fromValue(QDBusObjectPath(text)); };
        QMutexLocker lock(&m_mutex);
        QDBusMessage reply;
        if (member == u"OpenSession") {
            // The algorithm is noted before the answer is chosen, so refused attempts are in the
            // list too. A client that tries encryption first and then falls back leaves two
            // entries.
            m_algorithms << message.arguments().value(0).toString();
            reply = m_algorithms.last() == u"plain"
                ? message.createReply({QVariant::fromValue(QDBusVariant(QString())), path(kPlainSession)})
                : message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                           QStringLiteral("plain transfers only"));
        } else if (member == u"ReadAlias") {
            reply = message.createReply(path(kPlainCollection));
        } else if (member == u"Get") {
            // Every property read gets false, whichever property was asked for. For the Locked
            // property that means unlocked.
            reply = message.createReply(QVariant::fromValue(QDBusVariant(false)));
        } else if (member == u"SearchItems") {
            // The first list holds unlocked items and the second locked ones. The search
            // attributes are ignored, so a lookup of any id finds this one item.
            reply = message.createReply({QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kPlainItem)}),
                                         QVariant::fromValue(QList<QDBusObjectPath>{})});
        } else if (member == u"GetSecrets") {
            // The secret names the session handed out by OpenSession, and its parameters are empty
            // because a plain transfer has no initialization vector.
            const QMap<QDBusObjectPath, SecretServiceSecret> secrets{
                {QDBusObjectPath(kPlainItem),
                 SecretServiceSecret{
                     QDBusObjectPath(kPlainSession), {}, QByteArray("stored").toBase64(), "text/plain"}}};
            reply = message.createReply(QVariant::fromValue(secrets));
        } else if (member == u"CreateItem") {
            // Argument 0 holds the item's properties and argument 1 the secret. In the reply, "/"
            // stands for no item made yet, and the prompt path tells the client that a prompt has
            // to be completed first.
            m_sent = qdbus_cast<SecretServiceSecret>(message.arguments().value(1));
            reply = message.createReply({path("/"), path(kPlainPrompt)});
        } else if (member == u"Delete") {
            reply = message.createReply(path(kPlainPrompt));
        } else if (member == u"Dismiss") {
            // Dismiss is called on the prompt object itself, so the message's path tells which
            // prompt was dismissed.
            m_dismissed << message.path();
            reply = message.createReply();
        } else {
            // Returning false makes QtDBus answer with an error, so an unexpected call fails at
            // once instead of waiting for a timeout.
            return false;
        }
        return connection.send(reply);
    }

private:
    QThread m_thread;
    QDBusConnection m_connection
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("vesk-plain-secrets"));
    mutable QMutex m_mutex;
    QStringList m_algorithms;
    QStringList m_dismissed;
    std::optional<SecretServiceSecret> m_sent;
};

// A Secret Service that takes the name and never answers, as one that hangs on activation.
class SilentSecretService : public QDBusVirtualObject {
public:
    ~SilentSecretService() override
    {
        m_connection.unregisterService(QStringLiteral("org.freedesktop.secrets"));
        m_connection.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(m_connection.name());
    }
    bool start()
    {
        return m_connection.isConnected()
            && m_connection.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath)
            && m_connection.registerService(QStringLiteral("org.freedesktop.secrets"));
    }

    QString introspect(const QString &) const override { return {}; }
    // Returning true marks the message as handled, so QtDBus sends no error in its place and the
    // caller waits until its own time limit. No extra thread is needed, since a message stuck
    // behind a blocked caller goes unanswered just the same.
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return true; }

private:
    QDBusConnection m_connection
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("vesk-silent-secrets"));
};

// The status an operation fails with, or 0 when it does not fail.
template <typename F> qint32 failureStatus(F operation)
{
    // Only the keychain's own error type is turned into a status. Any other exception passes
    // through and fails the test.
    try {
        operation();
    } catch (const AccountSessionBackupError &e) {
        return e.status();
    }
    return 0;
}

// The variable holds the full name of the test, not just a flag, so inChild is true only for the
// test that the child was started for.
const char *kChildVariable = "VESK_KEYCHAIN_CHILD";

QString currentTest()
{
    // The result has the form that --gtest_filter takes, such as
    // KeychainWithoutBus.IsUnsupportedAndEveryMethodFails. The test info is null outside a running
    // test, so this may only be called from within one.
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    return QString::fromLatin1(info->test_suite_name()) + u'.' + QString::fromLatin1(info->name());
}

// True in the child process that runInChild started for the current test.
bool inChild() { return qEnvironmentVariable(kChildVariable) == currentTest(); }

enum class ChildBus {
    // A private unlocked gnome-keyring, as the wrapper starts it.
    Unlocked,
    // A private bus that starts gnome-keyring on demand, with no keyring made yet.
    Activated,
    // A session bus address that leads nowhere.
    Unreachable,
};

// Runs the current test again in a child process on a bus of its own.
void runInChild(ChildBus bus)
{
    const QString test = currentTest();
    // Declared before the process, so it is destroyed after it: a child still running when this
    // function returns early is killed before its directories are removed.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without this variable the child would take the parent's branch and start yet another child.
    environment.insert(kChildVariable, test);
    // The test program comes first, so the whole list can follow a wrapper command. The
    // unreachable case has no wrapper and splits the list into program and arguments.
    const QStringList arguments{QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + test};
    switch (bus) {
    case ChildBus::Unlocked:
        child.setProgram("sh");
        child.setArguments(QStringList{VESK_SECRET_SERVICE_WRAPPER} + arguments);
        break;
    case ChildBus::Activated:
        // Fresh runtime and data directories keep the child's keyring apart from the user's and
        // guarantee that it starts with none. The runtime directory is limited to its owner, as
        // XDG_RUNTIME_DIR requires.
        ASSERT_TRUE(QDir(dir.path()).mkpath("run") && QDir(dir.path()).mkpath("data"));
        QFile::setPermissions(dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        environment.insert("XDG_DATA_HOME", dir.filePath("data"));
        child.setProgram("dbus-run-session");
        // The "--" ends the options of dbus-run-session, so that --gtest_filter goes to the test
        // program.
        child.setArguments(QStringList{"--"} + arguments);
        break;
    case ChildBus::Unreachable:
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vesk-no-bus");
        child.setProgram(arguments.first());
        child.setArguments(arguments.mid(1));
        break;
    }
    child.setProcessEnvironment(environment);
    // The parent learns only the exit code, so the child's output is passed on to show which
    // expectation failed.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start();
    // Allows two minutes. The wait also returns false when the program could not be started at
    // all.
    ASSERT_TRUE(child.waitForFinished(120000)) << "the child did not finish";
    // An exit code has a meaning only after a normal exit, so a crash is checked for separately.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}

} // namespace

// Starts a test with an empty backup store and registered channels. For a test that runs in a
// child, SetUp and TearDown run in both processes, each against its own bus, so the parent needs a
// working service as well.
class KeychainTest : public testing::Test {
protected:
    void SetUp() override
    {
        VeskChannels::registerChannels(delegate);
        // A fatal failure in SetUp makes gtest skip the test body, so a missing service is
        // reported once, here.
        ASSERT_TRUE(callHost(kChannel, "isSupported").toBool()) << "no Secret Service on this bus";
        // Removes what an interrupted earlier run may have left behind, since the tests compare
        // the complete list of backups.
        callHost(kChannel, "deleteAllSessions");
    }
    void TearDown() override
    {
        if (cleanUp) {
            callHost(kChannel, "deleteAllSessions");
            kOtherService.deleteAllSessions();
        }
        // The registry outlives the test, so it is emptied before the delegate that the channels
        // were registered with is destroyed.
        ChannelRegistry::shared().clear();
    }

    AppDelegate delegate;
    // A test sets this to false when it leaves the store in a state where deleting is refused.
    bool cleanUp = true;
};

TEST_F(KeychainTest, IsSupportedWithAServiceOnTheBus)
{
    for (const QVariant &arguments : {QVariant(), QVariant(QStringLiteral("ignored"))}) {
        const QVariant answer = callHost(kChannel, "isSupported", arguments);
        // The type is checked separately because toBool would also accept other types, such as a
        // number.
        EXPECT_EQ(answer.typeId(), QMetaType::Bool);
        EXPECT_TRUE(answer.toBool());
    }
}

TEST_F(KeychainTest, BadArgumentsAreRefusedAndWriteNothing)
{
    // This item is what the refused calls could damage: some of the cases below name id "1", to
    // overwrite or to delete it.
    callHost(kChannel, "saveSession", saveArguments("1", "kept"));
    struct Case {
        const char *method;
        QVariant arguments;
    };
    // The cases cover a wrong container, missing or empty fields and wrong types. Types are not
    // converted: the number 2 and the bytes "2" are both refused as an id, and text is refused as
    // data.
    const Case cases[] = {
        {"saveSession", QVariant()},
        {"saveSession", QStringLiteral("1")},
        {"saveSession", QVariantList{"1", QByteArray("x")}},
        {"saveSession", QVariantMap{{"data", QByteArray("x")}}},
        {"saveSession", saveArguments("", "x")},
        {"saveSession", QVariantMap{{"id", 2}, {"data", QByteArray("x")}}},
        {"saveSession", QVariantMap{{"id", QByteArray("2")}, {"data", QByteArray("x")}}},
        {"saveSession", QVariantMap{{"id", "2"}}},
        {"saveSession", QVariantMap{{"id", "2"}, {"data", "text, not bytes"}}},
        {"saveSession", QVariantMap{{"id", "2"}, {"data", 5}}},
        {"saveSession", QVariantMap{{"id", "1"}, {"data", QVariant()}}},
        {"deleteSession", QVariant()},
        {"deleteSession", QStringLiteral("1")},
        {"deleteSession", QVariantMap{}},
        {"deleteSession", QVariantMap{{"id", ""}}},
        {"deleteSession", QVariantMap{{"id", 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.arguments.toString().toStdString());
        expectFailure(c.method, c.arguments, "Invalid account backup arguments");
    }
    // One comparison shows both that nothing was added under id "2" and that id "1" kept its data.
    EXPECT_EQ(stored(), QVariantList{QByteArray("kept")});
}

TEST_F(KeychainTest, SavingAnIdAgainReplacesItsItem)
{
    EXPECT_EQ(stored(), QVariantList{});
    // Success without a result comes back as an invalid QVariant.
    EXPECT_FALSE(callHost(kChannel, "saveSession", saveArguments("42", "first")).isValid());
    callHost(kChannel, "saveSession", saveArguments("42", "second"));
    // Other keys are ignored; an empty buffer is stored as is.
    callHost(kChannel, "saveSession", QVariantMap{{"id", "43"}, {"data", QByteArray()}, {"extra", 1}});
    QVariantList items = stored();
    std::sort(items.begin(), items.end(),
              [](const QVariant &a, const QVariant &b) { return a.toByteArray() < b.toByteArray(); });
    EXPECT_EQ(items, (QVariantList{QByteArray(), QByteArray("second")}));
    for (const QVariant &item : items)
        EXPECT_EQ(item.typeId(), QMetaType::QByteArray);
}

TEST_F(KeychainTest, DeletingRemovesOneIdAndAMissingIdIsNoError)
{
    callHost(kChannel, "saveSession", saveArguments("1", "one"));
    callHost(kChannel, "saveSession", saveArguments("2", "two"));
    EXPECT_FALSE(callHost(kChannel, "deleteSession", QVariantMap{{"id", "1"}}).isValid());
    EXPECT_EQ(stored(), QVariantList{QByteArray("two")});
    EXPECT_FALSE(callHost(kChannel, "deleteSession", QVariantMap{{"id", "1"}}).isValid());
    EXPECT_FALSE(callHost(kChannel, "deleteSession", QVariantMap{{"id", "never stored"}}).isValid());
    EXPECT_EQ(stored(), QVariantList{QByteArray("two")});
}

TEST_F(KeychainTest, DeletingAllLeavesOtherServicesAlone)
{
    // Both services use the id "1", so a delete that matched on the id alone would remove this
    // item too.
    kOtherService.save("1", "theirs");
    callHost(kChannel, "saveSession", saveArguments("1", "ours"));
    callHost(kChannel, "saveSession", saveArguments("2", "ours too"));
    EXPECT_FALSE(callHost(kChannel, "deleteAllSessions").isValid());
    EXPECT_EQ(stored(), QVariantList{});
    EXPECT_EQ(kOtherService.getAllSessions(), QList<QByteArray>{"theirs"});
    // Nothing left to delete is no error either.
    EXPECT_FALSE(callHost(kChannel, "deleteAllSessions").isValid());
}

TEST_F(KeychainTest, BinaryDataRoundTripsUnchanged)
{
    // Together the two runs hold each byte value twice, 0 to 255 and then 255 down to 0. This
    // includes zero bytes and sequences that are not valid UTF-8, which would be damaged if the
    // data were handled as plain text.
    QByteArray every;
    QByteArray reversed;
    for (int i = 0; i < 256; ++i) {
        every.append(static_cast<char>(i));
        reversed.prepend(static_cast<char>(i));
    }
    callHost(kChannel, "saveSession", saveArguments("bytes", every + reversed));
    EXPECT_EQ(stored(), QVariantList{every + reversed});
}

// Other libsecret users see the same items, and the cipher's padding holds on, short of and
// past its 16-byte block boundaries (base64 texts of 4 to 1,336 bytes), and for a text larger
// than the process's secure memory.
TEST_F(KeychainTest, ItemsMatchWhatLibsecretStoresAtEveryBlockBoundary)
{
    QVariantList saved;
    // Base64 makes 4 characters of every 3 bytes, rounded up. 11 and 12 bytes give 16 characters,
    // a full block, to which the padding adds a whole second one; 13 bytes give 20, padded to 32.
    // The last size gives 133,336 characters.
    for (const int size : {1, 11, 12, 13, 23, 24, 25, 48, 1000, 100000}) {
        SCOPED_TRACE(size);
        // The first byte is the size modulo 256, for example 232 for 1000 and 160 for 100000. It
        // differs for all ten sizes, so no two items are alike and the sorted lists at the end
        // line up.
        QByteArray data(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            data[i] = static_cast<char>(i * 7 + size);
        const std::string id = std::to_string(size);
        callHost(kChannel, "saveSession", saveArguments(QString::fromStdString(id), data));
        saved << data;
        const std::optional<LibsecretItem> item = libsecretItem(id);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->label, kService);
        // The maps must be equal, so an extra attribute would fail as well. The xdg:schema entry
        // is what lets libsecret find the item by its schema.
        EXPECT_EQ(item->attributes,
                  (std::map<std::string, std::string>{
                      {"service", kService},
                      {"account", id},
                      {"xdg:schema", "dev.vesk.app.AccountSessionBackup"},
                  }));
        EXPECT_EQ(item->contentType, "text/plain");
        EXPECT_EQ(item->text, data.toBase64().toStdString());
    }
    QVariantList items = stored();
    const auto bytes = [](const QVariant &a, const QVariant &b) { return a.toByteArray() < b.toByteArray(); };
    std::sort(items.begin(), items.end(), bytes);
    std::sort(saved.begin(), saved.end(), bytes);
    EXPECT_EQ(items, saved);
}

// A backup that libsecret stored, as earlier versions of the app did, is found, read and removed.
TEST_F(KeychainTest, ABackupStoredThroughLibsecretIsReadAndDeleted)
{
    GError *error = nullptr;
    // The length is given because the data contains a zero byte, where a length taken from the C
    // string would stop: 11 characters of text and 2 bytes make 13.
    const QByteArray data("from before\x00\xff", 13);
    // The secret is stored as base64 text, the same form the keychain writes, since this libsecret
    // call takes a null-terminated string. The last nullptr ends the list of attribute pairs.
    ASSERT_TRUE(secret_password_store_sync(backupSchema(), SECRET_COLLECTION_DEFAULT, kService.c_str(),
                                           data.toBase64().constData(), nullptr, &error, "service", kService.c_str(),
                                           "account", "legacy", nullptr))
        << error->message;
    EXPECT_EQ(stored(), QVariantList{data});
    EXPECT_EQ(AccountSessionBackupKeychain().read("legacy"), std::optional<QByteArray>(data));
    EXPECT_EQ(AccountSessionBackupKeychain().read("other"), std::nullopt);
    callHost(kChannel, "deleteSession", QVariantMap{{"id", "legacy"}});
    EXPECT_FALSE(libsecretItem("legacy"));
    EXPECT_EQ(stored(), QVariantList{});
}

// Locking the collection cannot be undone without a prompt: this runs on a service of its own.
TEST_F(KeychainTest, ALockedCollectionFailsInsteadOfPrompting)
{
    if (!inChild()) {
        runInChild(ChildBus::Unlocked);
        return;
    }
    // Saved while the collection is still open, so that listing and deleting have a locked item to
    // run into.
    callHost(kChannel, "saveSession", saveArguments("1", "before"));
    lockDefaultCollection();
    const QString locked = QStringLiteral("Keychain error -25308");
    expectFailure("saveSession", saveArguments("1", "after"), locked);
    // Listing has to fail too: an empty answer would make locked backups look like no backups.
    expectFailure("getAllSessions", {}, locked);
    expectFailure("deleteSession", QVariantMap{{"id", "1"}}, locked);
    expectFailure("deleteAllSessions", {}, locked);
    // The locked items go with this child's service.
    cleanUp = false;
}

TEST_F(KeychainTest, WithoutADefaultCollectionSavingFails)
{
    if (!inChild()) {
        runInChild(ChildBus::Activated);
        return;
    }
    expectFailure("saveSession", saveArguments("1", "x"), "Keychain error -25307");
    // With no collection there is nothing to find, so listing gives an empty list and deleting
    // succeeds. Only saving needs a place to put the item.
    EXPECT_EQ(stored(), QVariantList{});
    EXPECT_FALSE(callHost(kChannel, "deleteSession", QVariantMap{{"id", "1"}}).isValid());
}

// A service without encrypted sessions gets plain ones; a write or delete that would prompt
// fails instead, and the prompt is dismissed.
TEST(KeychainOnAPlainService, SecretsTravelInTheClearAndPromptsAreDismissed)
{
    if (!inChild()) {
        runInChild(ChildBus::Activated);
        return;
    }
    PlainSecretService service;
    ASSERT_TRUE(service.start());
    const AccountSessionBackupKeychain keychain;
    // Finding the service opens no session: the first secret to move does.
    EXPECT_TRUE(keychain.isSupported());
    EXPECT_EQ(service.algorithms(), QStringList{});
    EXPECT_EQ(keychain.getAllSessions(), QList<QByteArray>{"stored"});
    // The first read tried an encrypted session, was refused and opened a plain one within the
    // same call.
    EXPECT_EQ(service.algorithms(), (QStringList{"dh-ietf1024-sha256-aes128-cbc-pkcs7", "plain"}));
    EXPECT_EQ(keychain.read("1"), std::optional<QByteArray>("stored"));

    // The service receives the secret with CreateItem and only then asks for a prompt, so sent()
    // has a value although the save fails.
    EXPECT_EQ(failureStatus([&] { keychain.save("1", "new"); }), AccountSessionBackupError::kInteractionNotAllowed);
    const std::optional<SecretServiceSecret> sent = service.sent();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->session.path(), kPlainSession);
    EXPECT_TRUE(sent->parameters.isEmpty());
    EXPECT_EQ(sent->value, QByteArray("new").toBase64());
    EXPECT_EQ(sent->contentType, "text/plain");
    EXPECT_EQ(failureStatus([&] { keychain.deleteSession("1"); }), AccountSessionBackupError::kInteractionNotAllowed);
    // One prompt comes from the save and one from the delete.
    EXPECT_EQ(service.dismissed(), (QStringList{kPlainPrompt, kPlainPrompt}));
    // One session for all of it.
    EXPECT_EQ(service.algorithms().size(), 2);
}

// A service that never answers: each call ends within its time limit as no service, and the
// app then keeps and lists no backups.
TEST(KeychainOnASilentService, CallsEndAsNoServiceAndHoldNoScreen)
{
    if (!inChild()) {
        runInChild(ChildBus::Activated);
        return;
    }
    SilentSecretService service;
    ASSERT_TRUE(service.start());
    AppDelegate delegate;
    VeskChannels::registerChannels(delegate);
    EXPECT_EQ(callHost(kChannel, "isSupported"), QVariant(false));
    expectFailure("getAllSessions", {}, QStringLiteral("Keychain error -25291"));
    const auto failure = callFailure("vesk/secure_store", "read", QVariantMap{{"key", "k"}});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, "secure_store_unavailable");
    AccountBackupService backups(nullptr, std::make_shared<MemoryPreferences>());
    // The channel reports an error for the same request, while the backup service above it answers
    // with an empty list.
    EXPECT_TRUE(awaitTask(backups.listBackups()).isEmpty());
    ChannelRegistry::shared().clear();
}

// Joins the TDLib client fixture with the registered host channels, so that a backup travels from
// the client through AccountBackupService and the channel into the Secret Service and back.
class KeychainBackupServiceTest : public TdClientTest {
protected:
    void SetUp() override
    {
        TdClientTest::SetUp();
        VeskChannels::registerChannels(delegate);
    }
    void TearDown() override
    {
        AccountSessionBackupKeychain().deleteAllSessions();
        ChannelRegistry::shared().clear();
    }

    AppDelegate delegate;
};

TEST_F(KeychainBackupServiceTest, AppBackupsRoundTripThroughTheSecretService)
{
    writeFile("tdlib/td.binlog");
    TdClient &c = started();
    AccountBackupService service(&c, prefs);
    EXPECT_TRUE(awaitTask(service.isSupported()));
    // The answers of the fake client are set up before the backup is requested, as the backup
    // draws on both the user and the exported session.
    fake.answer("getMe",
                QJsonObject{{"@type", "user"}, {"id", 777}, {"first_name", "Ann"}, {"phone_number", "15550100"}});
    const SessionRecord record; // user 777
    fake.setExportResult(record.text().toUtf8());

    const AccountSessionBackup saved = awaitTask(service.backupActiveAccount());
    QList<AccountSessionBackup> listed = awaitTask(service.listBackups());
    ASSERT_EQ(listed.size(), 1);
    // The backup's id is the user id as text. The matching creation time below shows that it was
    // stored with the backup and not made anew when listing.
    EXPECT_EQ(listed[0].id, "777");
    EXPECT_EQ(listed[0].sessionString, record.text());
    EXPECT_EQ(listed[0].createdAt, saved.createdAt);

    awaitTask(service.deleteBackup(listed[0]));
    EXPECT_TRUE(awaitTask(service.listBackups()).isEmpty());
}

TEST(KeychainWithoutBus, IsUnsupportedAndEveryMethodFails)
{
    // Only the child has the broken bus address, so the process that runs the other tests keeps
    // its working connection.
    if (!inChild()) {
        runInChild(ChildBus::Unreachable);
        return;
    }
    AppDelegate delegate;
    VeskChannels::registerChannels(delegate);
    EXPECT_EQ(callHost(kChannel, "isSupported"), QVariant(false));
    const QString unavailable = QStringLiteral("Keychain error -25291");
    expectFailure("saveSession", saveArguments("1", "x"), unavailable);
    expectFailure("getAllSessions", {}, unavailable);
    expectFailure("deleteSession", QVariantMap{{"id", "1"}}, unavailable);
    expectFailure("deleteAllSessions", {}, unavailable);
    // Argument errors come first.
    expectFailure("saveSession", QVariantMap{{"id", "1"}}, "Invalid account backup arguments");
    AccountBackupService service(nullptr, std::make_shared<MemoryPreferences>());
    EXPECT_FALSE(awaitTask(service.isSupported()));
    // The proxy's secrets are then kept for the session only, and nothing fails.
    const auto failure = callFailure("vesk/secure_store", "read", QVariantMap{{"key", "k"}});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, "secure_store_unavailable");
    ChannelSecretStore secrets;
    awaitTask(secrets.write(QStringLiteral("k"), QStringLiteral("v")));
    // The same object returns the value it was given although the host store is unavailable. A
    // caller can tell the difference by persistent().
    EXPECT_EQ(awaitTask(secrets.read(QStringLiteral("k"))), std::optional<QString>("v"));
    EXPECT_FALSE(secrets.persistent());
    ChannelRegistry::shared().clear();
}

// The app's small secrets (proxy password and secret) in the Secret Service, and the app's
// proxy secret store over the real host handler.
TEST_F(KeychainTest, SecureStoreKeepsTextsPerKey)
{
    const QString store = QStringLiteral("vesk/secure_store");
    const QVariantMap key{{"key", "vesk.proxy.password"}};
    // A key that was never written reads as an invalid QVariant and not as an error. The empty
    // text stored below reads as a valid empty string, so the two cases stay distinct.
    EXPECT_FALSE(callHost(store, "read", key).isValid());
    EXPECT_FALSE(
        callHost(store, "write", QVariantMap{{"key", "vesk.proxy.password"}, {"value", "pä55 wörd"}}).isValid());
    callHost(store, "write", QVariantMap{{"key", "vesk.proxy.secret"}, {"value", ""}});
    EXPECT_EQ(callHost(store, "read", key), QVariant(QStringLiteral("pä55 wörd")));
    EXPECT_EQ(callHost(store, "read", QVariantMap{{"key", "vesk.proxy.secret"}}), QVariant(QString()));
    // Separate from the account backups.
    EXPECT_EQ(stored(), QVariantList{});

    // Malformed arguments give a code of their own, different from the secure_store_unavailable
    // that is answered when no service can be reached.
    for (const QVariant &bad : {QVariant(), QVariant(QVariantMap{{"key", ""}}), QVariant(QVariantMap{{"key", 3}})}) {
        const auto failure = callFailure(store, "read", bad);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->code, "secure_store_failed");
        EXPECT_EQ(failure->message, "Invalid secure store arguments");
    }
    EXPECT_TRUE(callFailure(store, "write", key)) << "a write needs a value";
    // A method the channel does not know is reported as not implemented, not as a failed
    // operation.
    EXPECT_TRUE(callFailure(store, "list")->notImplemented);

    ChannelSecretStore secrets;
    // The value was written by a direct channel call, so this shows that the app's store uses the
    // same keys and text form as the host.
    EXPECT_EQ(awaitTask(secrets.read(QStringLiteral("vesk.proxy.password"))), std::optional<QString>("pä55 wörd"));
    awaitTask(secrets.remove(QStringLiteral("vesk.proxy.password")));
    // The second removal finds nothing and must still complete without an error.
    awaitTask(secrets.remove(QStringLiteral("vesk.proxy.password")));
    EXPECT_FALSE(callHost(store, "read", key).isValid());
    EXPECT_TRUE(secrets.persistent());
    // The fixture's cleanup deletes account backups only, so the test removes its remaining key
    // itself.
    awaitTask(secrets.remove(QStringLiteral("vesk.proxy.secret")));
}
