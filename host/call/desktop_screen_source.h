#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>

// A shareable display or window: "d:" or "w:" and the system's id in decimal.
struct DesktopScreenSource {
    QString sourceId;
    QString name;
    bool isDisplay = false;
    bool operator==(const DesktopScreenSource &) const = default;
};

// A failure of the screen capture: one of the codes below and what the user reads.
struct DesktopScreenCaptureError {
    enum Code {
        PermissionDenied = 1,
        NotSupported = 2,
        StartFailed = 3,
        DisplayNotFound = 4,
        WindowNotFound = 5,
        InvalidSourceId = 6,
        StreamStopped = 7,
    };
    int code = 0;
    QString message;

    static DesktopScreenCaptureError of(Code code);
    static DesktopScreenCaptureError notSupported(const QString &message);
};

// What the system says is on screen.
struct ScreenDisplayInfo {
    uint32_t id = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

struct ScreenWindowInfo {
    uint64_t id = 0;
    int width = 0, height = 0;
    QString title;
    QString applicationName;
    // A window of this program (never offered for sharing).
    bool ownWindow = false;
};

namespace DesktopScreenSources {

// Displays first, then windows that are at least 64 × 64 and not this program's own, with
// the names the picker shows.
QList<DesktopScreenSource> build(const QList<ScreenDisplayInfo> &displays, const QList<ScreenWindowInfo> &windows);

// A parsed source id: a display or a window and its number (digits up to the first other
// character; none gives 0), or an error for an id of another kind.
struct ParsedId {
    bool isDisplay = false;
    uint64_t number = 0;
};
std::optional<ParsedId> parse(const QString &sourceId);

} // namespace DesktopScreenSources
