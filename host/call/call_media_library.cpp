/*
 * Finds the call-media library, loads it at run time and presents it behind one interface.
 * configuredPath() chooses the file and open() loads it and looks up its functions by name. If the
 * path, the load or a function is missing, open() returns an object that refuses calls, so callers
 * get a usable object and no null in either case. With a full set of functions it returns an
 * object that passes each call straight on to the library.
 */
#include "call_media_library.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <dlfcn.h>

Q_DECLARE_LOGGING_CATEGORY(lcCallMedia)

namespace {

// Returned at once by the refusing library in place of a result from the real one.
constexpr int kRefused = -1;

// No library: every call is refused at once, so no completion ever comes.
class UnavailableLibrary final : public CallMediaLibrary {
public:
    bool isAvailable() const override { return false; }
    void registerLogger(CallMediaLogCallback) override {}
    int getProtocol(CallMediaProtocol *) override { return kRefused; }
    // Handle 0 means no call, and CallMediaContext::sendIfCurrent() sends nothing for it.
    CallMediaHandle init() override { return 0; }
    void destroy(CallMediaHandle) override {}
    int onSignalingData(CallMediaHandle, CallMediaSignalingCallback, void *) override { return kRefused; }
    int onConnectionChange(CallMediaHandle, CallMediaConnectionCallback, void *) override { return kRefused; }
    int onFrames(CallMediaHandle, CallMediaFramesCallback, void *) override { return kRefused; }
    int createP2p(CallMediaHandle, int64_t, CallMediaCompletion) override { return kRefused; }
    int setStreamSources(CallMediaHandle, int64_t, int32_t, CallMediaDescription, CallMediaCompletion) override
    {
        return kRefused;
    }
    int skipExchange(CallMediaHandle, int64_t, const uint8_t *, int32_t, bool, CallMediaCompletion) override
    {
        return kRefused;
    }
    int connectP2p(CallMediaHandle, int64_t, const CallMediaServer *, uint64_t, const char **, uint64_t, bool,
                   CallMediaCompletion) override
    {
        return kRefused;
    }
    int mute(CallMediaHandle, int64_t, CallMediaCompletion) override { return kRefused; }
    int unmute(CallMediaHandle, int64_t, CallMediaCompletion) override { return kRefused; }
    int sendSignalingData(CallMediaHandle, int64_t, const uint8_t *, int32_t, CallMediaCompletion) override
    {
        return kRefused;
    }
    int sendExternalFrame(CallMediaHandle, int64_t, int32_t, const uint8_t *, int32_t, CallMediaFrameData,
                          CallMediaCompletion) override
    {
        return kRefused;
    }
    int stop(CallMediaHandle, int64_t, CallMediaCompletion) override { return kRefused; }
};

// The library's entry points, filled in by open(). A LoadedLibrary is made only when none of them
// is null, which is why its methods call them unchecked. A new entry needs a field here, a
// resolve() line in open() and a method in both classes.
struct Functions {
    ntg_register_logger_fn registerLogger = nullptr;
    ntg_get_protocol_fn getProtocol = nullptr;
    ntg_init_fn init = nullptr;
    ntg_destroy_fn destroy = nullptr;
    ntg_on_signaling_data_fn onSignalingData = nullptr;
    ntg_on_connection_change_fn onConnectionChange = nullptr;
    ntg_on_frames_fn onFrames = nullptr;
    ntg_create_p2p_fn createP2p = nullptr;
    ntg_set_stream_sources_fn setStreamSources = nullptr;
    ntg_skip_exchange_fn skipExchange = nullptr;
    ntg_connect_p2p_fn connectP2p = nullptr;
    ntg_mute_fn mute = nullptr;
    // Has the same signature as mute, so it shares that function type.
    ntg_mute_fn unmute = nullptr;
    ntg_send_signaling_data_fn sendSignalingData = nullptr;
    ntg_send_external_frame_fn sendExternalFrame = nullptr;
    ntg_stop_fn stop = nullptr;
};

// A library opened with dlopen; the handle stays open for the process, since the library's
// threads may outlive any instance.
class LoadedLibrary final : public CallMediaLibrary {
public:
    // Copies the table, so the caller's own may go out of scope.
    explicit LoadedLibrary(const Functions &f) : m_f(f) {}

    bool isAvailable() const override { return true; }
    void registerLogger(CallMediaLogCallback callback) override { m_f.registerLogger(callback); }
    int getProtocol(CallMediaProtocol *protocol) override { return m_f.getProtocol(protocol); }
    CallMediaHandle init() override { return m_f.init(); }
    void destroy(CallMediaHandle handle) override { m_f.destroy(handle); }
    // The context pointer is handed on as it is: nothing here keeps its target alive, so the
    // caller must do so for as long as callbacks can come. The same holds for the two
    // registrations below.
    int onSignalingData(CallMediaHandle h, CallMediaSignalingCallback cb, void *context) override
    {
        return m_f.onSignalingData(h, cb, context);
    }
    int onConnectionChange(CallMediaHandle h, CallMediaConnectionCallback cb, void *context) override
    {
        return m_f.onConnectionChange(h, cb, context);
    }
    int onFrames(CallMediaHandle h, CallMediaFramesCallback cb, void *context) override
    {
        return m_f.onFrames(h, cb, context);
    }
    int createP2p(CallMediaHandle h, int64_t call, CallMediaCompletion done) override
    {
        return m_f.createP2p(h, call, done);
    }
    int setStreamSources(CallMediaHandle h, int64_t call, int32_t mode, CallMediaDescription description,
                         CallMediaCompletion done) override
    {
        return m_f.setStreamSources(h, call, mode, description, done);
    }
    int skipExchange(CallMediaHandle h, int64_t call, const uint8_t *key, int32_t keyLength, bool outgoing,
                     CallMediaCompletion done) override
    {
        return m_f.skipExchange(h, call, key, keyLength, outgoing, done);
    }
    int connectP2p(CallMediaHandle h, int64_t call, const CallMediaServer *servers, uint64_t serverCount,
                   const char **versions, uint64_t versionCount, bool p2pAllowed, CallMediaCompletion done) override
    {
        return m_f.connectP2p(h, call, servers, serverCount, versions, versionCount, p2pAllowed, done);
    }
    int mute(CallMediaHandle h, int64_t call, CallMediaCompletion done) override { return m_f.mute(h, call, done); }
    int unmute(CallMediaHandle h, int64_t call, CallMediaCompletion done) override { return m_f.unmute(h, call, done); }
    int sendSignalingData(CallMediaHandle h, int64_t call, const uint8_t *data, int32_t length,
                          CallMediaCompletion done) override
    {
        return m_f.sendSignalingData(h, call, data, length, done);
    }
    int sendExternalFrame(CallMediaHandle h, int64_t call, int32_t device, const uint8_t *data, int32_t length,
                          CallMediaFrameData info, CallMediaCompletion done) override
    {
        return m_f.sendExternalFrame(h, call, device, data, length, info, done);
    }
    int stop(CallMediaHandle h, int64_t call, CallMediaCompletion done) override { return m_f.stop(h, call, done); }

private:
    Functions m_f;
};

// Looks up one function and casts it to the type deduced from the slot, so a wrong field type in
// Functions is not noticed by the compiler. A name that is not found is added to the list, which
// lets open() report all the gaps in one message.
template <typename Fn> bool resolve(void *handle, const char *name, Fn &slot, QStringList &missing)
{
    slot = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!slot)
        missing << QString::fromLatin1(name);
    return slot != nullptr;
}

} // namespace

QString CallMediaLibrary::configuredPath()
{
    // The variable wins over the file beside the program and is not checked for existence; a wrong
    // path shows up when open() fails to load it.
    const QByteArray env = qgetenv("VESK_CALL_MEDIA_LIBRARY");
    if (!env.isEmpty())
        return QFile::decodeName(env);
    Dl_info info{};
    // Asks the dynamic linker which file contains this very function, so the search starts from
    // the program or shared object holding this code and not from the working directory. For
    // /opt/app/bin/host it tries /opt/app/bin/../lib/libntgcalls.so, which becomes
    // /opt/app/lib/libntgcalls.so if it exists.
    if (dladdr(reinterpret_cast<void *>(&CallMediaLibrary::configuredPath), &info) && info.dli_fname) {
        const QString beside
            = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + QStringLiteral("/../lib/libntgcalls.so");
        if (QFileInfo::exists(beside))
            return QFileInfo(beside).canonicalFilePath();
    }
    return {};
}

std::shared_ptr<CallMediaLibrary> CallMediaLibrary::open(const QString &path)
{
    // configuredPath() gives an empty path when it finds nothing, and CallMediaContext passes one
    // when its opener yields no library.
    if (path.isEmpty()) {
        qCInfo(lcCallMedia) << "no call-media library is set; call media is unavailable";
        return std::make_shared<UnavailableLibrary>();
    }
    // RTLD_NOW binds the library's own undefined symbols during the load, so an unmet dependency
    // fails here and not in the middle of a call. RTLD_LOCAL keeps its symbols from being used to
    // resolve those of libraries loaded later.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        qCWarning(lcCallMedia).noquote() << "cannot load the call-media library" << path << ":" << dlerror();
        return std::make_shared<UnavailableLibrary>();
    }
    Functions f;
    // The results of resolve() are ignored below; this list alone decides whether the library is
    // usable.
    QStringList missing;
    resolve(handle, "ntg_register_logger", f.registerLogger, missing);
    resolve(handle, "ntg_get_protocol", f.getProtocol, missing);
    resolve(handle, "ntg_init", f.init, missing);
    resolve(handle, "ntg_destroy", f.destroy, missing);
    resolve(handle, "ntg_on_signaling_data", f.onSignalingData, missing);
    resolve(handle, "ntg_on_connection_change", f.onConnectionChange, missing);
    resolve(handle, "ntg_on_frames", f.onFrames, missing);
    resolve(handle, "ntg_create_p2p", f.createP2p, missing);
    resolve(handle, "ntg_set_stream_sources", f.setStreamSources, missing);
    resolve(handle, "ntg_skip_exchange", f.skipExchange, missing);
    resolve(handle, "ntg_connect_p2p", f.connectP2p, missing);
    resolve(handle, "ntg_mute", f.mute, missing);
    resolve(handle, "ntg_unmute", f.unmute, missing);
    resolve(handle, "ntg_send_signaling_data", f.sendSignalingData, missing);
    resolve(handle, "ntg_send_external_frame", f.sendExternalFrame, missing);
    resolve(handle, "ntg_stop", f.stop, missing);
    if (!missing.isEmpty()) {
        qCWarning(lcCallMedia).noquote() << "the call-media library" << path << "lacks" << missing.join(u", ");
        // Closing is possible here because none of the looked-up functions has been called and the
        // table is dropped with this return.
        dlclose(handle);
        return std::make_shared<UnavailableLibrary>();
    }
    // The handle is not passed on, so nothing can close the library later and the function
    // pointers stay valid.
    return std::make_shared<LoadedLibrary>(f);
}
