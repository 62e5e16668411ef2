// Summary image files: names, private temporary files, sharing, saving, the clipboard.
#include "summary/summary_image_files.h"
#include "support/await_task.h"
#include "support/test_wait.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace std::chrono_literals;
using SummaryImageFiles::ShareOutcome;

namespace {

// Follows a PNG through name cleaning, private temporary files, the share sheet, the save dialog
// and the clipboard. The fixture moves the temporary folder into a directory of its own and builds
// a platform whose callbacks record what they are offered and answer from values the test sets.
// Sharing and saving return no value on success and a reason as text otherwise, so the tests check
// that answer together with the files found on disk.
QByteArray png()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class SummaryFiles : public testing::Test {
protected:
    // The private folder is only named here; writing the first temporary file creates it.
    void SetUp() override { SummaryImageFiles::setTemporaryFolderForTests(temp.path() + "/private"); }
    // The folder setting is shared state outside the fixture, so it is reset before the next test.
    void TearDown() override { SummaryImageFiles::setTemporaryFolderForTests({}); }
    // A folder that does not exist yet lists as empty.
    QStringList tempFiles() const { return QDir(temp.path() + "/private").entryList(QDir::Files); }
    // The callbacks capture this, so the returned platform must not outlive the fixture. They read
    // chosen and hasDownloads when called, so a test can change these after building it. An empty
    // outcome will do when only saving is tested, since just the share sheet calls it.
    SummaryImageFiles::Platform platform(std::function<ShareOutcome()> outcome)
    {
        SummaryImageFiles::Platform p;
        p.shareSheet = [this, outcome](QString path, QString mime, QString name) -> QCoro::Task<ShareOutcome> {
            offered = {path, mime, name};
            // Noted during the call, because the file is removed after the sheet returns.
            offeredExisted = QFileInfo::exists(path);
            // May throw, in which case the error passes through the coroutine to the code awaiting
            // the sheet.
            co_return outcome();
        };
        p.saveDialog = [this](QString title, QString name, QString extension) -> QCoro::Task<QString> {
            asked = {title, name, extension};
            co_return QString(chosen); // a copy: the task takes what it returns
        };
        p.downloadsFolder = [this]() -> std::optional<QString> {
            if (!hasDownloads)
                return std::nullopt;
            return downloads.path();
        };
        // Short enough for a test to wait until the shared file has been deleted.
        p.shareFileLifetime = 50ms;
        return p;
    }

    QTemporaryDir temp;
    QTemporaryDir downloads;
    QStringList offered;
    bool offeredExisted = false;
    QStringList asked;
    QString chosen;
    bool hasDownloads = true;
};

} // namespace

// A run of forbidden characters becomes a single underscore: the nine between a and b in the third
// case give "a _ b". Whitespace runs shrink to one space, an existing extension is replaced and
// not doubled, and the limit of 80 characters applies before .png is added. A name with nothing
// usable left falls back to vesk-summary.
TEST(SummaryFileNames, SafeNames)
{
    const QList<QPair<QString, QString>> cases{
        {"vesk-summary-a/b:c \"d", "vesk-summary-a_b_c _d.png"},
        {"Report.PNG", "Report.png"},
        {"  a \\/:*?\"<>| b\n\r  ", "a _ b.png"},
        {"tab\tand   spaces", "tab and spaces.png"},
        {QString(100, 'x'), QString(80, 'x') + ".png"},
        {"   ", "vesk-summary.png"},
        {"..", "vesk-summary.png"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(SummaryImageFiles::safePngFileName(in), out) << in.toStdString();
}

TEST_F(SummaryFiles, TemporaryFilesArePrivateAndUnpredictable)
{
    const auto a = SummaryImageFiles::writeTemp(png(), "daily-42");
    const auto b = SummaryImageFiles::writeTemp(png(), "daily-42");
    ASSERT_TRUE(a && b);
    // Equal bytes and equal names still give two paths, so a second write cannot replace the
    // first.
    EXPECT_NE(*a, *b);
    for (const QString &path : {*a, *b}) {
        const QFileInfo info(path);
        EXPECT_EQ(QDir::cleanPath(info.absolutePath()), QDir::cleanPath(temp.path() + "/private"));
        EXPECT_TRUE(info.fileName().startsWith("vesk-summary-"));
        EXPECT_TRUE(info.fileName().endsWith("-daily-42.png"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The mask strips the file type bits from the mode; what remains is read and write for the
        // owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0600);
    }
    struct stat dir {};
    ASSERT_EQ(::stat(QFile::encodeName(temp.path() + "/private").constData(), &dir), 0);
    EXPECT_EQ(dir.st_mode & 0777, 0700);
    // Empty image data gives no path.
    EXPECT_FALSE(SummaryImageFiles::writeTemp({}, "x").has_value());

    // Only the folder's own files are released.
    QFile outside(temp.path() + "/keep.png");
    // This file lies beside the private folder, not in it, so releasing it must leave it alone.
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    SummaryImageFiles::releaseTemp(outside.fileName());
    SummaryImageFiles::releaseTemp(*a);
    EXPECT_TRUE(outside.exists());
    EXPECT_FALSE(QFileInfo::exists(*a));
}

TEST_F(SummaryFiles, ShareOutcomes)
{
    // An answer without a value means success. A sheet that throws has its message passed on as
    // the answer.
    struct Case {
        const char *name;
        std::function<ShareOutcome()> outcome;
        std::optional<QString> answer;
    };
    const QList<Case> cases{
        {"shared", [] { return ShareOutcome::shared; }, std::nullopt},
        {"dismissed", [] { return ShareOutcome::dismissed; }, QString("cancelled")},
        {"no share sheet", [] { return ShareOutcome::unavailable; }, QString("unavailable")},
        {"the sheet fails", []() -> ShareOutcome { throw std::runtime_error("portal gone"); }, QString("portal gone")},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(awaitTask(SummaryImageFiles::share(png(), "vesk-summary-Team", platform(k.outcome))), k.answer)
            << k.name;
        // Each call overwrites this flag, so every round checks its own file.
        EXPECT_TRUE(offeredExisted) << k.name;
        EXPECT_EQ(offered.value(1), "image/png");
        EXPECT_EQ(offered.value(2), "vesk-summary-Team.png");
        // The file goes: at once when the sheet failed, else a little after it returned.
        EXPECT_TRUE(waitUntil([&] { return tempFiles().isEmpty(); })) << k.name;
    }
    // Empty data is answered with encode_failed although the sheet would have reported success.
    EXPECT_EQ(awaitTask(SummaryImageFiles::share({}, "x", platform([] { return ShareOutcome::shared; }))),
              "encode_failed");
    // On this platform there is no share sheet: unavailable, never success.
    EXPECT_EQ(awaitTask(SummaryImageFiles::share(png(), "x")), "unavailable");
}

TEST_F(SummaryFiles, SavingWhereTheDialogSaysOrIntoDownloads)
{
    const SummaryImageFiles::Platform p = platform({});
    chosen = temp.path() + "/picked.png";
    EXPECT_EQ(awaitTask(SummaryImageFiles::save(png(), "Team: week", p)), std::nullopt);
    // The dialog gets the cleaned name, with the colon turned into an underscore, and the
    // extension without its dot.
    EXPECT_EQ(asked, QStringList({"Save Image", "Team_ week.png", "png"}));
    QFile picked(chosen);
    ASSERT_TRUE(picked.open(QIODevice::ReadOnly));
    EXPECT_EQ(picked.readAll(), png());

    // With no path from the dialog, saving goes to the downloads folder.
    chosen.clear();
    EXPECT_EQ(awaitTask(SummaryImageFiles::save(png(), "Team", p)), std::nullopt);
    EXPECT_EQ(awaitTask(SummaryImageFiles::save(png(), "Team", p)), std::nullopt);
    EXPECT_EQ(awaitTask(SummaryImageFiles::save(png(), "Team", p)), std::nullopt);
    // Three saves under one name keep all three files by numbering the later ones. The listing is
    // sorted by name, and a space sorts before a dot, so Team.png comes last.
    EXPECT_EQ(QDir(downloads.path()).entryList(QDir::Files), QStringList({"Team (1).png", "Team (2).png", "Team.png"}));
    EXPECT_TRUE(tempFiles().isEmpty()) << "nothing is left in the temporary folder: "
                                       << tempFiles().join(' ').toStdString();

    hasDownloads = false;
    // Neither a chosen path nor a downloads folder is left, which is reported like a cancelled
    // dialog.
    EXPECT_EQ(awaitTask(SummaryImageFiles::save(png(), "Team", platform({}))), "cancelled");
    EXPECT_EQ(awaitTask(SummaryImageFiles::save({}, "Team", p)), "encode_failed");
    chosen = temp.path() + "/no-such-folder/x.png";
    // value_or turns success into an empty text, so this fails on a reported success as well as on
    // an error without a message.
    EXPECT_NE(awaitTask(SummaryImageFiles::save(png(), "Team", platform({}))).value_or(""), "");
}

// The clipboard must hold a decoded image, hence the size check. Bytes that do not decode make the
// copy return false.
TEST_F(SummaryFiles, CopiesTheImageToTheClipboard)
{
    EXPECT_TRUE(SummaryImageFiles::copyToClipboard(png()));
    const QImage copied = qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
    EXPECT_EQ(copied.size(), QSize(4, 4));
    EXPECT_FALSE(SummaryImageFiles::copyToClipboard("not a png"));
}
