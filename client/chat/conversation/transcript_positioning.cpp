/*
 * Chooses where a transcript opens, how it reacts to arrivals and scrolls, and how tall entries
 * are likely to be before they are laid out. Each decision is made from the values passed in, with
 * no state kept between calls, so the caller has to pass fresh geometry every time. Height
 * estimates build up from single messages and albums to entries and then the whole transcript.
 * estimateMessageOffset turns those sums into a scroll offset by scaling them to the list's real
 * range.
 */
#include "transcript_positioning.h"

#include "chat/bubbles/bubble_list_model.h"
#include "chat/bubbles/bubble_metrics.h"

#include <algorithm>
#include <cmath>

namespace TranscriptPositioning {

bool restoresSnapshot(bool hasSnapshot, bool hasFocus, bool openAtLatest)
{
    return hasSnapshot && !hasFocus && !openAtLatest;
}

OpenTarget openTarget(const OpenState &s)
{
    // The order of these tests is the priority: an explicit focus message beats a snapshot, which
    // beats the unread position.
    if (s.focusMessageId)
        return {OpenTarget::Message, *s.focusMessageId, kFocusAlignment};
    // A focus message has already returned above, so hasFocus is passed as false.
    if (restoresSnapshot(s.hasSnapshot, false, s.openAtLatest))
        return {OpenTarget::Snapshot, 0, 0};
    if (s.openAtLatest)
        return {OpenTarget::Bottom, 0, 0};
    // A window loaded around the last read message is detached; its unread divider is
    // still where the screen opens.
    if (s.unreadCount > 0 && s.firstUnreadId && s.boundaryLoaded)
        return {OpenTarget::UnreadDivider, *s.firstUnreadId, kUnreadAlignment};
    // A read chat whose window was loaded around its last read message opens at the latest
    // messages, not at the top of that window.
    if (s.detached)
        return s.unreadCount > 0 ? OpenTarget{OpenTarget::Stay, 0, 0} : OpenTarget{OpenTarget::Latest, 0, 0};
    // Unread messages exist but their boundary is not loaded, so the last read message serves as
    // the anchor.
    if (s.unreadCount > 0 && s.lastReadInboxId > 0)
        return {OpenTarget::Message, s.lastReadInboxId, kFocusAlignment};
    return {OpenTarget::Bottom, 0, 0};
}

ArrivalAction onArrival(const Arrival &a)
{
    // Automatic scrolling holds off while a restore or another scroll target is pending, so that
    // it does not compete with that movement.
    const bool settled = a.initialLoadSeen && !a.restoringTop && !a.hasScrollTarget && a.newestArrived;
    // An own message is followed from any distance, even during a user scroll.
    if (settled && a.newestOutgoing)
        return a.detached ? ArrivalAction::ReturnToLatest : ArrivalAction::ScrollToBottom;
    const bool nearBottom = a.geometry.nearBottom(kFollowArrivals);
    if (settled && !a.detached && nearBottom && !a.userScrolling)
        return ArrivalAction::ScrollToBottom;
    // This does not require settled: an incoming message is still counted while a scroll target is
    // pending.
    if (a.initialLoadSeen && !a.restoringTop && a.newestArrived && !a.newestOutgoing && !a.newestService && !nearBottom)
        return ArrivalAction::CountBelow;
    return ArrivalAction::None;
}

ScrollReaction onScroll(const Scroll &s)
{
    ScrollReaction r;
    r.loadOlder = s.userScrollingUp && s.geometry.offset < kLoadOlder;
    return r;
}

double pageTarget(PageKind kind, const Geometry &g)
{
    switch (kind) {
    case PageKind::PageUp:
        // With offset 1000 and viewport 800 this gives 1000 - 680 = 320; from offset 500 it stops
        // at 0. The inner max keeps the upper bound from falling below the lower one, which
        // std::clamp requires.
        return std::clamp(g.offset - kPageFraction * g.viewport, 0.0, std::max(0.0, g.maxOffset));
    case PageKind::PageDown:
        return std::clamp(g.offset + kPageFraction * g.viewport, 0.0, std::max(0.0, g.maxOffset));
    case PageKind::Home:
        return 0;
    case PageKind::End:
        return std::max(0.0, g.maxOffset);
    }
    return g.offset;
}

int pageDurationMs(PageKind kind) { return kind == PageKind::PageUp || kind == PageKind::PageDown ? 180 : 220; }

double alignedOffset(double contentTop, double alignment, const Geometry &g)
{
    // A top at 1000 with alignment 0.3 in an 800 viewport gives offset 760, leaving 240 pixels
    // above it.
    return std::clamp(contentTop - g.viewport * alignment, 0.0, std::max(0.0, g.maxOffset));
}

namespace {

constexpr double kDividerExtent = 33;
constexpr double kDateExtent = 34;
constexpr double kServiceExtent = 38;

bool hasVisual(const ChatMessage &m) { return m.image.has_value() || m.video.has_value(); }

double mediaExtent(const ChatMessage &m, double windowWidth)
{
    const double width = chatMediaMaxWidth(windowWidth);
    double h = 180;
    // A missing size or a zero width keeps the default of 180 and avoids dividing by zero.
    if (m.imageWidth && m.imageHeight && *m.imageWidth > 0)
        h = width * double(*m.imageHeight) / double(*m.imageWidth);
    return std::clamp(h, 120.0, std::max(120.0, chatMediaMaxHeight(width))) + 16;
}

bool captioned(const TranscriptEntry &entry)
{
    // One message with real text is enough; text equal to either of these literals does not count
    // as a caption.
    return std::any_of(entry.messages.begin(), entry.messages.end(), [](const ChatMessagePtr &m) {
        const QString t = BubbleMetrics::trimmed(m->text);
        return !t.isEmpty() && t != u"composerImagePreview" && t != u"chatVideoPlaceholder";
    });
}

} // namespace

double messageExtent(const ChatMessage &m, const EstimateContext &c)
{
    if (m.animatedSticker || m.videoSticker)
        return 180;
    if (!hasVisual(m)) {
        if (m.document || m.music || m.voice || m.location || m.isCall)
            return 78;
        if (m.diceEmoji || m.stickerFileId)
            return 94;
        // At width 800 this is floor(416 / 15) = 27 characters, so a text of 100 takes 4 lines.
        // The floor of 10 below keeps the divisor positive in narrow windows.
        const int perLine = int(std::floor(c.windowWidth * 0.52 / 15));
        const QString text = BubbleMetrics::trimmed(m.text);
        const int lines
            = text.isEmpty() ? 1 : std::clamp(int(std::ceil(double(text.size()) / std::max(perLine, 10))), 1, 8);
        const double name = !m.isOutgoing && c.isGroupOrChannel ? 18 : 0;
        const double reply = m.replyToMessageId ? 42 : 0;
        return name + 30 + reply + lines * 22 + double(m.buttonRows.size()) * 38;
    }
    return mediaExtent(m, c.windowWidth);
}

double imageGroupExtent(const TranscriptEntry &entry, const EstimateContext &c)
{
    const double caption = captioned(entry) ? 38 : 0;
    const bool files = std::all_of(entry.messages.begin(), entry.messages.end(),
                                   [](const ChatMessagePtr &m) { return m->isAlbumFileMedia(); });
    // Files are stacked rather than tiled: three with a caption give 192 + 38 + 24 = 254.
    if (files)
        return double(entry.messages.size()) * 64 + caption + 24;
    QList<MediaAlbumItem> items;
    // At most the first ten items enter the mosaic estimate.
    for (int i = 0; i < std::min<qsizetype>(10, entry.messages.size()); ++i)
        items << MediaAlbumItem{entry.messages.at(i)->imageWidth, entry.messages.at(i)->imageHeight};
    return conversationAlbumLayout(items, c.windowWidth).height + caption + 16;
}

double entryExtent(const TranscriptEntry &entry, const EstimateContext &c)
{
    // An entry can carry both headers, which then add 67.
    double extent = (entry.unreadDivider ? kDividerExtent : 0) + (entry.dateSeparator ? kDateExtent : 0);
    if (entry.isService())
        extent += kServiceExtent;
    else if (entry.isAlbum())
        extent += imageGroupExtent(entry, c);
    else
        extent += messageExtent(*entry.first(), c);
    return extent;
}

double transcriptExtent(const QList<TranscriptEntry> &entries, const EstimateContext &c)
{
    double total = 16;
    for (const TranscriptEntry &e : entries)
        total += entryExtent(e, c);
    return total;
}

// Entries must be oldest first, because the heights before the match are summed downwards from the
// top.
std::optional<double> estimateMessageOffset(const QList<TranscriptEntry> &entries, qint64 messageId, double alignment,
                                            bool beforeUnreadDivider, const Geometry &g, const EstimateContext &c)
{
    if (entries.isEmpty())
        return std::nullopt;
    const auto it
        = std::find_if(entries.begin(), entries.end(), [&](const TranscriptEntry &e) { return e.contains(messageId); });
    if (it == entries.end())
        return std::nullopt;
    const double total = transcriptExtent(entries, c);
    if (total <= 0)
        return std::nullopt;
    double top = 8;
    for (auto e = entries.begin(); e != it; ++e)
        top += entryExtent(*e, c);
    // The divider counts as part of its entry's top, so it is skipped unless the caller wants it
    // in view.
    if (!beforeUnreadDivider && it->unreadDivider)
        top += kDividerExtent;
    // Estimated and real heights differ, so the position is scaled by the ratio of their scroll
    // ranges. A top of 2000, alignment 0.3 and viewport 800 give 1760; with an estimated total of
    // 4800 and a real maxOffset of 5000, that becomes 1760 * 5000 / 4000 = 2200. The lower limit
    // of 1 prevents a zero or negative divisor when the estimate fits the viewport.
    const double offset
        = (top - g.viewport * alignment) * std::max(1.0, g.maxOffset) / std::max(1.0, total - g.viewport);
    return std::clamp(offset, 0.0, std::max(0.0, g.maxOffset));
}

} // namespace TranscriptPositioning
