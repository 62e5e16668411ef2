/*
 * Checks which log messages and crash events count as harmless failures to fetch a web font. The
 * text classifier is tested first, then the event classifier that applies the same idea to an
 * event's message and exceptions, and last the installed message filter, which must swallow such
 * messages and pass others on.
 */
#include "app/non_fatal_font_errors.h"

#include <QStringList>
#include <gtest/gtest.h>

// Neither half is enough alone: a font host with a format error is kept, and so is a refused
// connection to another host. The upper-case host shows that letter case does not matter.
TEST(NonFatalFontErrors, TextClassifier)
{
    struct Case {
        const char *text;
        bool dropped;
    };
    const Case cases[] = {
        {"SocketException: Connection refused (host: fonts.gstatic.com)", true},
        {"ClientException with SocketConnection closed, uri=https://fonts.googleapis.com/css2?family=Inter", true},
        {"google_fonts: Failed to load font with url https://example.org/x.ttf", true},
        {"GoogleFonts HandshakeException: handshake error", true},
        {"Unable to load font Inter (FONTS.GSTATIC.COM)", true},
        {"Failed to load font Inter", false},
        {"FormatException: bad data from fonts.gstatic.com", false},
        {"SocketException: Connection refused (host: example.org)", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NonFatalFontErrors::isFontLoadFailureText(c.text), c.dropped) << c.text;
}

TEST(NonFatalFontErrors, EventClassifierReadsThrownAndExceptions)
{
    EXPECT_TRUE(NonFatalFontErrors::isFontLoadFailureEvent(
        CrashEvent{{}, {{"SocketException", "Failed host lookup: 'fonts.gstatic.com'"}}, {}}));
    EXPECT_TRUE(
        NonFatalFontErrors::isFontLoadFailureEvent(CrashEvent{"google_fonts: failed to load font Lato", {}, {}}));
    EXPECT_FALSE(NonFatalFontErrors::isFontLoadFailureEvent(CrashEvent{{}, {{"StateError", "Bad state"}}, {}}));
    // The parts are read together: the host in one, the phrase in another.
    EXPECT_TRUE(NonFatalFontErrors::isFontLoadFailureEvent(
        CrashEvent{"fetching https://fonts.googleapis.com/css2", {{"ClientException", ""}}, {}}));
}

namespace {
// Qt takes a plain function pointer as its handler, which cannot carry state, so the messages are
// collected here.
QStringList captured;
void capture(QtMsgType, const QMessageLogContext &, const QString &message) { captured << message; }
} // namespace

TEST(NonFatalFontErrors, MessageFilterDropsOnlyFontFailures)
{
    // The capturing handler goes in before the filter, so that the filter forwards what it keeps
    // to it.
    QtMessageHandler before = qInstallMessageHandler(capture);
    NonFatalFontErrors::install();
    qWarning("SocketException: Connection reset by peer, host: fonts.gstatic.com");
    qWarning("TDLib error 400: PHONE_NUMBER_INVALID");
    qCritical("Failed to load font Inter");
    qInstallMessageHandler(before);
    EXPECT_EQ(captured, (QStringList{"TDLib error 400: PHONE_NUMBER_INVALID", "Failed to load font Inter"}));
}
