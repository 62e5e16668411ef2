#pragma once

#include "transcript_grouping.h"

#include <optional>

// Where the transcript goes and when: the thresholds, the opening target, the reactions to
// arrivals and scrolls, and height estimates of entries that are not laid out yet. Pure
// functions over plain values; TranscriptScroller applies them to the list.
namespace TranscriptPositioning {

// Distances in logical pixels.
inline constexpr double kAtBottom = 24; // at the loaded bottom; short-transcript limit
inline constexpr double kFollowArrivals = 72; // new messages are followed this close to the bottom
inline constexpr double kLoadOlder = 500; // an older page loads this close to the top
inline constexpr double kFocusAlignment = 0.3;
inline constexpr double kUnreadAlignment = 0.12;
inline constexpr double kPageFraction = 0.85;
inline constexpr int kCorrections = 3;
inline constexpr int kFillPages = 8;
inline constexpr int kRestorePages = 6;

// The list's scroll state: offset 0 shows the oldest loaded message.
struct Geometry {
    double offset = 0;
    double maxOffset = 0;
    double viewport = 0;
    double toBottom() const { return maxOffset - offset; }
    bool nearBottom(double distance) const { return toBottom() <= distance; }
};

// Where a screen opens, from what the model knows once its first window is in.
struct OpenState {
    std::optional<qint64> focusMessageId;
    bool hasSnapshot = false;
    bool openAtLatest = false;
    bool detached = false;
    int unreadCount = 0;
    // Oldest visible incoming unread message, when loaded.
    std::optional<qint64> firstUnreadId;
    bool boundaryLoaded = false;
    qint64 lastReadInboxId = 0;
};
struct OpenTarget {
    // Latest: the window is reloaded at the latest messages first.
    enum Kind { Snapshot, Bottom, Latest, Message, UnreadDivider, Stay };
    Kind kind = Bottom;
    qint64 messageId = 0;
    // Fraction of the viewport height where the target's top goes.
    double alignment = 0;
    bool operator==(const OpenTarget &) const = default;
};
OpenTarget openTarget(const OpenState &state);
// A snapshot of this run is used only without a focus message and with open-at-latest off.
bool restoresSnapshot(bool hasSnapshot, bool hasFocus, bool openAtLatest);

// A change of the number of shown messages.
struct Arrival {
    bool initialLoadSeen = false;
    bool restoringTop = false;
    bool hasScrollTarget = false;
    // A newer message became the newest.
    bool newestArrived = false;
    bool newestOutgoing = false;
    bool newestService = false;
    bool detached = false;
    bool userScrolling = false;
    Geometry geometry;
};
enum class ArrivalAction { None, ScrollToBottom, ReturnToLatest, CountBelow };
ArrivalAction onArrival(const Arrival &a);

// A change of the list's offset.
struct Scroll {
    Geometry geometry;
    bool userScrollingUp = false;
};
struct ScrollReaction {
    bool loadOlder = false;
    bool operator==(const ScrollReaction &) const = default;
};
ScrollReaction onScroll(const Scroll &s);

// Offset a key scroll goes to: 0 page up, 1 page down, 2 home, 3 end.
enum class PageKind { PageUp, PageDown, Home, End };
double pageTarget(PageKind kind, const Geometry &g);
int pageDurationMs(PageKind kind);
// The offset that puts a point of the content at a fraction of the viewport.
double alignedOffset(double contentTop, double alignment, const Geometry &g);

// Height estimates of entries before they are laid out, for a window of that width.
struct EstimateContext {
    double windowWidth = 800;
    bool isGroupOrChannel = false;
};
double messageExtent(const ChatMessage &m, const EstimateContext &c);
double imageGroupExtent(const TranscriptEntry &entry, const EstimateContext &c);
double entryExtent(const TranscriptEntry &entry, const EstimateContext &c);
double transcriptExtent(const QList<TranscriptEntry> &entries, const EstimateContext &c);
// The offset that puts the entry of the message at the alignment, scaled from the estimated
// total to the list's real extent; none when it cannot be estimated.
std::optional<double> estimateMessageOffset(const QList<TranscriptEntry> &entries, qint64 messageId, double alignment,
                                            bool beforeUnreadDivider, const Geometry &g, const EstimateContext &c);

} // namespace TranscriptPositioning
