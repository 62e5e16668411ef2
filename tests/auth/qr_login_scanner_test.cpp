/*
 * Follows a scanned QR code from the camera or an image file to an approved login. Barcodes enter
 * a QrLoginScannerViewModel, which picks one text, stops the camera, asks the user through
 * FakePrompts and, on a yes, sends confirmQrCodeAuthentication to the scripted client. The outcome
 * shows as a toast, a restarted camera or closeRequested. Most view model tests hand in detections
 * themselves, while the scanner tests plug in a FakeCamera and drive its listener. Much of the
 * work is asynchronous, so tests wait for a visible effect before they check the rest.
 */
#include "backup_ui_fixture.h"

#include "auth/barcode_decoder.h"
#include "auth/barcode_scanner.h"
#include "auth/qr_login_scanner_view_model.h"
#include "tdlib/td_client_fixture.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <qrencode.h>

namespace {

const QString kLink = QStringLiteral("tg://login?token=AQIDBAUGBwgJCgsMDQ4PEA");

ScannedBarcode code(std::optional<QString> raw, std::optional<QString> display = std::nullopt)
{
    return ScannedBarcode{std::move(raw), std::move(display)};
}

// A QR code of the text, 8 pixels a module with a quiet zone, black on white.
QImage qrImage(const QString &text)
{
    // Version 0 lets the library choose the smallest code that fits, and the last argument keeps
    // upper and lower case apart; without it the token would be encoded in capitals.
    QRcode *qr = QRcode_encodeString(text.toUtf8().constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    EXPECT_TRUE(qr);
    // EXPECT_TRUE reports a failure but carries on, so this return keeps a null code from being
    // read below.
    if (!qr)
        return {};
    const int scale = 8;
    // Four modules of white on each side. kLink has 39 bytes, which takes 29 modules, so its image
    // is (29 + 2 * 4) * 8 = 296 pixels wide.
    const int margin = 4 * scale;
    QImage image(qr->width * scale + 2 * margin, qr->width * scale + 2 * margin, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < qr->width; ++y) {
        for (int x = 0; x < qr->width; ++x) {
            // Only the lowest bit of a byte says whether the module is black; the higher bits
            // describe its role in the code.
            if (qr->data[y * qr->width + x] & 1)
                painter.fillRect(margin + x * scale, margin + y * scale, scale, scale, Qt::black);
        }
    }
    painter.end();
    // The caller owns the code the library returned, so it is freed here, once its modules have
    // been painted.
    QRcode_free(qr);
    return image;
}

// A scripted camera: the test says how many cameras there are and when one runs.
struct FakeCamera : BarcodeCamera {
    explicit FakeCamera(BarcodeCameraListener &l) : listener(l) {}
    void setVideoOutput(QObject *o) override { output = o; }
    int cameraCount() const override { return count; }
    bool open(int index) override
    {
        // Refused attempts are recorded too. A successful open does not make the camera active;
        // that waits for setRunning(), which lets a test see the state in between.
        opened << index;
        return index < count;
    }
    // Unlike setRunning(), this doesn't tell the listener.
    void close() override { running = false; }
    bool isActive() const override { return running; }
    bool torchSupported() const override { return true; }
    bool torchOn() const override { return torch; }
    void setTorchOn(bool on) override { torch = on; }
    void setRunning(bool on)
    {
        // Set before the listener is told, so that a listener calling isActive() from the callback
        // gets the new state.
        running = on;
        listener.cameraActiveChanged();
    }

    BarcodeCameraListener &listener;
    int count = 2;
    bool running = false;
    bool torch = false;
    QObject *output = nullptr;
    QList<int> opened;
};

} // namespace

// Owns the view model and the prompts it is given. TearDown() drops the view model first, while
// the prompts and the client it was handed still exist.
class QrScannerTest : public TdClientTest {
protected:
    // Builds a new view model and starts it. A second call would destroy the first and leave
    // earlier references dangling, so a test calls this once and keeps the result.
    QrLoginScannerViewModel &model()
    {
        started();
        vm = std::make_unique<QrLoginScannerViewModel>();
        // Has to come before start(), which sets the scanner going; tests using this model supply
        // the barcodes or files themselves.
        withoutCamera(*vm->scanner());
        vm->setClient(client.get());
        vm->setPrompts(&prompts);
        vm->start();
        return *vm;
    }
    void TearDown() override { vm.reset(); }

    FakePrompts prompts;
    std::unique_ptr<QrLoginScannerViewModel> vm;
};

// Barcodes are tried in order and the first with text left after trimming wins. Within one barcode
// the display text counts only when there is no raw value: an empty raw value still hides
// "display", and "second" beats "other".
TEST_F(QrScannerTest, TheFirstNonBlankValueIsTheScannedText)
{
    struct Case {
        BarcodeDetection barcodes;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{code(std::nullopt), code("   "), code(std::nullopt, " \t")}, std::nullopt},
        {{code("  a  "), code("b")}, "a"},
        {{code(std::nullopt, "shown"), code("raw")}, "shown"},
        {{code("  "), code("second", "other")}, "second"},
        {{code("", "display")}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QrLoginScannerViewModel::scannedText(c.barcodes), c.text);
}

// Holding the first question open lets the test look at the state between detection and answer.
// The link arrives after a blank barcode and with spaces around it, yet the request must carry
// exactly kLink.
TEST_F(QrScannerTest, AConfirmedLinkIsApprovedAndThePageClosesWithTrue)
{
    fake.answer("confirmQrCodeAuthentication", QJsonObject{{"@type", "session"}, {"id", "1"}});
    QrLoginScannerViewModel &m = model();
    QSignalSpy closed(&m, &QrLoginScannerViewModel::closeRequested);
    prompts.holdNext = true;
    m.handleCapture({code("   "), code(" " + kLink + " ")});
    EXPECT_TRUE(m.busy());
    EXPECT_FALSE(m.scanner()->isActive()) << "camera stopped while asking";
    EXPECT_EQ(prompts.titles(), QStringList{"loginQrCodeTitle"});
    EXPECT_EQ(prompts.questions[0].options.message, "linkHandlerQrLoginWarning");
    EXPECT_TRUE(fake.requestsOf("confirmQrCodeAuthentication").isEmpty()) << "nothing sent before the user agrees";

    m.handleCapture({code("tg://login?token=other")});
    EXPECT_EQ(prompts.questions.size(), 1) << "detections while busy are dropped";
    // Pressing these while the question is open must not change the outcome checked below.
    m.switchCamera();
    m.toggleTorch();

    // Lets the held question finish. No answers were scripted, and the prompt then agrees.
    prompts.gate.release();
    ASSERT_TRUE(waitUntil([&] { return closed.size() == 1; }));
    // The argument tells the page's owner how it ended: true after an approved login, false when
    // the user closes the page.
    EXPECT_EQ(closed[0][0], QVariant(true));
    EXPECT_EQ(prompts.toasts, QStringList{"privacyLoginQrAccepted"});
    const auto sent = fake.requestsOf("confirmQrCodeAuthentication");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].request.value("link").toString(), kLink);
}

// The text isn't checked for being a login link before it is sent, so the refusal comes from the
// scripted server reply. A refused text isn't remembered as a declined one is, so the second round
// asks and sends again.
TEST_F(QrScannerTest, ARefusedLinkToastsRestartsAndIsTriedAgainWhenSeenAgain)
{
    fake.answer("confirmQrCodeAuthentication",
                QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "AUTH_TOKEN_INVALID"}});
    QrLoginScannerViewModel &m = model();
    QSignalSpy closed(&m, &QrLoginScannerViewModel::closeRequested);
    for (int round = 1; round <= 2; ++round) {
        m.handleCapture({code("not a login link")});
        ASSERT_TRUE(waitUntil([&] { return !m.busy(); }));
        // Toasts pile up over the rounds: one after the first, two after the second.
        EXPECT_EQ(prompts.toasts.size(), round);
        EXPECT_EQ(prompts.toasts.last(), "privacyLoginQrAcceptFailed");
        EXPECT_TRUE(m.scanner()->isActive()) << "camera restarted";
    }
    EXPECT_EQ(fake.requestsOf("confirmQrCodeAuthentication").size(), 2);
    EXPECT_TRUE(closed.isEmpty());
}

TEST_F(QrScannerTest, ADeclinedLinkIsNotAskedAboutAgainUntilAnotherShowsUp)
{
    QrLoginScannerViewModel &m = model();
    prompts.answers = {false, false};
    m.handleCapture({code(kLink)});
    ASSERT_TRUE(waitUntil([&] { return !m.busy(); }));
    EXPECT_TRUE(m.scanner()->isActive());
    // The same link again opens no question. The count can be checked at once because
    // handleCapture() asks before it returns.
    m.handleCapture({code(kLink)});
    EXPECT_EQ(prompts.questions.size(), 1);
    // A different link is asked about, which uses up the second scripted no.
    m.handleCapture({code("tg://login?token=other")});
    ASSERT_TRUE(waitUntil([&] { return !m.busy(); }));
    EXPECT_EQ(prompts.questions.size(), 2);
    EXPECT_TRUE(fake.requestsOf("confirmQrCodeAuthentication").isEmpty());
    EXPECT_TRUE(prompts.toasts.isEmpty());
}

TEST_F(QrScannerTest, CloseWorksWhileBusyAndALateAnswerIsDropped)
{
    fake.delay("confirmQrCodeAuthentication", 100);
    fake.answer("confirmQrCodeAuthentication", QJsonObject{{"@type", "session"}, {"id", "1"}});
    QrLoginScannerViewModel &m = model();
    QSignalSpy closed(&m, &QrLoginScannerViewModel::closeRequested);
    m.handleCapture({code(kLink)});
    // Closing must fall between the request and its delayed answer, so the test waits until the
    // request has gone out.
    ASSERT_TRUE(waitUntil([&] { return !fake.requestsOf("confirmQrCodeAuthentication").isEmpty(); }));
    m.closeByUser();
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0][0], QVariant(false));
    // Never true, so it simply waits for 200, twice the answer's delay of 100. The late answer
    // arrives in that time and must cause neither a second close nor a toast.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(closed.size(), 1);
    EXPECT_TRUE(prompts.toasts.isEmpty());
}

TEST_F(QrScannerTest, WithoutACameraTheScannerFailsAndHasNoTorch)
{
    BarcodeScanner scanner;
    scanner.start();
    // isActive() says that scanning was asked for, not that a camera works: it stays true although
    // the status is Failed.
    EXPECT_TRUE(scanner.isActive());
    EXPECT_EQ(scanner.status(), BarcodeScanner::Failed);
    EXPECT_EQ(scanner.torchState(), BarcodeScanner::TorchUnavailable);
    scanner.toggleTorch();
    scanner.switchCamera();
    EXPECT_EQ(scanner.torchState(), BarcodeScanner::TorchUnavailable);
    scanner.stop();
    EXPECT_EQ(scanner.status(), BarcodeScanner::Stopped);
}

TEST_F(QrScannerTest, TheCameraRunsSwitchesAndItsFramesAreAskedAbout)
{
    started();
    // Built here rather than by model(), because the camera factory has to be in place before
    // start().
    QrLoginScannerViewModel m;
    m.setClient(client.get());
    m.setPrompts(&prompts);
    prompts.answers = {false};
    BarcodeScanner &scanner = *m.scanner();
    // Only observes: the scanner owns the camera. The pointer stays good because the factory runs
    // just once, as the last check confirms.
    FakeCamera *camera = nullptr;
    int made = 0;
    scanner.setCameraFactory([&](BarcodeCameraListener &listener) {
        ++made;
        auto fake = std::make_unique<FakeCamera>(listener);
        camera = fake.get();
        return fake;
    });
    QObject output;
    scanner.setVideoOutput(&output);
    // Setting the video output is enough to make the camera, before anything is started.
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->output, &output);

    m.start();
    EXPECT_EQ(scanner.status(), BarcodeScanner::Starting);
    // FakeCamera claims a torch at all times, but the scanner offers it only while the camera is
    // running.
    EXPECT_EQ(scanner.torchState(), BarcodeScanner::TorchUnavailable);
    camera->setRunning(true);
    EXPECT_EQ(scanner.status(), BarcodeScanner::Running);
    EXPECT_EQ(scanner.torchState(), BarcodeScanner::TorchOff);
    m.toggleTorch();
    EXPECT_EQ(scanner.torchState(), BarcodeScanner::TorchOn);
    m.switchCamera();
    // Start opened camera 0 and the switch moved on to 1. The scanner is back at Starting until
    // the new camera reports that it runs.
    EXPECT_EQ(camera->opened, (QList<int>{0, 1}));
    EXPECT_EQ(scanner.status(), BarcodeScanner::Starting);
    EXPECT_EQ(scanner.torchState(), BarcodeScanner::TorchUnavailable);

    // A frame's picture is made and read off the UI thread.
    camera->setRunning(true);
    QSignalSpy detected(&scanner, &BarcodeScanner::detected);
    camera->listener.cameraFrame([] { return qrImage(kLink); });
    ASSERT_TRUE(waitUntil([&] { return !prompts.questions.isEmpty(); }));
    // The decoder fills in both the raw and the display text, here with the same link.
    EXPECT_EQ(detected[0][0].value<BarcodeDetection>(), (BarcodeDetection{code(kLink, kLink)}));
    ASSERT_TRUE(waitUntil([&] { return !m.busy(); }));
    // The restart opens camera 1 again, so the user's choice outlasts the question instead of
    // falling back to 0.
    EXPECT_EQ(camera->opened, (QList<int>{0, 1, 1})) << "stopped to ask, started again after the no";
    EXPECT_TRUE(fake.requestsOf("confirmQrCodeAuthentication").isEmpty());

    // A camera that stops after failing stays failed.
    camera->listener.cameraFailed("device lost");
    EXPECT_EQ(scanner.status(), BarcodeScanner::Failed);
    // The report of inactivity that follows a failure must not replace Failed with another status.
    camera->setRunning(false);
    EXPECT_EQ(scanner.status(), BarcodeScanner::Failed);
    m.closeByUser();
    EXPECT_EQ(scanner.status(), BarcodeScanner::Stopped);
    EXPECT_EQ(made, 1);
}

// A factory that returns null means there is no camera support. That answer is remembered: setting
// the output, starting, switching and starting again after a stop add up to one factory call.
TEST_F(QrScannerTest, WithoutCameraSupportTheScannerFailsAndMakesNoCameraAgain)
{
    BarcodeScanner scanner;
    int made = 0;
    scanner.setCameraFactory([&](BarcodeCameraListener &) {
        ++made;
        return std::unique_ptr<BarcodeCamera>();
    });
    QObject output;
    scanner.setVideoOutput(&output);
    scanner.start();
    EXPECT_EQ(scanner.status(), BarcodeScanner::Failed);
    scanner.switchCamera();
    scanner.toggleTorch();
    EXPECT_EQ(scanner.torchState(), BarcodeScanner::TorchUnavailable);
    scanner.stop();
    scanner.start();
    EXPECT_EQ(scanner.status(), BarcodeScanner::Failed);
    EXPECT_EQ(made, 1);
}

TEST_F(QrScannerTest, AQrCodeInAnImageFileIsReadAndConfirmed)
{
    EXPECT_EQ(BarcodeDecoder::decode(qrImage(kLink)), (BarcodeDetection{code(kLink, kLink)}));
    EXPECT_TRUE(BarcodeDecoder::decode(QImage()).isEmpty());

    QTemporaryDir files;
    const QString qrPath = files.filePath("login.png");
    // Scaling 296 pixels to 300 leaves modules that aren't a whole number of pixels wide, so the
    // file is less regular than the image decoded above.
    ASSERT_TRUE(qrImage(kLink).scaled(300, 300).save(qrPath));
    QImage blank(200, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const QString blankPath = files.filePath("blank.png");
    ASSERT_TRUE(blank.save(blankPath));
    const QString junkPath = files.filePath("junk.png");
    QFile junk(junkPath);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an image");
    // Closing writes out the buffered bytes, so the scan finds the junk content on disk.
    junk.close();

    fake.answer("confirmQrCodeAuthentication", QJsonObject{{"@type", "session"}, {"id", "1"}});
    QrLoginScannerViewModel &m = model();
    QSignalSpy closed(&m, &QrLoginScannerViewModel::closeRequested);
    prompts.answers = {false};
    // An image without a code, a file that isn't an image and a missing file all end in the same
    // toast. Taking each toast off the list makes the next round wait for its own.
    for (const QString &path : {blankPath, junkPath, files.filePath("missing.png")}) {
        m.scanImageFile(QUrl::fromLocalFile(path));
        ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty(); })) << path.toStdString();
        EXPECT_EQ(prompts.toasts.takeFirst(), "privacyLoginQrInvalid");
    }
    EXPECT_TRUE(prompts.questions.isEmpty());

    // Declined once; the same file chosen again asks again.
    m.scanImageFile(QUrl::fromLocalFile(qrPath));
    // The question appears while the model is still busy, so both conditions are needed to know
    // that the no has been handled.
    ASSERT_TRUE(waitUntil([&] { return prompts.questions.size() == 1 && !m.busy(); }));
    m.scanImageFile(QUrl::fromLocalFile(qrPath));
    // The only scripted no is used up, so this time the prompt agrees and the login goes through.
    ASSERT_TRUE(waitUntil([&] { return closed.size() == 1; }));
    EXPECT_EQ(prompts.questions.size(), 2);
    EXPECT_EQ(fake.requestsOf("confirmQrCodeAuthentication").at(0).request.value("link").toString(), kLink);
}
