/*
 * Turns the lists of displays and windows into entries for the picker, and an entry's id back into
 * a kind and a number. parse reads the form that build writes but does not check that the source
 * exists; the capture does that against a fresh list. The capture's error texts are made here too.
 */
#include "desktop_screen_source.h"

DesktopScreenCaptureError DesktopScreenCaptureError::of(Code code)
{
    switch (code) {
    case PermissionDenied:
        return {code, QStringLiteral("Screen capture permission denied")};
    case NotSupported:
        return {code, QStringLiteral("Screen capture is not supported on this desktop")};
    case StartFailed:
        return {code, QStringLiteral("Failed to start screen capture")};
    case DisplayNotFound:
        return {code, QStringLiteral("Display not found")};
    case WindowNotFound:
        return {code, QStringLiteral("Window not found")};
    case InvalidSourceId:
        return {code, QStringLiteral("Invalid source id")};
    case StreamStopped:
        return {code, QStringLiteral("The shared screen or window is gone")};
    }
    // Reached only by a value outside the enumerators; the code is kept and the message stays
    // empty.
    return {code, QString()};
}

DesktopScreenCaptureError DesktopScreenCaptureError::notSupported(const QString &message)
{
    return {NotSupported, message};
}

namespace DesktopScreenSources {

QList<DesktopScreenSource> build(const QList<ScreenDisplayInfo> &displays, const QList<ScreenWindowInfo> &windows)
{
    QList<DesktopScreenSource> sources;
    for (const ScreenDisplayInfo &d : displays)
        sources.append({QStringLiteral("d:%1").arg(d.id),
                        QStringLiteral("Display %1 (%2x%3)").arg(d.id).arg(d.width).arg(d.height), true});
    for (const ScreenWindowInfo &w : windows) {
        // Both sides count: 200 × 63 is left out, 64 × 64 stays.
        if (w.width < 64 || w.height < 64 || w.ownWindow)
            continue;
        QString name;
        // Title Home of application Files becomes "Files — Home"; if one is empty the other stands
        // alone. Joining with + leaves a %1 inside a title as it is.
        if (!w.title.isEmpty())
            name = w.applicationName.isEmpty() ? w.title : w.applicationName + QStringLiteral(" — ") + w.title;
        else
            name = w.applicationName.isEmpty() ? QStringLiteral("Window") : w.applicationName;
        sources.append({QStringLiteral("w:%1").arg(w.id), name, false});
    }
    return sources;
}

std::optional<ParsedId> parse(const QString &sourceId)
{
    const bool display = sourceId.startsWith(QLatin1String("d:"));
    if (!display && !sourceId.startsWith(QLatin1String("w:")))
        return std::nullopt;
    ParsedId id{display, 0};
    for (qsizetype i = 2; i < sourceId.size(); ++i) {
        const QChar c = sourceId.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // A number too large for 64 bits wraps round without an error.
        id.number = id.number * 10 + static_cast<uint64_t>(c.unicode() - '0');
    }
    // Display ids have 32 bits, so d:4294967298 (2^32 + 2) means display 2; a window number keeps
    // its 64 bits here.
    if (display)
        id.number &= 0xffffffffu;
    return id;
}

} // namespace DesktopScreenSources
