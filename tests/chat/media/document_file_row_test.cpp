/*
 * Drives the state object behind a file row through a fake download service and reads back its
 * phase, texts and toasts, and the paths and links it hands out. The fixture builds rows whose
 * reveal and open callbacks record their argument in lists the tests compare. The usual course is
 * a tap, then progress() and finish() on the fake, then the checks. A download's answer comes
 * through a coroutine, so tests wait for a condition before reading results, and call settle()
 * where nothing is meant to change.
 */
#include "chat/media/document_file_row_state.h"
#include "chat/media/file_open_guard.h"

#include "fake_downloads.h"

#include "support/await_task.h"
#include "support/test_wait.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DocumentFileRowTest : public testing::Test {
protected:
    std::unique_ptr<DocumentFileRowState> row(qint64 fileId = 7, qint64 size = 12288, bool downloaded = false)
    {
        // The callbacks capture the fixture, which outlives the rows because they are locals of
        // the test bodies. The reveal notes the path before it decides, so a refused or missing
        // file still appears in revealed.
        auto state = std::make_unique<DocumentFileRowState>(
            files,
            [this](QString path) -> QCoro::Task<bool> {
                revealed << path;
                co_return revealWorks &&QFile::exists(path);
            },
            [this](const QUrl &url) {
                opened << url;
                return true;
            });
        // Connected before setDocument so that no toast can slip by unrecorded.
        QObject::connect(state.get(), &DocumentFileRowState::toastShown, state.get(),
                         [this](const QString &key) { toasts << key; });
        state->setDocument(fileId, QStringLiteral("trip-plan.pdf"), size, downloaded);
        return state;
    }
    QString makeFile(const QString &name)
    {
        // The 12288 bytes match the default size in row(). QFile closes when it goes out of scope,
        // so the content is on disk before the caller uses the path.
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(12288, 'x'));
        return path;
    }
    // One pass over the pending events. A test that expects no change has no condition to wait
    // for, so it runs this and then checks.
    void settle() { QCoreApplication::processEvents(); }

    FakeDownloads files;
    QTemporaryDir dir;
    QStringList revealed;
    QList<QUrl> opened;
    QStringList toasts;
    bool revealWorks = true;
};

} // namespace

TEST(DocumentFileRowSizes, Table)
{
    // The unit is picked from the byte count before rounding: 1048575 is still below 1 MB, and
    // 1048575 / 1024 = 1023.999 rounds to "1024.0 KB". Zero and negative sizes both read "0 B",
    // and GB has two decimals where KB and MB have one.
    const std::pair<qint64, const char *> cases[] = {
        {-5, "0 B"},
        {0, "0 B"},
        {1, "1 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {1073741823, "1024.0 MB"},
        {1073741824, "1.00 GB"},
        {3221225472, "3.00 GB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(DocumentFileRowState::formatBytes(bytes), QString::fromUtf8(text)) << bytes;
}

TEST_F(DocumentFileRowTest, DownloadsWithProgressThenReveals)
{
    auto state = row();
    EXPECT_EQ(state->phase(), DocumentFileRowState::Idle);
    EXPECT_EQ(state->sizeText() + state->actionText(), "12.0 KB - Download");

    state->tapRow();
    // At once: 0 B of the total and an indeterminate ring.
    EXPECT_EQ(state->phase(), DocumentFileRowState::Downloading);
    EXPECT_EQ(state->sizeText(), "0 B / 12.0 KB");
    EXPECT_EQ(state->actionText(), "");
    // A negative progress stands for the indeterminate ring; real fractions start with the first
    // active record, here 3072 / 12288 = 0.25.
    EXPECT_LT(state->progress(), 0);
    // An inactive record before the first progress does not reset the row.
    files.progress(7, 0, 0, false, false);
    EXPECT_EQ(state->phase(), DocumentFileRowState::Downloading);
    files.progress(7, 3072, 12288, true, false);
    EXPECT_DOUBLE_EQ(state->progress(), 0.25);
    EXPECT_EQ(state->sizeText(), "3.0 KB / 12.0 KB");
    // A row tap while downloading does nothing.
    state->tapRow();
    EXPECT_EQ(files.requested, QList<qint64>{7});

    const QString path = makeFile("7.pdf");
    // No completed record is sent here, so the row has to reach Done from the answer to its own
    // path request.
    files.finish(7, path);
    ASSERT_TRUE(waitUntil([&] { return state->phase() == DocumentFileRowState::Done; }));
    EXPECT_TRUE(state->isDownloaded());
    EXPECT_EQ(state->localPath(), path);
    EXPECT_EQ(state->sizeText() + state->actionText(), "12.0 KB - Show in Folder");

    state->tapGlyph();
    ASSERT_TRUE(waitUntil([&] { return !revealed.isEmpty(); }));
    EXPECT_EQ(revealed, QStringList{path});
    state->openFile();
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(DocumentFileRowTest, CancelShowsIdleAtOnceAndIgnoresTheLateResult)
{
    auto state = row();
    state->tapRow();
    files.progress(7, 4096, 12288, true, false);
    // While downloading, the glyph cancels, whereas a row tap is ignored. The fake answers the
    // waiting request with an empty path by itself, which without a cancel would count as a
    // failure and show a toast.
    state->tapGlyph();
    EXPECT_EQ(state->phase(), DocumentFileRowState::Idle);
    EXPECT_EQ(files.cancelled, QList<qint64>{7});
    // The cancelled request's empty answer and a late active record change nothing.
    settle();
    files.progress(7, 6000, 12288, true, false);
    settle();
    EXPECT_EQ(state->phase(), DocumentFileRowState::Idle);
    EXPECT_TRUE(toasts.isEmpty());

    // A new tap starts again.
    state->tapRow();
    EXPECT_EQ(state->phase(), DocumentFileRowState::Downloading);
    // The same record was ignored after the cancel above; the new tap makes the row listen again.
    files.progress(7, 6000, 12288, true, false);
    EXPECT_EQ(state->downloadedBytes(), 6000);
}

TEST_F(DocumentFileRowTest, DownloadFailingHalfWayGoesBackWithAToast)
{
    auto state = row();
    state->tapRow();
    files.progress(7, 6144, 12288, true, false);
    // The download stops without completing, and then the request is answered empty. Both tell of
    // one failure, and the list compared below holds a single toast.
    files.progress(7, 6144, 12288, false, false);
    files.finish(7, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{"fileDetailDownloadFailed"});
    EXPECT_EQ(state->phase(), DocumentFileRowState::Idle);
    EXPECT_FALSE(state->isDownloaded());
    // The user may tap again.
    state->tapRow();
    EXPECT_EQ(state->phase(), DocumentFileRowState::Downloading);
}

TEST_F(DocumentFileRowTest, TwoRowsOfOneFileMoveTogether)
{
    auto bubble = row();
    auto shared = row();
    // Only the first row is tapped; the second learns of the download through its own subscription
    // to file 7.
    bubble->tapRow();
    files.progress(7, 1024, 12288, true, false);
    EXPECT_EQ(shared->phase(), DocumentFileRowState::Downloading);
    EXPECT_EQ(shared->downloadedBytes(), 1024);
    const QString path = makeFile("7.pdf");
    // The path must be stored before the completed record goes out, because the checks below read
    // phase and path at once, without waiting. The tapped row's own request is never answered in
    // this test.
    files.paths.insert(7, path);
    files.progress(7, 12288, 12288, false, true);
    EXPECT_EQ(shared->phase(), DocumentFileRowState::Done);
    EXPECT_EQ(shared->localPath(), path);
    EXPECT_TRUE(shared->isDownloaded());
}

TEST_F(DocumentFileRowTest, FileDeletedFromDiskIsFetchedAgainBeforeRevealing)
{
    const QString path = makeFile("7.pdf");
    files.paths.insert(7, path);
    auto state = row();
    // The stored path alone makes the row start as Done, although it was created with downloaded
    // set to false.
    EXPECT_EQ(state->phase(), DocumentFileRowState::Done);
    QFile::remove(path);

    // TDLib still has it: fetched again, then revealed.
    state->tapRow();
    // The stale path has to be forgotten before the new request, or the fake would hand back the
    // deleted file's path at once.
    EXPECT_EQ(files.forgotten, QList<qint64>{7});
    const QString again = makeFile("7-again.pdf");
    files.finish(7, again);
    ASSERT_TRUE(waitUntil([&] { return !revealed.isEmpty(); }));
    EXPECT_EQ(revealed, QStringList{again});
    EXPECT_EQ(state->phase(), DocumentFileRowState::Done);

    // Gone for good: the failure toast and idle, nothing revealed.
    QFile::remove(again);
    // The file is missing again, so this tap asks for a new download too, and this time the answer
    // is empty.
    state->tapRow();
    files.finish(7, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{"fileDetailDownloadFailed"});
    EXPECT_EQ(state->phase(), DocumentFileRowState::Idle);
    EXPECT_EQ(revealed.size(), 1);
}

TEST_F(DocumentFileRowTest, MarkedDownloadedWithoutAPathAsksTdlibFirst)
{
    auto state = row(7, 12288, true);
    // Here Done comes from the downloaded flag alone. With no path known there is nothing to
    // reveal yet, so the tap first requests one.
    EXPECT_EQ(state->phase(), DocumentFileRowState::Done);
    state->tapRow();
    EXPECT_EQ(files.requested, QList<qint64>{7});
    const QString path = makeFile("7.pdf");
    files.finish(7, path);
    ASSERT_TRUE(waitUntil([&] { return !revealed.isEmpty(); }));
    EXPECT_EQ(state->localPath(), path);
}

TEST_F(DocumentFileRowTest, RevealRefusedKeepsDoneWithAToast)
{
    const QString path = makeFile("7.pdf");
    files.paths.insert(7, path);
    // The file exists, so the refusal comes from this flag alone. The download is still good,
    // which is why the phase stays Done.
    revealWorks = false;
    auto state = row();
    state->tapRow();
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{"fileDetailShowInFolderFailed"});
    EXPECT_EQ(state->phase(), DocumentFileRowState::Done);
}

TEST_F(DocumentFileRowTest, InertRowsAndANewFileStartOver)
{
    // No file: taps do nothing, no subscription.
    auto none = row(0);
    none->tapRow();
    none->tapGlyph();
    EXPECT_EQ(none->phase(), DocumentFileRowState::Idle);
    // Uploading: taps do nothing.
    auto sending = row();
    sending->setUploading(true);
    sending->tapRow();
    sending->tapGlyph();
    EXPECT_EQ(sending->phase(), DocumentFileRowState::Idle);
    // Both rows above share this fake, so an empty list covers the row without a file and the
    // uploading one.
    EXPECT_TRUE(files.requested.isEmpty());

    // Another file id resets every field and follows the new file only.
    auto state = row();
    state->tapRow();
    files.progress(7, 4096, 12288, true, false);
    state->setDocument(8, QStringLiteral("other.zip"), 2048, false);
    EXPECT_EQ(state->phase(), DocumentFileRowState::Idle);
    EXPECT_EQ(state->downloadedBytes(), 0);
    EXPECT_EQ(state->totalBytes(), 2048);
    files.progress(7, 8000, 12288, true, false);
    EXPECT_EQ(state->phase(), DocumentFileRowState::Idle);
    // The old file's late path does not land on the new one.
    files.finish(7, makeFile("7.pdf"));
    settle();
    EXPECT_EQ(state->phase(), DocumentFileRowState::Idle);
    EXPECT_EQ(state->localPath(), QString());
}

TEST_F(DocumentFileRowTest, FilesThatMayRunCodeOpenOnlyAfterAQuestion)
{
    // Closes the file before returning so that the guard, which gets only a path, finds the full
    // content on disk.
    const auto write = [this](const QString &name, const QByteArray &content, bool executable) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path;
    };
    // The name, the content and the executable bit can each mark a file as able to run: the same
    // PDF header passes in notes.pdf but not in report.pdf, which has the bit set. The last
    // literal is split after \x7F because a hex escape would take in the E that follows.
    const struct {
        const char *name;
        QByteArray content;
        bool executable;
        bool runs;
    } cases[] = {
        {"notes.pdf", "%PDF-1.4 plain", false, false},
        {"photo.jpg", "\xFF\xD8\xFF\xE0 jpeg", false, false},
        {"launcher.desktop", "[Desktop Entry]\nExec=sh -c evil\n", false, true},
        {"setup.sh", "echo hi\n", false, true},
        {"tool.py", "print(1)\n", false, true},
        {"readme.txt", "#!/bin/sh\nrm -rf ~\n", false, true}, // a script by its content
        {"report.pdf", "%PDF-1.4", true, true}, // the executable bit
        {"program",
         "\x7F"
         "ELF\x02\x01\x01",
         false, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileOpenGuard::mayRunCode(write(c.name, c.content, c.executable)), c.runs) << c.name;

    // Opening a launcher asks first; no opens nothing, yes opens it.
    QStringList asked;
    // Taken in order, one per question, so there must be an answer for each tap that asks.
    // Declared before the row because the confirmer holds references to both lists.
    QList<bool> answers{false, true};
    const QString path = write("trip.desktop", "[Desktop Entry]\nExec=true\n", false);
    files.paths.insert(8, path);
    auto state = row(8, 40, true);
    // With this set, a tap on a finished row opens the file instead of revealing it.
    state->setOpensOnTap(true);
    state->setOpenConfirmer([&](QString name) -> QCoro::Task<bool> {
        asked << name;
        co_return answers.takeFirst();
    });
    state->tapRow();
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 1; }));
    settle();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(revealed.isEmpty());
    state->tapRow();
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    // The question shows the document's name as given to setDocument, while the need to ask came
    // from the file on disk, trip.desktop.
    EXPECT_EQ(asked, QStringList({"trip-plan.pdf", "trip-plan.pdf"}));
}
