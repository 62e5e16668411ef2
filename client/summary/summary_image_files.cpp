/*
 * Carries the PNG bytes of a summary image out of the app: to a share sheet, a chosen file, the
 * Downloads folder or the clipboard. share() writes a private temporary file first, because the
 * sheet takes a path, and removes it afterwards; save() writes straight to its target. Both take
 * their platform parts as functions and return no value on success or a text on failure, turning
 * exceptions from the helpers into that text. All temporary files live in one folder object, which
 * also does their removal.
 */
#include "summary_image_files.h"

#include "platform/private_temp_folder.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcSummary)

namespace SummaryImageFiles {

namespace {

constexpr qint64 kLeftoverSeconds = 24 * 3600;

PrivateTempFolder &folder()
{
    // Made on first use and shared by all functions here, so that a folder set for tests applies
    // to writing and releasing alike.
    static PrivateTempFolder images(QStringLiteral("summary"));
    return images;
}

// A new file in the private folder: O_EXCL, mode 0600, the X's random.
std::optional<QString> createTemp(const QString &prefix, const QString &suffix, const QByteArray &bytes)
{
    const QString dir = folder().directory();
    if (!QFileInfo(dir).isDir())
        return std::nullopt;
    // Files whose removal a quit cut short go a day later.
    folder().sweep(kLeftoverSeconds);
    QTemporaryFile file(dir + u'/' + prefix + QStringLiteral("XXXXXXXXXXXX") + suffix);
    // Until the bytes are written in full, each early return destroys the file object and with it
    // the file on disk.
    file.setAutoRemove(true);
    if (!file.open()) {
        qCWarning(lcSummary) << "cannot create a summary image file:" << file.errorString();
        return std::nullopt;
    }
    // The flush brings out errors that buffering would hide, such as a full disk, before the path
    // is handed on.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        qCWarning(lcSummary) << "cannot write a summary image file:" << file.errorString();
        return std::nullopt;
    }
    // From here the file outlives this object, and whoever receives the path has to release it.
    file.setAutoRemove(false);
    return file.fileName();
}

// Writes the bytes whole to the path, replacing what the user chose to replace.
void writeWhole(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a side file and puts it in place on commit. If a step fails, a file
    // already at the path keeps its old content.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

// Writes the bytes to a new file at the path; false when a file is already there.
bool writeNew(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // NewOnly makes the test for an existing file and the creation one step, so a file that
    // appears in between is never overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // exists() follows links and is false for a dangling one, so a link is tested separately;
        // it takes up the name too.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            return false;
        throw std::runtime_error(file.errorString().toStdString());
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // The error text is read before close() and remove(), which could change it. The partial
        // file is removed so that the name becomes free again.
        const QString error = file.errorString();
        file.close();
        QFile::remove(path);
        throw std::runtime_error(error.toStdString());
    }
    return true;
}

QCoro::Task<ShareOutcome> noShareSheet(QString, QString, QString) { co_return ShareOutcome::unavailable; }

QCoro::Task<QString> fileDialog(QString title, QString suggestedName, QString extension)
{
    const QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    co_return QFileDialog::getSaveFileName(nullptr, title,
                                           start.isEmpty() ? suggestedName : start + u'/' + suggestedName,
                                           QStringLiteral("PNG (*.%1)").arg(extension));
}

std::optional<QString> downloads()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return std::nullopt;
    return path;
}

} // namespace

Platform Platform::defaults()
{
    Platform p;
    p.shareSheet = noShareSheet;
    p.saveDialog = fileDialog;
    p.downloadsFolder = downloads;
    return p;
}

QString safePngFileName(const QString &name)
{
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|\\n\\r]+"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // The order matters. The extension goes first, so "Plan.PNG" gives "Plan.png" and not
    // "Plan.PNG.png". Line breaks become "_" before blanks are folded. "Q3: a/b.png" ends as "Q3_
    // a_b.png".
    QString out = name.trimmed();
    if (out.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        out.chop(4);
    out.replace(forbidden, QStringLiteral("_"));
    out.replace(blanks, QStringLiteral(" "));
    out = out.trimmed();
    if (out.size() > 80)
        out = out.left(80).trimmed();
    // A name of dots alone would name a folder.
    if (out.isEmpty() || out == u"." || out == u"..")
        out = QStringLiteral("vesk-summary");
    return out + QStringLiteral(".png");
}

QString temporaryFolder() { return folder().directory(); }

void setTemporaryFolderForTests(const QString &path) { folder().setDirectoryForTests(path); }

std::optional<QString> writeTemp(const QByteArray &png, const QString &name)
{
    if (png.isEmpty())
        return std::nullopt;
    return createTemp(QStringLiteral("vesk-summary-"), u'-' + safePngFileName(name), png);
}

void releaseTemp(const QString &path) { folder().release(path); }

void scheduleTempDelete(const QString &path, std::chrono::milliseconds delay)
{
    // The path is captured by value because the caller's string may be gone when the timer fires.
    // With the application as context, the timer doesn't fire once that object is destroyed.
    QTimer::singleShot(delay, QCoreApplication::instance(), [path] { folder().release(path); });
}

QCoro::Task<std::optional<QString>> share(QByteArray png, QString baseName, Platform platform)
{
    if (png.isEmpty())
        co_return QStringLiteral("encode_failed");
    const std::optional<QString> file = createTemp(QStringLiteral("vesk-summary-share-"), QStringLiteral(".png"), png);
    if (!file)
        co_return QStringLiteral("The image file cannot be written");
    ShareOutcome outcome;
    try {
        outcome = co_await platform.shareSheet(*file, QStringLiteral("image/png"), safePngFileName(baseName));
    } catch (const std::exception &e) {
        qCDebug(lcSummary).noquote() << "summary share sheet failed: " + QString::fromUtf8(e.what());
        folder().release(*file);
        co_return QString::fromUtf8(e.what());
    }
    // The file stays for a while whatever the outcome, dismissed and unavailable included; only an
    // exception from the sheet removes it at once.
    scheduleTempDelete(*file, platform.shareFileLifetime);
    switch (outcome) {
    case ShareOutcome::shared:
        co_return std::nullopt;
    case ShareOutcome::dismissed:
        co_return QStringLiteral("cancelled");
    case ShareOutcome::unavailable:
        co_return QStringLiteral("unavailable");
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> save(QByteArray png, QString baseName, Platform platform)
{
    if (png.isEmpty())
        co_return QStringLiteral("encode_failed");
    const QString name = safePngFileName(baseName);
    // safePngFileName() always ends its result in ".png", so dropping four characters leaves the
    // bare name for the numbered variants.
    const QString stem = name.chopped(4);
    try {
        const QString chosen = co_await platform.saveDialog(QStringLiteral("Save Image"), name, QStringLiteral("png"));
        // An empty answer from the dialog leads on to the Downloads folder; "cancelled" is
        // returned only if there is no such folder either.
        if (!chosen.isEmpty()) {
            writeWhole(chosen, png);
            co_return std::nullopt;
        }
        const std::optional<QString> target = platform.downloadsFolder ? platform.downloadsFolder() : std::nullopt;
        if (!target)
            co_return QStringLiteral("cancelled");
        const QDir dir(*target);
        if (writeNew(dir.filePath(name), png))
            co_return std::nullopt;
        // writeNew() returns false only for a taken name, so the loop moves on from "name (1).png"
        // to "name (2).png" and so forth up to 9999. Other errors throw and end the search at
        // once.
        for (int n = 1; n < 10000; ++n) {
            if (writeNew(dir.filePath(stem + QStringLiteral(" (%1).png").arg(n)), png))
                co_return std::nullopt;
        }
        co_return QStringLiteral("No free file name in the Downloads folder");
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
}

bool copyToClipboard(const QByteArray &png)
{
    // Decoding first rejects bytes that are no PNG before the current clipboard content is
    // replaced.
    const QImage image = QImage::fromData(png, "PNG");
    if (image.isNull())
        return false;
    auto *data = new QMimeData;
    data->setImageData(image);
    // The original bytes are offered next to the decoded image, so a program that asks for
    // image/png can get them as they are.
    data->setData(QStringLiteral("image/png"), png);
    // The clipboard takes ownership of the data object, which must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

} // namespace SummaryImageFiles
