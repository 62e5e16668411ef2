#include "account_session_backup_keychain.h"

#include "account_session_backup_error.h"
#include "host_method_channel.h"
#include "platform/platform_exception.h"

#include <QLoggingCategory>
#include <QMutex>
#include <memory>
#include <optional>

// glib's headers use the name "signals", which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

Q_LOGGING_CATEGORY(lcKeychain, "vesk.host.keychain")

namespace {

using Error = AccountSessionBackupError;

// A libsecret service whose prompts are dismissed at once: an unlock would wait for the user.
struct VeskSecretService {
    SecretService parent;
};
struct VeskSecretServiceClass {
    SecretServiceClass parent_class;
};

G_DEFINE_TYPE(VeskSecretService, vesk_secret_service, SECRET_TYPE_SERVICE)

void dismiss(SecretPrompt *prompt)
{
    GVariant *reply = g_dbus_proxy_call_sync(G_DBUS_PROXY(prompt), "Dismiss", nullptr, G_DBUS_CALL_FLAGS_NONE,
                                             2000, nullptr, nullptr);
    if (reply)
        g_variant_unref(reply);
}

GVariant *refusePromptSync(SecretService *, SecretPrompt *prompt, GCancellable *, const GVariantType *, GError **error)
{
    dismiss(prompt);
    g_set_error_literal(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED, "prompt refused");
    return nullptr;
}

void refusePromptAsync(SecretService *self, SecretPrompt *prompt, const GVariantType *, GCancellable *,
                       GAsyncReadyCallback callback, gpointer userData)
{
    dismiss(prompt);
    GTask *task = g_task_new(self, nullptr, callback, userData);
    g_task_return_new_error(task, SECRET_ERROR, SECRET_ERROR_IS_LOCKED, "prompt refused");
    g_object_unref(task);
}

GVariant *refusePromptFinish(SecretService *, GAsyncResult *result, GError **error)
{
    return static_cast<GVariant *>(g_task_propagate_pointer(G_TASK(result), error));
}

void vesk_secret_service_init(VeskSecretService *) {}

void vesk_secret_service_class_init(VeskSecretServiceClass *klass)
{
    SecretServiceClass *service = SECRET_SERVICE_CLASS(klass);
    service->prompt_sync = refusePromptSync;
    service->prompt_async = refusePromptAsync;
    service->prompt_finish = refusePromptFinish;
}

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GRef = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError *error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct ItemListFree {
    void operator()(GList *list) const { g_list_free_full(list, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListFree>;

const SecretSchema *backupSchema()
{
    static const SecretSchema schema = {
        "dev.vesk.app.AccountSessionBackup",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

bool isUnreachable(const GError *error)
{
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_REPLY:
        case G_DBUS_ERROR_TIMEOUT:
        case G_DBUS_ERROR_TIMED_OUT:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
            return true;
        default:
            return false;
        }
    }
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED)
        || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)
        || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND)
        || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED);
}

qint32 statusOf(const GError *error)
{
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
        return Error::kInteractionNotAllowed;
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT))
        return Error::kItemNotFound;
    if (isUnreachable(error))
        return Error::kNotAvailable;
    return Error::kInternal;
}

[[noreturn]] void fail(const char *what, qint32 status, const GError *error = nullptr)
{
    qCWarning(lcKeychain).noquote() << what << "failed with status" << status
                                    << (error ? QString::fromUtf8(error->message) : QString());
    throw Error::keychain(status);
}

[[noreturn]] void fail(const char *what, const ErrorPtr &error) { fail(what, statusOf(error.get()), error.get()); }

GRef<SecretService> openService(GError **error)
{
    return GRef<SecretService>(secret_service_open_sync(vesk_secret_service_get_type(), nullptr,
                                                        SECRET_SERVICE_OPEN_SESSION, nullptr, error));
}

// One service session for the process, opened on first use and reused; a failed open is
// tried again by the next call.
QMutex serviceMutex;
GRef<SecretService> sharedService;

GRef<SecretService> sessionService(GError **error)
{
    QMutexLocker lock(&serviceMutex);
    if (!sharedService)
        sharedService = openService(error);
    if (!sharedService)
        return {};
    return GRef<SecretService>(static_cast<SecretService *>(g_object_ref(sharedService.get())));
}

GRef<SecretService> connect()
{
    GError *raw = nullptr;
    GRef<SecretService> opened = sessionService(&raw);
    ErrorPtr error(raw);
    if (!opened)
        fail("connecting to the Secret Service", Error::kNotAvailable, error.get());
    return opened;
}

// The schema's attributes; the texts must outlive the table.
class Attributes {
public:
    explicit Attributes(const QString &service, const std::optional<QString> &account = {})
        : m_service(service.toUtf8()), m_account(account ? account->toUtf8() : QByteArray()),
          m_table(g_hash_table_new(g_str_hash, g_str_equal))
    {
        g_hash_table_insert(m_table, const_cast<char *>("service"), m_service.data());
        if (account)
            g_hash_table_insert(m_table, const_cast<char *>("account"), m_account.data());
    }
    ~Attributes() { g_hash_table_unref(m_table); }
    Attributes(const Attributes &) = delete;
    Attributes &operator=(const Attributes &) = delete;

    GHashTable *table() const { return m_table; }

private:
    QByteArray m_service;
    QByteArray m_account;
    GHashTable *m_table;
};

ItemList search(SecretService *service, const Attributes &attributes, bool loadSecrets)
{
    const int flags = SECRET_SEARCH_ALL | (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0);
    GError *raw = nullptr;
    ItemList items(secret_service_search_sync(service, backupSchema(), attributes.table(),
                                              static_cast<SecretSearchFlags>(flags), nullptr, &raw));
    ErrorPtr error(raw);
    if (error)
        fail("searching backups", error);
    for (GList *l = items.get(); l; l = l->next) {
        if (secret_item_get_locked(SECRET_ITEM(l->data)))
            fail("reading a locked backup", Error::kInteractionNotAllowed);
    }
    return items;
}

void deleteMatching(const Attributes &attributes)
{
    GRef<SecretService> service = connect();
    ItemList items = search(service.get(), attributes, false);
    for (GList *l = items.get(); l; l = l->next) {
        GError *raw = nullptr;
        secret_item_delete_sync(SECRET_ITEM(l->data), nullptr, &raw);
        ErrorPtr error(raw);
        if (error && statusOf(error.get()) != Error::kItemNotFound)
            fail("deleting a backup", error);
    }
}

// A text map argument's value of a given type, or the argument error.
template <typename T>
T argument(const QVariant &arguments, const char *key, QMetaType::Type type)
{
    QVariant value;
    if (arguments.typeId() == QMetaType::QVariantMap)
        value = arguments.toMap().value(QLatin1String(key));
    else if (arguments.typeId() == QMetaType::QVariantHash)
        value = arguments.toHash().value(QLatin1String(key));
    else
        throw Error::invalidArguments();
    if (value.typeId() != type)
        throw Error::invalidArguments();
    return value.value<T>();
}

QString idArgument(const QVariant &arguments)
{
    const QString id = argument<QString>(arguments, "id", QMetaType::QString);
    if (id.isEmpty())
        throw Error::invalidArguments();
    return id;
}

} // namespace

MethodHandler AccountSessionBackupKeychain::handler(std::shared_ptr<const AccountSessionBackupKeychain> keychain)
{
    return syncMethodHandler(kName, [keychain = std::move(keychain)](const MethodCall &call) {
        return keychain->handle(call);
    });
}

QVariant AccountSessionBackupKeychain::handle(const MethodCall &call) const
{
    try {
        if (call.method == u"isSupported")
            return isSupported();
        if (call.method == u"saveSession") {
            const QString id = idArgument(call.arguments);
            save(id, argument<QByteArray>(call.arguments, "data", QMetaType::QByteArray));
            return {};
        }
        if (call.method == u"getAllSessions") {
            QVariantList list;
            for (const QByteArray &data : getAllSessions())
                list << data;
            return list;
        }
        if (call.method == u"deleteSession") {
            deleteSession(idArgument(call.arguments));
            return {};
        }
        if (call.method == u"deleteAllSessions") {
            deleteAllSessions();
            return {};
        }
    } catch (const AccountSessionBackupError &e) {
        throw PlatformException(QStringLiteral("account_backup_failed"), e.description());
    }
    throw UnknownMethod{};
}

bool AccountSessionBackupKeychain::isSupported() const
{
    GError *raw = nullptr;
    const bool reachable = sessionService(&raw) != nullptr;
    ErrorPtr error(raw);
    if (!reachable)
        qCDebug(lcKeychain).noquote() << "no Secret Service:" << (error ? QString::fromUtf8(error->message) : QString());
    return reachable;
}

void AccountSessionBackupKeychain::save(const QString &id, const QByteArray &data) const
{
    GRef<SecretService> service = connect();
    GError *raw = nullptr;
    GRef<SecretCollection> collection(secret_collection_for_alias_sync(service.get(), SECRET_COLLECTION_DEFAULT,
                                                                       SECRET_COLLECTION_NONE, nullptr, &raw));
    ErrorPtr error(raw);
    if (error)
        fail("opening the default collection", error);
    if (!collection)
        fail("opening the default collection", Error::kNoDefaultKeychain);
    if (secret_collection_get_locked(collection.get()))
        fail("writing to the locked default collection", Error::kInteractionNotAllowed);

    // Stored as base64 text: some Secret Service stores keep secrets as text.
    const QByteArray text = data.toBase64();
    SecretValue *value = secret_value_new(text.constData(), text.size(), "text/plain");
    const Attributes attributes(m_service, id);
    GRef<SecretItem> item(secret_item_create_sync(collection.get(), backupSchema(), attributes.table(),
                                                  m_service.toUtf8().constData(), value,
                                                  SECRET_ITEM_CREATE_REPLACE, nullptr, &raw));
    secret_value_unref(value);
    error.reset(raw);
    if (!item)
        fail("storing a backup", error ? statusOf(error.get()) : Error::kInternal, error.get());
}

namespace {

// The bytes of one item, or nothing when its text is not base64.
std::optional<QByteArray> itemBytes(SecretItem *item)
{
    SecretValue *value = secret_item_get_secret(item);
    if (!value)
        fail("reading a backup", Error::kInteractionNotAllowed);
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray(bytes, qsizetype(length)),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    secret_value_unref(value);
    if (!decoded) {
        qCWarning(lcKeychain) << "skipped a backup item that is not base64";
        return std::nullopt;
    }
    return *decoded;
}

} // namespace

std::optional<QByteArray> AccountSessionBackupKeychain::read(const QString &id) const
{
    GRef<SecretService> service = connect();
    const Attributes attributes(m_service, id);
    ItemList items = search(service.get(), attributes, true);
    for (GList *l = items.get(); l; l = l->next) {
        if (std::optional<QByteArray> bytes = itemBytes(SECRET_ITEM(l->data)))
            return bytes;
    }
    return std::nullopt;
}

QList<QByteArray> AccountSessionBackupKeychain::getAllSessions() const
{
    GRef<SecretService> service = connect();
    const Attributes attributes(m_service);
    ItemList items = search(service.get(), attributes, true);
    QList<QByteArray> sessions;
    for (GList *l = items.get(); l; l = l->next) {
        if (std::optional<QByteArray> bytes = itemBytes(SECRET_ITEM(l->data)))
            sessions << *bytes;
    }
    return sessions;
}

void AccountSessionBackupKeychain::deleteSession(const QString &id) const
{
    deleteMatching(Attributes(m_service, id));
}

void AccountSessionBackupKeychain::deleteAllSessions() const
{
    deleteMatching(Attributes(m_service));
}
