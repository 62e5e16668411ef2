/*
 * Loads plugin libraries from the folder of the app's own library and looks up symbols in them.
 * Each file name gets one QLibrary, kept in a static table and never deleted.
 */
#include "library_plugin.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QLoggingCategory>
#include <QMutex>

#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcPlugins, "vesk.plugins")

namespace {

QString libraryFolder()
{
    Dl_info info{};
    // dladdr tells which loaded file holds this function, and so where the plugins sit.
    if (dladdr(reinterpret_cast<void *>(&resolvePluginSymbol), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace

void *resolvePluginSymbol(const char *fileName, const char *symbol)
{
    static QMutex mutex;
    static QHash<QString, QLibrary *> loaded;
    // Held through loading too, so two threads cannot both create the same entry.
    QMutexLocker lock(&mutex);
    const QString name = QString::fromLatin1(fileName);
    QLibrary *&library = loaded[name];
    if (!library) {
        static const QString folder = libraryFolder();
        if (folder.isEmpty()) {
            qCWarning(lcPlugins) << "cannot tell where the app's libraries are; not loading" << name;
            return nullptr;
        }
        library = new QLibrary(QDir(folder).filePath(name));
    }
    // The first resolve also loads the library.
    void *resolved = reinterpret_cast<void *>(library->resolve(symbol));
    if (!resolved)
        qCWarning(lcPlugins).noquote() << "plugin" << name << "not loaded:" << library->errorString();
    return resolved;
}
