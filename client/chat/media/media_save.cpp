/*
 * Copies a downloaded image to a path chosen in a save dialog, or into Downloads where no dialog
 * exists. saveImageToDevice() waits for the local file, settles the target, then runs the copy on
 * a pool thread and turns its result into an empty optional or an error text.
 * copyWithoutReplacing() tries numbered names, and copyInto() claims each by creating it
 * exclusively. The installed services pointer is shared by the whole process.
 */
#include "media_save.h"

#include "l10n/app_strings.h"

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrent>

Q_LOGGING_CATEGORY(lcMediaSave, "vesk.media.save")

namespace MediaSave {

namespace {

// The plain name and then (1) to (10000) are tried; after that the copy gives up with the last
// name's error.
constexpr int kMaxNumber = 10000;
// Not owned. A running save keeps a reference across its waits, so the object must outlive those
// saves too.
Services *g_installed = nullptr;
// Reading one MiB at a time keeps memory use independent of the image's size.
constexpr qint64 kChunk = 1 << 20;

class DesktopServices : public Services {
public:
    // QFileDialog is a widget and needs a QApplication; under a plain QGuiApplication the cast
    // gives null.
    bool hasSaveDialog() const override { return qobject_cast<QApplication *>(QCoreApplication::instance()); }

    QCoro::Task<std::optional<QString>> askSavePath(QString title, QString suggested, QStringList extensions) override
    {
        auto *dialog = new QFileDialog(nullptr, title);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        const std::optional<QString> downloads = downloadsFolder();
        dialog->setDirectory(downloads.value_or(QDir::homePath()));
        dialog->selectFile(suggested);
        QStringList patterns;
        for (const QString &extension : extensions)
            patterns << QStringLiteral("*.") + extension;
        // For jpg and png the filter reads "(*.jpg *.png)".
        dialog->setNameFilter(QStringLiteral("(%1)").arg(patterns.join(u' ')));
        // With one extension, a typed "cat" becomes "cat.jpg". With several there is no single
        // right suffix, so the name stays as typed.
        if (extensions.size() == 1)
            dialog->setDefaultSuffix(extensions.first());
        // The dialog can be destroyed while the coroutine waits. The guard is then null and the
        // raw pointer must not be touched.
        QPointer<QFileDialog> guard(dialog);
        dialog->open();
        const int result = co_await qCoro(dialog, &QFileDialog::finished);
        if (!guard)
            co_return std::nullopt;
        // value(0) gives an empty string for an empty selection, which then counts as cancelled.
        const QString chosen = result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
        // Deletion is deferred because this code may still be running inside the dialog's own
        // finished signal.
        dialog->deleteLater();
        if (chosen.isEmpty())
            co_return std::nullopt;
        co_return chosen;
    }

    std::optional<QString> downloadsFolder() const override
    {
        // Qt may name a folder that does not exist, hence the directory check.
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            return std::nullopt;
        return folder;
    }
};

struct CopyResult {
    bool written = false;
    QString error;
};

CopyResult copyOffThread(QString source, QString target);

// The number goes before the last extension, which comes out in lower case: "a.b.JPG" with 2 gives
// "a.b (2).jpg". A leading dot starts no extension, so ".x" with 1 gives ".x (1)".
QString numberedName(const QString &name, int number)
{
    if (number == 0)
        return name;
    const QString ext = extension(name);
    return stem(name) + QStringLiteral(" (%1)").arg(number) + (ext.isEmpty() ? QString() : QStringLiteral(".") + ext);
}

// Writes source into a file made for this copy alone (it fails when the name is taken).
// False with the error's text; a partly written file is removed.
bool copyInto(QFile &in, const QString &target, QString *error, bool *taken)
{
    QFile out(target);
    // NewOnly makes the open fail if the name exists. taken then separates that case, where
    // another number can help, from failures such as a missing folder. A dangling link does not
    // count as existing, so it is tested separately.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *taken = QFileInfo::exists(target) || QFileInfo(target).isSymLink();
        *error = out.errorString();
        return false;
    }
    in.seek(0);
    bool ok = true;
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            *error = in.errorString();
            ok = false;
        } else if (out.write(chunk) != chunk.size()) {
            *error = out.errorString();
            ok = false;
        }
    }
    // Writes are buffered, so a full disk may show up only at this point.
    if (ok && !out.flush()) {
        *error = out.errorString();
        ok = false;
    }
    out.close();
    if (!ok || out.error() != QFileDevice::NoError) {
        // An earlier failure has already set the message; only an error from closing is still to
        // be recorded.
        if (ok)
            *error = out.errorString();
        // Reached only after the exclusive create succeeded, so the file removed is this call's
        // own.
        out.remove();
        return false;
    }
    return true;
}

} // namespace

QString basename(const QString &path)
{
    // "a\b/c.png" gives "c.png"; a path that ends in a slash gives an empty name.
    QString slashed = path;
    slashed.replace(u'\\', u'/');
    const qsizetype slash = slashed.lastIndexOf(u'/');
    return slash < 0 ? slashed : slashed.mid(slash + 1);
}

QString extension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1).toLower();
}

QString stem(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

QString suggestedName(const QString &name) { return name.contains(u'.') ? name : name + QStringLiteral(".jpg"); }

QStringList allowedExtensions(const QString &ext)
{
    if (!ext.isEmpty())
        return {ext};
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"),
            QStringLiteral("gif")};
}

std::optional<QString> copyWithoutReplacing(const QString &source, const QString &target, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return std::nullopt;
    }
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    const QString name = info.fileName();
    // Each name is taken by an exclusive create, so a file that appears meanwhile is kept.
    for (int number = 0; number <= kMaxNumber; ++number) {
        const QString candidate = folder.filePath(numberedName(name, number));
        bool taken = false;
        if (copyInto(in, candidate, error, &taken))
            return candidate;
        // Any failure other than a taken name ends the search, since a new number would not cure
        // it.
        if (!taken)
            return std::nullopt;
    }
    return std::nullopt;
}

namespace {

CopyResult copyOffThread(QString source, QString target)
{
    CopyResult result;
    result.written = copyWithoutReplacing(source, target, &result.error).has_value();
    return result;
}

} // namespace

// Created on first use and kept until the process ends.
Services &desktopServices()
{
    static DesktopServices services;
    return services;
}

QCoro::Task<std::optional<QString>> saveImageToDevice(FileDownloads &downloads, Services &services, qint64 fileId)
{
    const std::optional<QString> path = co_await downloads.path(fileId);
    if (!path || path->isEmpty() || !QFileInfo(*path).isFile())
        co_return kDownloadFailed;
    const QString original = basename(*path);
    const QString name = suggestedName(original);
    QString target;
    if (services.hasSaveDialog()) {
        // A cancelled dialog saves nothing. The arguments are locals: temporaries inside a
        // co_await expression are mishandled by the compiler.
        const QString title = AppStrings::t(QStringLiteral("messageActionSaveImage"));
        // Taken from the original name, not the suggested one: "photo" is suggested as
        // "photo.jpg", yet the dialog still offers all five image types.
        const QStringList extensions = allowedExtensions(extension(original));
        const std::optional<QString> chosen = co_await services.askSavePath(title, name, extensions);
        if (!chosen || chosen->isEmpty())
            co_return kCancelled;
        target = *chosen;
    } else {
        const std::optional<QString> folder = services.downloadsFolder();
        if (!folder)
            co_return kCancelled;
        target = QDir(*folder).filePath(name);
    }
    // A plain function, not a lambda: the compiler mishandles a capturing lambda made inside
    // a co_await expression (its captures are destroyed twice).
    const CopyResult copied = co_await QtConcurrent::run(&copyOffThread, *path, target);
    if (!copied.written) {
        qCWarning(lcMediaSave) << "saving an image failed:" << copied.error;
        // Running out of numbers or a failed open normally leaves a text; an empty one must not be
        // returned as if it were an explanation.
        co_return copied.error.isEmpty() ? kDownloadFailed : copied.error;
    }
    qCInfo(lcMediaSave) << "saved an image";
    co_return std::nullopt;
}

Services &services() { return g_installed ? *g_installed : desktopServices(); }

void setServices(Services *services) { g_installed = services; }

QCoro::Task<std::optional<QString>> saveImageToDevice(qint64 fileId)
{
    co_return co_await saveImageToDevice(FileDownloads::shared(), services(), fileId);
}

} // namespace MediaSave
