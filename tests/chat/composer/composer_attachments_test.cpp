/*
 * Tests the attachment logic behind the composer without loading QML. The fixture gives a real
 * view model fake prompts, fake pickers and a recording target, and a test can install a fake
 * clipboard channel. Input from paste, inserted content, pickers or dropped paths ends up in the
 * media sheet, whose send prepares the files and hands one bundle to the target; polls,
 * checklists, audio and bot commands reach the target by their own routes. Because preparing files
 * takes time, tests wait for the bundle, while the sheet's own state can be checked at once.
 */
#include "media_files.h"
#include "recording_composer_target.h"

#include "chat/composer/composer_attachments.h"
#include "chat/composer/composer_view_model.h"
#include "platform/channel_registry.h"
#include "platform/platform_exception.h"
#include "support/await_task.h"
#include "support/test_wait.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QSignalSpy>
#include <gtest/gtest.h>

using K = LocalMediaKind;

namespace {

// Answers every confirmation with yes and keeps the toast keys, so a test can compare the exact
// list of messages, including that there were none.
class Prompts : public ComposerPrompts {
public:
    QStringList toasts;
    QCoro::Task<bool> confirm(QString, ConfirmDialogOptions) override { co_return true; }
    void toast(const QString &key) override { toasts.append(key); }
};

// Pickers that answer what the test set, or fail; each call is logged.
class Pickers : public ComposerPickers {
public:
    QStringList media;
    QStringList files;
    QStringList audio; // answers of successive audio dialogs
    // Makes the media and file pickers throw; the audio picker does not look at it. The call is
    // logged before the throw, so failed attempts appear in the log too.
    bool fail = false;
    QStringList calls;

    QCoro::Task<QStringList> pickMedia(bool several) override
    {
        calls.append(several ? "media*" : "media1");
        if (fail)
            throw PlatformException("picker_failed");
        co_return media;
    }
    QCoro::Task<QStringList> pickFiles() override
    {
        calls.append("files");
        if (fail)
            throw PlatformException("picker_failed");
        co_return files;
    }
    QCoro::Task<QString> pickAudio(bool filtered) override
    {
        calls.append(filtered ? "audio-filtered" : "audio-any");
        // Hands out one answer per dialog and uses it up. Once the list is empty it returns an
        // empty string, which stands for a cancelled dialog.
        co_return audio.isEmpty() ? QString() : audio.takeFirst();
    }
};

class AttachmentsTest : public testing::Test {
protected:
    void SetUp() override
    {
        vm.setPrompts(&prompts);
        vm.setTarget(&target);
        attachments()->setPickers(&pickers);
        // The registry is shared by the whole process, so a clipboard handler left by one test
        // would answer in the next. It is cleared on both sides of a test.
        ChannelRegistry::shared().clear();
    }
    void TearDown() override { ChannelRegistry::shared().clear(); }

    ComposerAttachments *attachments() { return vm.attachments(); }

    // The clipboard channel answers these (null when unset); failing makes both fail.
    void clipboard(QVariant files, QVariant image, bool failing = false)
    {
        // The values are captured by copy because the handler is called after this function has
        // returned. Any method other than "readFiles" gets the image answer.
        ChannelRegistry::shared().setHostHandler("vesk/clipboard", [=](MethodCall call) -> QCoro::Task<QVariant> {
            if (failing)
                throw PlatformException("clipboard_failed");
            co_return call.method == "readFiles" ? files : image;
        });
    }

    QList<MediaSendItem> sheetItems()
    {
        // No sheet and a sheet without items look the same here; tests that care about the
        // difference check mediaSheet() itself.
        return attachments()->mediaSheet() ? attachments()->mediaSheet()->items() : QList<MediaSendItem>();
    }

    // The view model is given the addresses of the prompts, the target and the pickers, so it is
    // declared after them and destroyed before them.
    MediaFiles files;
    Prompts prompts;
    Pickers pickers;
    RecordingComposerTarget target;
    ComposerViewModel vm;
};

} // namespace

TEST_F(AttachmentsTest, PasteDecisions)
{
    const QString pdf = files.bytes("notes.pdf", "%PDF-1.4\n%%EOF\n");
    const QByteArray png = MediaFiles::encoded({6, 4}, "PNG");
    const QByteArray gif = MediaFiles::gif();
    const QVariantMap pngImage{{"mimeType", "image/png"}, {"data", png}};
    const QVariantMap noType{{"data", png}};
    // Each row sets what the channel answers for files and for an image, and what must come of it.
    // Files are preferred to an image, an image to text, and an unusable image or a failing
    // channel falls back to text. In the first row all three are on offer, and the sheet must hold
    // just notes.pdf.
    const struct {
        const char *name;
        QVariant files;
        QVariant image;
        bool failing;
        // What the sheet shows, or "" when the text was pasted.
        const char *prefix;
        const char *extension;
        K kind;
    } cases[] = {
        {"files win over text and image", QVariantList{pdf, ""}, pngImage, false, "notes", "pdf", K::document},
        {"png bytes", QVariantList{}, pngImage, false, "vesk-paste-", "png", K::photo},
        {"gif bytes", QVariant(), QVariantMap{{"mimeType", "image/gif"}, {"data", gif}}, false, "vesk-animation-",
         "gif", K::animation},
        {"no type is png", QVariant(), noType, false, "vesk-paste-", "png", K::photo},
        {"text only", QVariant(), QVariant(), false, "", "", K::photo},
        {"data not bytes", QVariant(), QVariantMap{{"data", "text"}}, false, "", "", K::photo},
        {"channel fails", QVariant(), QVariant(), true, "", "", K::photo},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clipboard(c.files, c.image, c.failing);
        // Text is on the clipboard in every case, so the rows that expect a sheet also prove that
        // the text was not pasted as well.
        QGuiApplication::clipboard()->setText("pasted words");
        // The same composer serves all the cases, so words pasted by the previous row have to go
        // first.
        vm.controller()->clear();
        awaitTask(attachments()->pastePressed());
        const QList<MediaSendItem> items = sheetItems();
        // Rows that end in pasted text leave the loop here, so their extension and kind are not
        // looked at.
        if (QString(c.prefix).isEmpty()) {
            EXPECT_TRUE(items.isEmpty());
            EXPECT_EQ(vm.controller()->text(), "pasted words");
            continue;
        }
        EXPECT_EQ(vm.controller()->text(), "");
        ASSERT_EQ(items.size(), 1);
        const QFileInfo info(items[0].path);
        EXPECT_TRUE(info.fileName().startsWith(c.prefix)) << info.fileName().toStdString();
        EXPECT_EQ(info.suffix(), c.extension);
        EXPECT_EQ(items[0].kind, c.kind);
        // The items were copied out above, so their paths can still be read once the sheet is
        // gone.
        attachments()->mediaSheet()->close();
        // A pasted file that was not sent is removed; a picked file is left alone.
        EXPECT_EQ(QFileInfo::exists(items[0].path), items[0].path == pdf);
    }
}

TEST_F(AttachmentsTest, InsertedContent)
{
    // The upper-case type must still be recognised, and the file gets the extension "jpg", not
    // "jpeg".
    attachments()->insertContent("IMAGE/JPEG", MediaFiles::encoded({4, 4}, "JPEG"));
    ASSERT_EQ(sheetItems().size(), 1);
    EXPECT_EQ(QFileInfo(sheetItems()[0].path).suffix(), "jpg");
    attachments()->mediaSheet()->close();
    // Neither call may open a sheet, and together they raise a single toast: content that is not
    // an image is passed over silently, while an image without data is reported.
    attachments()->insertContent("text/plain", "words");
    attachments()->insertContent("image/png", {});
    EXPECT_TRUE(sheetItems().isEmpty());
    EXPECT_EQ(prompts.toasts, QStringList({"Could not read pasted image"}));
}

TEST_F(AttachmentsTest, TilesClosePanelFirstAndPickersFeedTheSheet)
{
    vm.setPanel("function");
    pickers.files = {};
    // The fake pickers finish without suspending, so their answer has been dealt with when
    // pressTile returns and the checks need no wait.
    attachments()->pressTile("file"); // cancelled
    EXPECT_EQ(vm.panel(), "none");
    EXPECT_EQ(attachments()->mediaSheet(), nullptr);

    QDir(files.dir.path()).mkdir("album");
    // A folder and a file are picked together. The folder costs one toast but does not stop the
    // file from reaching the sheet.
    pickers.files = {files.path("album"), files.bytes("a.zip", "PK\x03\x04 zip")};
    vm.setPanel("function");
    attachments()->pressTile("file");
    ASSERT_EQ(sheetItems().size(), 1);
    EXPECT_EQ(sheetItems()[0].kind, K::document);
    EXPECT_EQ(prompts.toasts.size(), 1); // the folder was left out
    attachments()->mediaSheet()->close();

    // The photo picker treats unknown names as photos.
    pickers.media = {files.bytes("IMG_0001", QByteArray("\x01\x02\x03", 3))};
    attachments()->pressIcon("photos");
    ASSERT_EQ(sheetItems().size(), 1);
    EXPECT_EQ(sheetItems()[0].kind, K::photo);
    attachments()->mediaSheet()->close();

    pickers.fail = true;
    prompts.toasts.clear();
    // A panel is opened first to show that it closes even though the picker then fails. The
    // exception must end as a toast and not escape from pressIcon.
    vm.setPanel("emoji");
    attachments()->pressIcon("camera");
    EXPECT_EQ(vm.panel(), "none");
    EXPECT_EQ(prompts.toasts, QStringList({"Cannot open Image"}));
}

TEST_F(AttachmentsTest, AudioTileOpensTheSearchAndTheLocalPickFallsBackToAnUnfilteredDialog)
{
    QSignalSpy search(attachments(), &ComposerAttachments::audioSearchRequested);
    attachments()->pressTile("audio");
    // The tile only emits the request for the search; no dialog is opened until pickLocalAudio is
    // called.
    EXPECT_EQ(search.count(), 1);
    EXPECT_TRUE(pickers.calls.isEmpty());

    const QString song = files.bytes("song.xyz", "ID3 some audio");
    // The song is the second answer, so it can only come from the unfiltered dialog that follows
    // the filtered one.
    pickers.audio = {"", song};
    awaitTask(attachments()->pickLocalAudio());
    EXPECT_EQ(pickers.calls, QStringList({"audio-filtered", "audio-any"}));
    EXPECT_EQ(target.audios, QStringList({song}));

    pickers.calls.clear();
    pickers.audio = {};
    awaitTask(attachments()->pickLocalAudio());
    EXPECT_EQ(pickers.calls, QStringList({"audio-filtered", "audio-any"}));
    // The audio list was not cleared, so 1 is still the song from before: two cancelled dialogs
    // send nothing.
    EXPECT_EQ(target.audios.size(), 1);
}

TEST_F(AttachmentsTest, IconStripAndFeatureSeams)
{
    // Fetches the list anew on each call, because the entry's tooltip and highlight change with
    // the open panel.
    auto icon = [&](int i) { return attachments()->icons().at(i).toMap(); };
    EXPECT_EQ(icon(5).value("glyph"), "+");
    EXPECT_EQ(icon(5).value("tooltip"), "More");
    attachments()->pressIcon("more");
    EXPECT_EQ(vm.panel(), "function");
    EXPECT_EQ(icon(5).value("tooltip"), "Close");
    EXPECT_TRUE(icon(5).value("highlighted").toBool());
    attachments()->pressIcon("emoji");
    EXPECT_EQ(vm.panel(), "emoji");
    attachments()->pressIcon("sticker");
    EXPECT_EQ(vm.panel(), "sticker");
    // While a panel is open, this icon closes it whatever its kind; it does not switch from
    // stickers to the function panel.
    attachments()->pressIcon("more"); // the cross closes the open panel
    EXPECT_EQ(vm.panel(), "none");

    // Location and rich text open their own pages; a call this chat cannot make stays asked.
    vm.setPositionSourceFactory([](QObject *) -> QGeoPositionInfoSource * { return nullptr; });
    QSignalSpy requested(attachments(), &ComposerAttachments::featureRequested);
    // The panel is reopened for each tile so that its closing is tested three times. The call
    // comes last, which leaves a feature for closeFeature to clear.
    for (const char *id : {"location", "richText", "voiceCall"}) {
        vm.setPanel("function");
        attachments()->pressTile(id);
        EXPECT_EQ(vm.panel(), "none");
        EXPECT_EQ(attachments()->featurePanel(),
                  QString::fromLatin1(id) == u"voiceCall" ? QString::fromLatin1(id) : QString());
    }
    // The signal is emitted for the tiles with their own page too, not just for the one that stays
    // as a feature panel.
    EXPECT_EQ(requested.size(), 3);
    EXPECT_TRUE(vm.locationPicker());
    EXPECT_TRUE(vm.richTextComposer());
    attachments()->closeFeature();
    EXPECT_EQ(attachments()->featurePanel(), "");
}

TEST_F(AttachmentsTest, SheetResultIsPreparedAndSentAndVanishedFilesAreReported)
{
    const QString big = files.image("big.jpg", {2560, 1440}, "JPEG");
    const QString gone = files.image("gone.png", {10, 10}, "PNG");
    const QString doc = files.bytes("doc.pdf", "%PDF-1.4\n%%EOF\n");
    attachments()->sendLocalMediaPaths({big, gone, doc});
    ASSERT_EQ(sheetItems().size(), 3);
    attachments()->mediaSheet()->setCaption(" Look ");
    // Removed after the sheet has listed it and before sending, so the loss can only be noticed
    // while the bundle is prepared. The other two files must still go out.
    QFile::remove(gone);
    attachments()->mediaSheet()->send();
    // The sheet closes at once, while the bundle arrives later, which is why the next line waits.
    EXPECT_EQ(attachments()->mediaSheet(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !target.bundles.isEmpty(); }));
    const MediaSendBundle sent = target.bundles.first();
    ASSERT_EQ(sent.items.size(), 2);
    EXPECT_EQ(sent.caption, "Look");
    EXPECT_EQ(sent.items[0].path, big);
    // The big photo is sent as a scaled temporary copy: 2560x1440 is halved to 1280x720. Its path
    // still names the source, and only sendPath() points to the copy. The document is sent from
    // where it lies.
    EXPECT_TRUE(ComposerTempFiles::owns(sent.items[0].sendPath()));
    EXPECT_EQ(QImageReader(sent.items[0].sendPath()).size(), QSize(1280, 720));
    EXPECT_EQ(sent.items[1].sendPath(), doc);
    EXPECT_EQ(prompts.toasts, QStringList({"No longer available, not sent: gone.png"}));
}

TEST_F(AttachmentsTest, AHundredFilesOpenOneSheetAndGoInOneBundle)
{
    QStringList paths;
    for (int i = 0; i < 100; ++i)
        paths.append(files.image(QString("p%1.png").arg(i), {8, 8}, "PNG"));
    // The first call takes p0 to p59 and the second p60 to p99. Joining must keep that order, so
    // the last item sent is p99.png.
    attachments()->sendLocalMediaPaths(paths.mid(0, 60));
    attachments()->sendLocalMediaPaths(paths.mid(60)); // a second drop joins the open sheet
    ASSERT_EQ(sheetItems().size(), 100);
    // With the original chosen no scaled copy is made, so sendPath() below must equal the path
    // that was dropped.
    attachments()->mediaSheet()->selectOriginal();
    attachments()->mediaSheet()->send();
    ASSERT_TRUE(waitUntil([&] { return !target.bundles.isEmpty(); }));
    EXPECT_EQ(target.bundles.first().items.size(), 100);
    EXPECT_EQ(target.bundles.first().items.last().sendPath(), paths.last());
}

TEST_F(AttachmentsTest, PollAndChecklistPagesSendThroughTheTarget)
{
    attachments()->pressTile("poll");
    ListComposerModel *poll = attachments()->listComposer();
    ASSERT_NE(poll, nullptr);
    EXPECT_EQ(poll->kind(), "poll");
    poll->setTitle("Lunch?");
    poll->setEntry(0, "Pizza");
    poll->setEntry(1, "Soup");
    poll->send();
    // Sending ends the page and its model, so the poll pointer must not be used from here on.
    EXPECT_EQ(attachments()->listComposer(), nullptr);
    ASSERT_EQ(target.polls.size(), 1);
    EXPECT_EQ(target.polls[0], std::make_pair(QString("Lunch?"), QStringList({"Pizza", "Soup"})));

    attachments()->pressTile("checklist");
    ListComposerModel *list = attachments()->listComposer();
    ASSERT_NE(list, nullptr);
    list->setTitle("Trip");
    // Closing drops the draft: the title typed above must not reach the target.
    list->close();
    EXPECT_TRUE(target.checklists.isEmpty());
}

TEST_F(AttachmentsTest, BotMenu)
{
    const struct {
        const char *name;
        // Row counts add one for the web app to the number of commands, so two commands make 3. A
        // web app without commands shows no rows, because it is opened directly. The link case has
        // mixed case in its host to show that it is still recognised, and that the address is
        // passed on unchanged.
        ComposerBotMenu menu;
        qint64 peer;
        int rows;
        QStringList links;
        QStringList miniApps;
        QStringList toasts;
    } cases[] = {
        {"web app alone opens at once",
         {true, "Shop", "https://shop.example/app", {}},
         77,
         0,
         {},
         {"77|Shop|https://shop.example/app"},
         {}},
        {"service link opens as a link",
         {true, "", "https://T.me/shopbot/app", {}},
         77,
         0,
         {"https://T.me/shopbot/app"},
         {},
         {}},
        {"no peer", {true, "Shop", "https://shop.example/app", {}}, 0, 0, {}, {}, {"Unable to open Mini App"}},
        {"web app and commands",
         {true, "", "https://shop.example/app", {{"start", "Begin"}, {"help", ""}}},
         77,
         3,
         {},
         {},
         {}},
        {"commands only", {false, "", "", {{"start", "Begin"}}}, 77, 1, {}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Target and prompts are shared by the cases, and the checks compare whole lists, so
        // leftovers from the previous case would fail this one.
        target.links.clear();
        target.miniApps.clear();
        prompts.toasts.clear();
        target.setPeerUserId(c.peer);
        target.setBotMenu(c.menu);
        EXPECT_TRUE(attachments()->hasBotMenu());
        attachments()->showBotMenu();
        EXPECT_EQ(attachments()->botMenuRows().size(), c.rows);
        EXPECT_EQ(target.links, c.links);
        EXPECT_EQ(target.miniApps, c.miniApps);
        EXPECT_EQ(prompts.toasts, c.toasts);
        // Cases with commands leave rows open; closing them lets the next case start without a
        // menu.
        attachments()->closeBotMenu();
    }
    // With commands, the web app's row comes first; a command row sends the command.
    target.setBotMenu({true, "", "https://shop.example/app", {{"start", "Begin"}}});
    attachments()->showBotMenu();
    EXPECT_EQ(attachments()->botMenuRows().at(0).toMap().value("title"), "Open menu");
    // Row 0 is the web app, so row 1 is the first command. Choosing it also closes the menu.
    attachments()->chooseBotMenuRow(1);
    EXPECT_EQ(target.commands, QStringList({"/start"}));
    EXPECT_TRUE(attachments()->botMenuRows().isEmpty());
}

TEST_F(AttachmentsTest, CtrlVAndShiftInsertGoThroughTheClipboardChannel)
{
    const QString pdf = files.bytes("notes.pdf", "%PDF-1.4\n%%EOF\n");
    clipboard(QVariantList{pdf}, QVariant());
    QGuiApplication::clipboard()->setText("words");
    // True means the composer took the key. The paste itself runs on through the channel and may
    // end later, hence the waits.
    EXPECT_TRUE(vm.handleKey(Qt::Key_V, Qt::ControlModifier));
    ASSERT_TRUE(waitUntil([&] { return attachments()->mediaSheet() != nullptr; }));
    EXPECT_EQ(vm.controller()->text(), "");
    attachments()->mediaSheet()->close();

    // Now the channel offers neither files nor an image, so the text set above, still on the
    // clipboard, is what gets pasted.
    clipboard(QVariant(), QVariant());
    EXPECT_TRUE(vm.handleKey(Qt::Key_Insert, Qt::ShiftModifier));
    ASSERT_TRUE(waitUntil([&] { return vm.controller()->text() == "words"; }));
}

TEST_F(AttachmentsTest, AFiftyMegabytePastedImageIsSentAsAScaledJpeg)
{
    // Noise does not compress: about 50 MB of PNG.
    QImage noise(4800, 3600, QImage::Format_RGB32);
    // A fixed seed gives the same picture on every run. The multiplication wraps around in
    // unsigned arithmetic, which is well defined, and only the stored pixel gets its top byte set
    // to the 0xff that RGB32 expects; the seed itself goes on unmasked.
    quint32 seed = 12345;
    for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = (seed = seed * 1664525u + 1013904223u) | 0xff000000u;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(noise.save(&buffer, "PNG", 100));
    noise = {};
    // 4800 x 3600 pixels at 3 bytes each are about 51.8 million bytes, above the limit of about
    // 47.2 million. If the picture did compress, the test would stop here instead of passing on a
    // small file.
    ASSERT_GT(png.size(), 45 * 1024 * 1024);
    clipboard(QVariant(), QVariantMap{{"mimeType", "image/png"}, {"data", png}});
    awaitTask(attachments()->pastePressed());
    ASSERT_EQ(sheetItems().size(), 1);
    // Equal sizes show that the pasted bytes are stored as they came and not encoded again.
    EXPECT_EQ(QFileInfo(sheetItems()[0].path).size(), png.size());
    attachments()->mediaSheet()->send();
    // Decoding and scaling an image this large takes a while, so this wait gets its own, explicit
    // limit.
    ASSERT_TRUE(waitUntil([&] { return !target.bundles.isEmpty(); }, 60000));
    // The longer side is brought down to 1280 and the other follows: 3600 x 1280 / 4800 = 960.
    EXPECT_EQ(QImageReader(target.bundles.first().items[0].sendPath()).size(), QSize(1280, 960));
    EXPECT_FALSE(QFileInfo::exists(target.bundles.first().items[0].path)); // the pasted original
}
