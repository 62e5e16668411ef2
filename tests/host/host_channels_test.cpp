/*
 * Drives the host's method channels from the calling side: the fixture registers them on the
 * shared registry, and the tests call them by channel and method name through callHost, or through
 * callFailure when an error is expected. Arguments and answers travel as QVariant, so many checks
 * look at the answer's type as well as its value. The registry and the system clipboard are shared
 * by the whole process, so the fixture empties both after each test. The clipboard, font and
 * window tests also need a running QGuiApplication.
 */
#include "app_delegate.h"
#include "channel_call.h"
#include "clipboard_channel.h"
#include "fonts_channel.h"
#include "main_window.h"
#include "vesk_channels.h"

#include <QBuffer>
#include <QClipboard>
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/utsname.h>

namespace {

// The order counts: it is compared as a list with what registerChannels returns. The
// unknown-method test walks the same list, so a channel added here is covered there too.
const QStringList kHostChannels{"vesk/clipboard",
                                "vesk/fonts",
                                "vesk/app_info",
                                "vesk/app_icon",
                                "vesk/native_translation",
                                "vesk/account_backup",
                                "vesk/secure_store",
                                "vesk/push",
                                "vesk/system_picture_in_picture",
                                "vesk/window",
                                "vesk/voice_recorder",
                                "vesk/call_media",
                                "vesk/desktop_tray"};

class HostChannels : public testing::Test {
protected:
    void SetUp() override { registered = VeskChannels::registerChannels(delegate); }
    // Runs before the fixture's members are destroyed, so the registry is emptied while the
    // delegate given to registerChannels still exists.
    void TearDown() override
    {
        ChannelRegistry::shared().clear();
        // Images and URLs left here would otherwise be read by the next test.
        QGuiApplication::clipboard()->clear();
    }

    // GoogleTest builds a new fixture for each test, so every test registers with its own
    // delegate.
    AppDelegate delegate;
    QStringList registered;
};

// A real encoded image. The fill is needed because a new QImage has uninitialised pixels, and the
// buffer writes straight into the byte array, which therefore has to be declared before it.
QByteArray pngBytes(const QSize &size, Qt::GlobalColor color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The clipboard takes ownership of the object, so callers pass one made with new, don't delete it,
// and make another for the next call.
void setClipboard(QMimeData *mime) { QGuiApplication::clipboard()->setMimeData(mime); }

} // namespace

TEST_F(HostChannels, RegistersTheHostChannelsInOrder)
{
    EXPECT_EQ(registered, kHostChannels);
    for (const QString &name : kHostChannels)
        EXPECT_TRUE(ChannelRegistry::shared().hasHostHandler(name)) << name.toStdString();
}

TEST_F(HostChannels, UnknownMethodsAreNotImplemented)
{
    for (const QString &channel : kHostChannels) {
        // Two of the names differ from readImage and listFonts by case alone, so method lookup has
        // to be case-sensitive. The empty name has to fail in the same way.
        for (const char *method : {"noSuchMethod", "ReadImage", "listfonts", ""}) {
            const auto failure = callFailure(channel, method, QVariantMap{{"x", 1}});
            // Stops the test here when the call answered, since the next line reads through the
            // optional.
            ASSERT_TRUE(failure) << channel.toStdString() << " " << method;
            EXPECT_TRUE(failure->notImplemented) << channel.toStdString() << " " << method;
        }
    }
}

TEST_F(HostChannels, UnsupportedServicesAnswerFixedValues)
{
    struct Case {
        const char *channel;
        const char *method;
        QVariant expected;
    };
    const Case cases[] = {
        {"vesk/app_icon", "isSupported", false},
        {"vesk/app_icon", "currentIcon", QStringLiteral("default")},
        {"vesk/native_translation", "capabilities", QVariantList{}},
        {"vesk/system_picture_in_picture", "isSupported", false},
    };
    for (const Case &c : cases) {
        // The answer has to be the same with no argument and with one the method has no use for.
        for (const QVariant &argument : {QVariant(), QVariant(QStringLiteral("ignored"))}) {
            const QVariant answer = callHost(c.channel, c.method, argument);
            // Numeric variants of different types compare by value, so an int 0 would equal false.
            // The type is therefore checked on its own.
            EXPECT_EQ(answer.typeId(), c.expected.typeId()) << c.channel << " " << c.method;
            EXPECT_EQ(answer, c.expected) << c.channel << " " << c.method;
        }
    }
}

TEST_F(HostChannels, UnsupportedActionsFailWithUnsupportedPlatform)
{
    struct Case {
        const char *channel;
        const char *method;
        const char *message;
    };
    const Case cases[] = {
        {"vesk/app_icon", "setIcon", "Alternate app icons are not supported on macOS"},
        {"vesk/native_translation", "translate",
         "On-device translation is not available on macOS; use HTTP translation"},
    };
    for (const Case &c : cases) {
        // A missing, a plausible and a mistyped argument all get the same error, so the refusal
        // can't depend on what was passed.
        for (const QVariant &argument : {QVariant(), QVariant(QVariantMap{{"icon", "dark"}}), QVariant(3)}) {
            const auto failure = callFailure(c.channel, c.method, argument);
            ASSERT_TRUE(failure) << c.method;
            // Sets a known method that refuses apart from a name the channel doesn't know, which
            // callFailure reports with this flag set.
            EXPECT_FALSE(failure->notImplemented);
            EXPECT_EQ(failure->code, "unsupported_platform");
            EXPECT_EQ(failure->message, c.message);
        }
    }
}

TEST_F(HostChannels, AppInfoGivesMachineVersionAndSdk)
{
    QCoreApplication::setApplicationVersion("1.2.3");
    const QVariantMap info = callHost("vesk/app_info", "info").toMap();
    // The application version is global to the process. It is reset before the first check, so a
    // failed assertion can't leave it set for other tests.
    QCoreApplication::setApplicationVersion({});
    // QVariantMap keeps its keys sorted, so this order says nothing about the order in which the
    // handler fills them in.
    EXPECT_EQ(info.keys(), (QStringList{"abis", "sdkInt", "version"}));
    struct utsname name {};
    ASSERT_EQ(uname(&name), 0);
    EXPECT_EQ(info.value("abis").toStringList(), QStringList{QString::fromUtf8(name.machine)});
    EXPECT_EQ(info.value("version"), QVariant(QStringLiteral("1.2.3")));
    // toInt() also gives 0 for a missing value, so the type check is what shows that the entry is
    // there.
    EXPECT_EQ(info.value("sdkInt").typeId(), QMetaType::Int);
    EXPECT_EQ(info.value("sdkInt").toInt(), 0);
}

TEST_F(HostChannels, ClipboardImageTakesTheFirstStoredFormat)
{
    const QByteArray png = pngBytes({4, 3}, Qt::red);
    // Neither this nor the gif data is a whole image, so getting the same bytes back shows that
    // they were passed on without decoding and encoding again.
    const QByteArray jpeg = "\xFF\xD8\xFF\xE0 not decoded";
    const QByteArray gif = "GIF89a not decoded";
    struct Case {
        const char *name;
        QList<QPair<QString, QByteArray>> formats;
        const char *mimeType;
        QByteArray data;
    };
    // The preference is png, then jpeg, then gif. The first two cases store the less preferred
    // format first, so an answer that followed the order of storing would fail.
    const Case cases[] = {
        {"png and jpeg", {{"image/jpeg", jpeg}, {"image/png", png}}, "image/png", png},
        {"jpeg and gif", {{"image/gif", gif}, {"image/jpeg", jpeg}}, "image/jpeg", jpeg},
        {"gif only", {{"image/gif", gif}}, "image/gif", gif},
    };
    for (const Case &c : cases) {
        auto *mime = new QMimeData;
        for (const auto &[format, data] : c.formats)
            mime->setData(format, data);
        setClipboard(mime);
        const QVariantMap answer = callHost("vesk/clipboard", "readImage").toMap();
        EXPECT_EQ(answer.keys(), (QStringList{"data", "mimeType"})) << c.name;
        EXPECT_EQ(answer.value("mimeType").toString(), c.mimeType) << c.name;
        EXPECT_EQ(answer.value("data").typeId(), QMetaType::QByteArray) << c.name;
        EXPECT_EQ(answer.value("data").toByteArray(), c.data) << c.name;
    }
}

TEST_F(HostChannels, ClipboardImageInOtherFormatsBecomesPng)
{
    auto *mime = new QMimeData;
    QImage image(5, 7, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // Stores a decoded image with no png, jpeg or gif bytes beside it, so the handler has to
    // encode one.
    mime->setImageData(image);
    setClipboard(mime);
    const QVariantMap answer = callHost("vesk/clipboard", "readImage").toMap();
    ASSERT_EQ(answer.value("mimeType").toString(), "image/png");
    const QImage decoded = QImage::fromData(answer.value("data").toByteArray(), "PNG");
    // Unequal sides would show up a swapped width and height. PNG is lossless, so the colour can
    // be compared exactly.
    EXPECT_EQ(decoded.size(), QSize(5, 7));
    EXPECT_EQ(decoded.pixelColor(2, 3), QColor(Qt::blue));
}

TEST_F(HostChannels, ClipboardWithoutImageAnswersNullAndNoFiles)
{
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(callHost("vesk/clipboard", "readImage").isValid());
    const QVariant files = callHost("vesk/clipboard", "readFiles");
    // An invalid variant would also turn into an empty list below, so the type tells an empty
    // answer from a null one.
    EXPECT_EQ(files.typeId(), QMetaType::QStringList);
    EXPECT_TRUE(files.toStringList().isEmpty());

    QGuiApplication::clipboard()->setText("just text");
    EXPECT_FALSE(callHost("vesk/clipboard", "readImage").isValid());
    EXPECT_TRUE(callHost("vesk/clipboard", "readFiles").toStringList().isEmpty());
}

TEST_F(HostChannels, ClipboardFilesAreExistingFilesOnceInOrder)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.txt"), b = dir.filePath("b.txt"), folder = dir.filePath("folder");
    // Opening for writing creates an empty file. The path "gone" is left uncreated on purpose.
    for (const QString &path : {a, b}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir().mkpath(folder));

    auto *mime = new QMimeData;
    // Traced in order: b is kept, the folder is no file, "gone" doesn't exist, the https URL isn't
    // local, a is kept, and the second b is a repeat. That leaves b, a: clipboard order, not
    // sorted.
    mime->setUrls({QUrl::fromLocalFile(b), QUrl::fromLocalFile(folder), QUrl::fromLocalFile(dir.filePath("gone")),
                   QUrl("https://example.org/a.txt"), QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    setClipboard(mime);
    EXPECT_EQ(callHost("vesk/clipboard", "readFiles").toStringList(), (QStringList{b, a}));

    // Only folders as URLs: the file manager's copy list is read instead.
    mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(folder)});
    // The first line names the operation and the rest are URLs, one a line. The folder is dropped
    // here as well and the repeated a counts once.
    mime->setData("x-special/gnome-copied-files",
                  "copy\n" + QUrl::fromLocalFile(folder).toEncoded() + "\n" + QUrl::fromLocalFile(a).toEncoded() + "\n"
                      + QUrl::fromLocalFile(a).toEncoded());
    setClipboard(mime);
    EXPECT_EQ(callHost("vesk/clipboard", "readFiles").toStringList(), QStringList{a});

    // A file among the URLs wins over the copy list.
    mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(b)});
    // The list names a different file from the URLs, so merging the two sources would give two
    // entries and fail.
    mime->setData("x-special/gnome-copied-files", "copy\n" + QUrl::fromLocalFile(a).toEncoded());
    setClipboard(mime);
    EXPECT_EQ(callHost("vesk/clipboard", "readFiles").toStringList(), QStringList{b});
}

TEST_F(HostChannels, ListFontsIsSortedCaseInsensitively)
{
    const QStringList fonts = callHost("vesk/fonts", "listFonts").toStringList();
    QStringList installed = QFontDatabase::families();
    // Sorting may neither drop nor add a family, even where names compare equal.
    EXPECT_EQ(fonts.size(), installed.size());
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (qsizetype i = 1; i < fonts.size(); ++i)
        EXPECT_LE(collator.compare(fonts.at(i - 1), fonts.at(i)), 0) << fonts.at(i).toStdString();

    // Not by code points, and stable among names that compare equal.
    EXPECT_EQ(FontsChannel::sortedFamilies({"Zed", "alpha", "Beta", "Alpha"}),
              (QStringList{"alpha", "Alpha", "Beta", "Zed"}));
    // The same names with the two spellings of alpha swapped: the result swaps them too, so ties
    // keep the input's order. By code points, "alpha" would come after "Zed".
    EXPECT_EQ(FontsChannel::sortedFamilies({"Zed", "Alpha", "Beta", "alpha"}),
              (QStringList{"Alpha", "alpha", "Beta", "Zed"}));
}

TEST_F(HostChannels, NormalizeFontFamiliesMapsNamesToFamilies)
{
    struct Case {
        const char *name;
        QVariant argument;
        QVariantList expected;
    };
    // An argument that isn't a list, or a list with one entry that isn't text, gives an empty list
    // as a whole. Otherwise each name gives one entry in its own place: unknown and empty names
    // stay as they are, and the three Noto Sans spellings give the family three times, without
    // merging.
    const Case cases[] = {
        {"null", QVariant(), {}},
        {"number", QVariant(5), {}},
        {"text", QVariant(QStringLiteral("Noto Sans")), {}},
        {"empty list", QVariant(QVariantList{}), {}},
        {"list with a number", QVariant(QVariantList{QStringLiteral("Noto Sans"), 1}), {}},
        {"unknown name",
         QVariant(QVariantList{QStringLiteral("No Such Font 4711")}),
         {QStringLiteral("No Such Font 4711")}},
        {"family, full and PostScript names",
         QVariant(QVariantList{QStringLiteral("noto sans"), QStringLiteral("Noto Sans Bold"),
                               QStringLiteral("NotoSans-Bold"), QStringLiteral("")}),
         {QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans"), QStringLiteral("")}},
    };
    ASSERT_TRUE(QFontDatabase::hasFamily("Noto Sans")) << "fonts-noto-core is not installed";
    for (const Case &c : cases) {
        const QVariant answer = callHost("vesk/fonts", "normalizeFontFamilies", c.argument);
        EXPECT_EQ(answer.typeId(), QMetaType::QVariantList) << c.name;
        EXPECT_EQ(answer.toList(), c.expected) << c.name;
    }
}

TEST_F(HostChannels, WindowFullScreenFollowsTheMainWindow)
{
    // No visible window: false, and setting does nothing.
    EXPECT_EQ(callHost("vesk/window", "isFullScreen"), QVariant(false));
    EXPECT_FALSE(callHost("vesk/window", "setFullScreen", true).isValid());

    MainWindow window;
    window.show();
    EXPECT_EQ(callHost("vesk/window", "isFullScreen"), QVariant(false));
    struct Step {
        QVariant argument;
        bool fullAfter;
    };
    // The steps share one window, so each starts from the state the last one left. The text "true"
    // comes while the window is full screen and has to leave it; the number 1 comes while it is
    // windowed and must not enter.
    const Step steps[] = {
        {false, false}, // already windowed
        {true, true}, // enters
        {true, true}, // already full screen
        {QStringLiteral("true"), false}, // a text counts as false
        {QVariant(), false}, // missing counts as false
        {1, false}, // so does a number
        {true, true},
        {false, false},
    };
    for (const Step &step : steps) {
        EXPECT_FALSE(callHost("vesk/window", "setFullScreen", step.argument).isValid());
        // The window's own state is checked beside the channel's answer, so the two can't agree on
        // a wrong value unnoticed.
        EXPECT_EQ(window.windowStates().testFlag(Qt::WindowFullScreen), step.fullAfter)
            << step.argument.toString().toStdString();
        EXPECT_EQ(callHost("vesk/window", "isFullScreen"), QVariant(step.fullAfter));
    }
    window.hide();
    EXPECT_EQ(callHost("vesk/window", "isFullScreen"), QVariant(false));
}
