/*
 * Asks the desktop's file manager over D-Bus to select a file, and falls back to opening its
 * folder. reveal checks that the file exists, then waits for the D-Bus reply without blocking the
 * event loop. shared gives the installed revealer if there is one, else a standard one made on
 * first use.
 */
#include "file_reveal.h"

#include <QCoro/QCoroDBus>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcReveal, "vesk.platform.reveal")

namespace {

FileReveal *g_installed = nullptr;

} // namespace

FileReveal::FileReveal()
    : FileReveal(QDBusConnection::sessionBus(), [](const QUrl &folder) { return QDesktopServices::openUrl(folder); })
{}

FileReveal::FileReveal(QDBusConnection bus, FolderOpener openFolder)
    : m_bus(std::move(bus)),
      m_openFolder(std::move(openFolder))
{}

QCoro::Task<bool> FileReveal::reveal(QString path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        co_return false;
    const QString absolute = info.absoluteFilePath();
    if (m_bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // ShowItems takes a list of URIs and a startup id, which is left empty.
        call << QStringList{QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)} << QString();
        QPointer<FileReveal> self(this);
        const QDBusMessage reply = co_await m_bus.asyncCall(call, m_timeoutMs);
        if (!self)
            co_return false;
        // An error reply, which is also how a timeout or an absent file manager arrives, falls
        // through to the folder.
        if (reply.type() == QDBusMessage::ReplyMessage)
            co_return true;
        qCDebug(lcReveal) << "file manager did not answer:" << reply.errorName();
    }
    if (!m_openFolder)
        co_return false;
    // absolutePath is the containing folder, without the file's name.
    co_return m_openFolder(QUrl::fromLocalFile(info.absolutePath()));
}

FileReveal &FileReveal::shared()
{
    if (g_installed)
        return *g_installed;
    static FileReveal standard;
    return standard;
}

void FileReveal::setShared(FileReveal *reveal) { g_installed = reveal; }

QCoro::Task<bool> revealFileInFolder(QString path) { return FileReveal::shared().reveal(std::move(path)); }
