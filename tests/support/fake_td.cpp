/*
 * Opens a build of the scripted library by path and hands out the control object it exports,
 * keeping the one for the default build after the first lookup.
 */
#include "fake_td.h"
#include "tdlib/td_library_flags.h"

#include <QFile>
#include <dlfcn.h>
#include <stdexcept>

FakeTdControl *fakeTdAt(const QString &libraryPath)
{
    // The same flags as the app's binding, so that both share one loaded copy.
    void *handle = dlopen(QFile::encodeName(libraryPath).constData(), kTdLibraryOpenFlags);
    if (!handle)
        throw std::runtime_error(std::string("cannot load the scripted TDLib: ") + dlerror());
    using ControlFn = FakeTdControl *(*)();
    auto control = reinterpret_cast<ControlFn>(dlsym(handle, "vesk_fake_td_control"));
    // A library that loads but lacks the control symbol ends here.
    if (!control)
        throw std::runtime_error("the library is not the scripted TDLib");
    // The handle is never closed, so the library's code and the returned object stay mapped.
    return control();
}

FakeTdControl &fakeTd()
{
    // Looked up on first use; if that throws, the static stays uninitialised and the next call
    // tries again.
    static FakeTdControl *control = fakeTdAt(fakeTdPath());
    return *control;
}

QString fakeTdPath() { return QStringLiteral(VESK_FAKE_TDJSON_DIR "/libvesk_fake_tdjson.so"); }
QString fakeTdBarePath() { return QStringLiteral(VESK_FAKE_TDJSON_DIR "/libvesk_fake_tdjson_bare.so"); }
QString fakeTdLegacyPath() { return QStringLiteral(VESK_FAKE_TDJSON_DIR "/libvesk_fake_tdjson_legacy.so"); }
QString fakeTdBothPath() { return QStringLiteral(VESK_FAKE_TDJSON_DIR "/libvesk_fake_tdjson_both.so"); }
QString fakeTdNoLastErrorPath() { return QStringLiteral(VESK_FAKE_TDJSON_DIR "/libvesk_fake_tdjson_nolasterror.so"); }
QString realTdPath() { return QStringLiteral(VESK_REAL_TDJSON_PATH); }
