/*
 * Binds TDLib's JSON library at run time and wraps its C functions in Qt types. libraryPath()
 * picks a path, openHandle() turns it into a handle shared by later callers, and the constructor
 * looks up the functions in it. The four core functions must exist; when the library has no
 * session-string functions at all, a plugin loaded on first use stands in for them. Text returned
 * by the library is copied before it is passed on, except in receiveUncopied().
 */
#include "td_bindings.h"
#include "td_library_flags.h"

#include "platform/app_errors.h"
#include "platform/library_plugin.h"
#include "tdlib/session_string/session_string_plugin.h"

#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <cstring>
#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcTdBindings, "vesk.tdlib.bindings")

namespace {

const SessionLayerFunctions *sessionLayer()
{
    // The static is initialised once, and concurrent first callers wait for it. A failed load is
    // remembered as null and not tried again in this process.
    static const SessionLayerFunctions *functions = [] {
        const auto get = resolvePluginFunction<SessionLayerFunction>(kSessionLayerPluginName, kSessionLayerSymbol);
        return get ? get() : nullptr;
    }();
    return functions;
}

constexpr char kNoSessionLayer[] = "session strings are not available: the session-string plugin cannot be loaded";

const char *layerExport(const char *binlogPath, int apiId, int zero, long long userId)
{
    const SessionLayerFunctions *layer = sessionLayer();
    // Null is the failure value that exportSessionString() expects. It then asks for the last
    // error, which without the plugin is kNoSessionLayer.
    return layer ? layer->exportSessionString(binlogPath, apiId, zero, userId) : nullptr;
}

int layerImport(const char *sessionString, const char *binlogPath)
{
    const SessionLayerFunctions *layer = sessionLayer();
    // Any non-zero result means failure to importSessionString(), so 1 reports the missing plugin.
    return layer ? layer->importSessionString(sessionString, binlogPath) : 1;
}

const char *layerLastError()
{
    const SessionLayerFunctions *layer = sessionLayer();
    return layer ? layer->lastError() : kNoSessionLayer;
}

void *lookup(void *handle, const char *name)
{
    dlerror();
    return dlsym(handle, name);
}

template <typename Fn> Fn required(void *handle, const char *name)
{
    void *symbol = lookup(handle, name);
    if (!symbol)
        throw TdBindingError(std::string("TDLib function not found: ") + name);
    return reinterpret_cast<Fn>(symbol);
}

template <typename Fn> Fn firstAvailable(void *handle, const char *first, const char *second, QString &foundName)
{
    // The first name found wins. If neither exists the name is cleared, so a null pointer goes
    // with an empty name.
    for (const char *name : {first, second}) {
        if (void *symbol = lookup(handle, name)) {
            foundName = QString::fromLatin1(name);
            return reinterpret_cast<Fn>(symbol);
        }
    }
    foundName.clear();
    return nullptr;
}

// Handles are kept for the whole process: TDLib's threads outlive any close.
void *openHandle(const QString &path)
{
    static QMutex mutex;
    static QHash<QString, void *> handles;
    // The lock is held across dlopen, so two threads asking for a new path get one load and one
    // handle.
    QMutexLocker lock(&mutex);
    if (void *h = handles.value(path))
        return h;
    void *handle = nullptr;
    if (!path.isEmpty()) {
        // Never global: the library carries its own OpenSSL, which must not serve others.
        handle = dlopen(QFile::encodeName(path).constData(), kTdLibraryOpenFlags);
        if (!handle)
            qCWarning(lcTdBindings) << "cannot load" << path << ":" << dlerror() << "- using the process's own symbols";
    }
    // dlopen with a null path gives a handle to the running program and the libraries loaded with
    // it. It is stored under the requested path, so after a failed load later calls for that path
    // get this handle without another attempt.
    if (!handle)
        handle = dlopen(nullptr, RTLD_NOW);
    handles.insert(path, handle);
    return handle;
}

QString copyText(const char *text) { return QString::fromUtf8(text); }

} // namespace

QString TdBindings::libraryPath()
{
    // The variable's path is returned without checking that the file exists. If it cannot be
    // loaded, openHandle() logs a warning and falls back to the process's own symbols.
    const QByteArray env = qgetenv("VESK_TDJSON");
    if (!env.isEmpty())
        return QFile::decodeName(env);
    Dl_info info{};
    // dladdr, given the address of a function from this code, names the binary that contains it.
    // The library is then looked for in that binary's directory.
    if (dladdr(reinterpret_cast<void *>(&TdBindings::libraryPath), &info) && info.dli_fname) {
        const QString beside
            = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + QStringLiteral("/libtdjson.so");
        if (QFileInfo::exists(beside))
            return beside;
    }
    return {};
}

std::unique_ptr<TdBindings> TdBindings::open() { return openPath(libraryPath()); }

std::unique_ptr<TdBindings> TdBindings::openPath(const QString &path)
{
    return std::make_unique<TdBindings>(openHandle(path));
}

TdBindings::TdBindings(void *handle)
{
    // A missing core function throws out of the constructor, so no partly bound object can be
    // used.
    m_createClientId = required<CreateClientIdFn>(handle, "td_create_client_id");
    m_send = required<SendFn>(handle, "td_send");
    m_receive = required<ReceiveFn>(handle, "td_receive");
    m_execute = required<ExecuteFn>(handle, "td_execute");
    m_export = firstAvailable<ExportFn>(handle, "td_vesk_export_session_string", "td_quisto_export_session_string",
                                        m_exportName);
    m_import = firstAvailable<ImportFn>(handle, "td_vesk_import_session_string", "td_quisto_import_session_string",
                                        m_importName);
    m_lastError = firstAvailable<LastErrorFn>(handle, "td_vesk_last_error", "td_quisto_last_error", m_lastErrorName);
    // A library without any of the three gets our own layer; one that has some of them
    // keeps its own set, so that its failures are never explained by another last error.
    if (!m_export && !m_import && !m_lastError) {
        // The plugin is not loaded at this point. hasSessionExport() and hasSessionImport() are
        // therefore true even if it turns out to be absent, and that shows as a StateError on the
        // first call.
        m_export = &layerExport;
        m_import = &layerImport;
        m_lastError = &layerLastError;
        // These names read as if the library exported the functions; usesSessionLayer() tells the
        // two cases apart.
        m_exportName = QStringLiteral("td_vesk_export_session_string");
        m_importName = QStringLiteral("td_vesk_import_session_string");
        m_lastErrorName = QStringLiteral("td_vesk_last_error");
        m_sessionLayer = true;
    }
}

int TdBindings::createClientId() const { return m_createClientId(); }

void TdBindings::send(int clientId, const QByteArray &json) const
{
    // QByteArray keeps a terminating NUL, so the text goes in as it is.
    m_send(clientId, json.constData());
}

std::optional<QByteArray> TdBindings::receive(double timeoutSeconds) const
{
    const char *text = m_receive(timeoutSeconds);
    if (!text)
        return std::nullopt;
    // TDLib owns the text and may free it on a later call, so it is copied here. A null result, as
    // when the timeout passes with nothing to deliver, becomes nullopt above.
    return QByteArray(text);
}

std::optional<QByteArray> TdBindings::receiveUncopied(double timeoutSeconds) const
{
    const char *text = m_receive(timeoutSeconds);
    if (!text)
        return std::nullopt;
    // fromRawData wraps TDLib's memory without copying it. Copying the QByteArray shares the same
    // pointer, so code that keeps the bytes past the next receive needs a deep copy.
    return QByteArray::fromRawData(text, static_cast<qsizetype>(std::strlen(text)));
}

std::optional<QByteArray> TdBindings::execute(const QByteArray &json) const
{
    const char *text = m_execute(json.constData());
    if (!text)
        return std::nullopt;
    return QByteArray(text);
}

QString TdBindings::lastErrorOr(const char *fallback) const
{
    // The fallback is used both when the library has no error function and when that function
    // returns null.
    if (m_lastError) {
        if (const char *text = m_lastError())
            return copyText(text);
    }
    return QString::fromLatin1(fallback);
}

QString TdBindings::exportSessionString(const QString &binlogPath, int apiId, qint64 userId) const
{
    if (!m_export)
        throw UnsupportedOperationError(QStringLiteral("TDLib session string export is unavailable"));
    // The C function gets only a pointer, so the bytes need a named variable that lives until the
    // call returns.
    const QByteArray path = binlogPath.toUtf8();
    const char *result = m_export(path.constData(), apiId, 0, static_cast<long long>(userId));
    if (!result)
        throw StateError(lastErrorOr("Unknown TDLib session string export error"));
    return copyText(result);
}

void TdBindings::importSessionString(const QString &sessionString, const QString &binlogPath) const
{
    if (!m_import)
        throw UnsupportedOperationError(QStringLiteral("TDLib session string import is unavailable"));
    QByteArray session = sessionString.toUtf8();
    const QByteArray path = binlogPath.toUtf8();
    const int rc = m_import(session.constData(), path.constData());
    // Overwrites this UTF-8 copy of the session string once the call is done. It comes before the
    // result check so that a failed import clears it too; the caller's QString is not touched.
    session.fill('\0');
    if (rc != 0)
        throw StateError(lastErrorOr("Unknown TDLib session string import error"));
}
