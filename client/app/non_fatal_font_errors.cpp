/*
 * Recognises a failed web-font download by searching text for known substrings. The message
 * handler drops log messages that match and hands the others to the handler it replaced; crash
 * events go through the same test.
 */
#include "non_fatal_font_errors.h"

#include <QStringList>
#include <QtGlobal>
#include <cstdio>

namespace NonFatalFontErrors {

namespace {

// The web-font downloader's names and its service's font-file and style-sheet hosts.
const char *const kFontSources[] = {"google_fonts", "googlefonts", "fonts.gstatic.com", "fonts.googleapis.com"};
// Lower case, because the text is lowered before the search.
const char *const kFailurePhrases[]
    = {"failed to load font", "unable to load font", "handshakeexception", "socketexception"};

QtMessageHandler previousHandler = nullptr;

void filterMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg && isFontLoadFailureText(message))
        return;
    if (previousHandler) {
        previousHandler(type, context, message);
        return;
    }
    fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

bool isFontLoadFailureText(const QString &text)
{
    const QString lower = text.toLower();
    bool namesFontSource = false;
    for (const char *source : kFontSources)
        namesFontSource = namesFontSource || lower.contains(QLatin1String(source));
    if (!namesFontSource)
        return false;
    // Naming a source is not enough: "SocketException: fonts.gstatic.com" matches, while either
    // half alone does not.
    for (const char *phrase : kFailurePhrases) {
        if (lower.contains(QLatin1String(phrase)))
            return true;
    }
    return lower.contains(QLatin1String("clientexception"));
}

bool isFontLoadFailureEvent(const CrashEvent &event)
{
    // Joined, so the source may stand in one exception and the failure phrase in another.
    QStringList lines{event.thrown};
    for (const CrashException &e : event.exceptions)
        lines << e.type + u' ' + e.value;
    return isFontLoadFailureText(lines.join(u'\n'));
}

void install()
{
    // A second installation would make the filter its own previous handler, and the first message
    // let through would recurse without end.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    previousHandler = qInstallMessageHandler(filterMessage);
}

} // namespace NonFatalFontErrors
