#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

// The files of summary images: private temporary files, the share sheet, saving, and the
// clipboard. Temporary files are made exclusively with unpredictable names (mode 0600) in a
// folder of the user's cache that only the user may open.
namespace SummaryImageFiles {

// What the platform's share sheet reports.
enum class ShareOutcome { shared, dismissed, unavailable };

// The platform's parts, replaced in tests. The defaults on Linux: no share sheet (it reports
// unavailable), the file dialog, the Downloads folder, and 60 seconds for a shared file.
struct Platform {
    // Offers one file (path, MIME type, the name it is offered under); may throw.
    std::function<QCoro::Task<ShareOutcome>(QString, QString, QString)> shareSheet;
    // Asks where to save (title, suggested name, extension); an empty answer is none.
    std::function<QCoro::Task<QString>(QString, QString, QString)> saveDialog;
    // The Downloads folder, when there is one.
    std::function<std::optional<QString>()> downloadsFolder;
    // How long a shared file is kept after the sheet returns.
    std::chrono::milliseconds shareFileLifetime{60000};

    static Platform defaults();
};

// A file name that ends in ".png": forbidden characters and blank runs folded, at most 80
// characters before the extension, "vesk-summary" when nothing is left.
QString safePngFileName(const QString &name);

// The private temporary folder (tests point it elsewhere).
QString temporaryFolder();
void setTemporaryFolderForTests(const QString &path);

// A new temporary file holding the bytes, named "vesk-summary-", a random part, "-" and the
// safe name; none for empty bytes or when it cannot be written (nothing is left behind).
// The caller owns the file and releases it.
std::optional<QString> writeTemp(const QByteArray &png, const QString &name);
// Removes a temporary file of the folder; other paths are left alone.
void releaseTemp(const QString &path);
// Removes the temporary file after the delay, if it is still there.
void scheduleTempDelete(const QString &path, std::chrono::milliseconds delay);

// Offers the image to the share sheet. None when shared; "cancelled" when dismissed;
// "unavailable" when the platform has no share sheet; "encode_failed" for empty bytes; else
// the failure's text. The file goes after the sheet returns (at once when it fails).
QCoro::Task<std::optional<QString>> share(QByteArray png, QString baseName, Platform platform = Platform::defaults());

// Saves the image where the dialog says, else into the Downloads folder under the first free
// name ("name.png", "name (1).png", ...). None when saved; "cancelled" without a place;
// "encode_failed" for empty bytes; else the failure's text. A file is written whole or not at all.
QCoro::Task<std::optional<QString>> save(QByteArray png, QString baseName, Platform platform = Platform::defaults());

// Puts the image on the clipboard; false when the bytes are no image.
bool copyToClipboard(const QByteArray &png);

} // namespace SummaryImageFiles
