#pragma once

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

// Shows a local file selected in the desktop's file manager: the freedesktop
// FileManager1.ShowItems call on the session bus, else the file's folder opened by the
// desktop's default handler. Nothing goes through a shell.
class FileReveal : public QObject {
    Q_OBJECT
public:
    // Opens a local folder; true when the desktop took it.
    using FolderOpener = std::function<bool(const QUrl &folder)>;

    // Over the session bus and QDesktopServices.
    FileReveal();
    FileReveal(QDBusConnection bus, FolderOpener openFolder);

    // True when the file exists and the file manager was asked to select it (or its folder
    // was opened); false for a missing file, when neither worked, and when the revealer is
    // destroyed before the file manager answers.
    QCoro::Task<bool> reveal(QString path);

    // The process's revealer; tests install their own.
    static FileReveal &shared();
    static void setShared(FileReveal *reveal);

    // How long the file manager may take to answer (5 s).
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

private:
    QDBusConnection m_bus;
    FolderOpener m_openFolder;
    int m_timeoutMs = 5000;
};

// FileReveal::shared().reveal(path).
QCoro::Task<bool> revealFileInFolder(QString path);
