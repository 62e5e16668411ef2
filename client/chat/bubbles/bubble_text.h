#pragma once

#include "tdlib/message_text_entity.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class QTextDocument;

// The service's public link hosts: the short one also forms the public link of a name.
struct BubbleLinkHosts {
    QString shortHost = QStringLiteral("t.me");
    QString longHost = QStringLiteral("telegram.me");

    // From the preferences "publicLinkHost" and "publicLinkLongHost", these defaults else.
    static BubbleLinkHosts fromPreferences();
    QString publicLink(const QString &name) const { return QStringLiteral("https://") + shortHost + u'/' + name; }
    bool operator==(const BubbleLinkHosts &) const = default;
};

// The look of one piece of text, folded over the entities that cover it.
struct BubbleTextStyle {
    enum Colour { TextColour, LinkColour, SpoilerColour };
    enum Background { NoBackground, SpoilerBackground, MarkedBackground };
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool monospace = false;
    bool subscript = false;
    bool superscript = false;
    Colour colour = TextColour;
    Background background = NoBackground;
    bool operator==(const BubbleTextStyle &) const = default;
};

// What a tap on a piece of text does.
struct BubbleTapTarget {
    enum Kind { None, OpenLink, SendCommand, OpenProfile, RevealSpoiler, CopyText };
    Kind kind = None;
    // The link, command, spoiler key or text to copy.
    QString value;
    qint64 userId = 0;
    // What a text link showed in place of its address; empty for the others.
    QString label = {};
    bool operator==(const BubbleTapTarget &) const = default;
};

// One drawn piece of a text run.
struct BubbleTextSpan {
    enum Kind { Text, LineBreak, CustomEmoji, InlineCode, InlineMath };
    Kind kind = Text;
    QString text;
    BubbleTextStyle style;
    BubbleTapTarget tap;
    qint64 customEmojiId = 0;
    bool operator==(const BubbleTextSpan &) const = default;
};

// A run of text or a block (pre-formatted code, quote) of a message text.
struct BubbleTextBlock {
    enum Kind { Run, Pre, Quote, MetaLine };
    Kind kind = Run;
    qint64 start = 0;
    qint64 end = 0;
    // Whether the meta row follows this run's last line.
    bool inlineMeta = false;
    // Pre: trimmed language, empty for none.
    QString language;
    // Quote: "offset:length" of its entity; whether it can be collapsed and is expanded.
    QString key;
    bool expandable = false;
    bool expanded = true;
    QList<BubbleTextSpan> spans;
    bool operator==(const BubbleTextBlock &) const = default;
};

// Reveal and expand state of one bubble, by entity key.
struct BubbleTextState {
    QSet<QString> revealedSpoilers;
    QSet<QString> expandedQuotes;
    bool operator==(const BubbleTextState &) const = default;
};

namespace BubbleText {

QString entityKey(const MessageTextEntity &entity);

// Cuts the text into runs and blocks: block quotes and pre entities make blocks, ranges
// clamped into the text, empty ones ignored, blocks inside a drawn block skipped.
QList<BubbleTextBlock> richTextRuns(const QString &text, const QList<MessageTextEntity> &entities, bool inlineMeta,
                                    const BubbleTextState &state, const BubbleLinkHosts &hosts = {});
// The spans of [start, end) of the text.
QList<BubbleTextSpan> entitySpans(const QString &text, qint64 start, qint64 end,
                                  const QList<MessageTextEntity> &entities, const BubbleTextState &state,
                                  const BubbleLinkHosts &hosts = {});
BubbleTextStyle entityStyle(const QList<MessageTextEntity> &active);
// The target of a segment under its active entities; none when every entity passes.
BubbleTapTarget entityTapTarget(const QString &segment, const QList<MessageTextEntity> &active,
                                const BubbleLinkHosts &hosts = {});
// Links and mentions found in plain text, as spans.
QList<BubbleTextSpan> linkSpans(const QString &segment, const BubbleTextStyle &style,
                                const BubbleLinkHosts &hosts = {});

// At least two grapheme clusters, each an emoji, whitespace ignored.
bool isEmojiOnlyText(const QString &text);
bool isEmojiCluster(const QString &cluster);

// Colours of a run as rich text.
struct HtmlColors {
    QColor text;
    QColor link;
    QColor codeBackground;
    double fontSize = 14;
    int boldWeight = 600;
    double spoilerTextAlpha = 0.06;
    double spoilerBackgroundAlpha = 0.34;
    // Side of a custom emoji; 0: the bubble's rule.
    double emojiSize = 0;
};
// One run's spans as the rich text its view shows; tap targets become link addresses
// that decodeTap() reads back.
QString spansHtml(const QList<BubbleTextSpan> &spans, const HtmlColors &colors);
QString encodeTap(const BubbleTapTarget &target);
// The whole text of the innermost text link among the entities, for its tap target.
QString textLinkLabel(const QString &text, const QList<MessageTextEntity> &active);
BubbleTapTarget decodeTap(const QString &href);
// The plain text of spans, for copying.
QString spansPlainText(const QList<BubbleTextSpan> &spans);

// Whether a run is text of one look only: no styles, links, code or emoji images. Line
// breaks may stand in it.
bool isPlainRun(const QList<BubbleTextSpan> &spans);
// The room kept at the end of a run's last line, as em spaces of an 11 px font: one more than
// the room needs.
inline constexpr double kTrailingRoomPixelSize = 11;
QString trailingRoom(double space);
// Writes a plain run into a document in place of its content, as the rich text of the run
// would show it: one block of fixed line height, the text in its colour, the trailing room.
// Written directly, without the markup and its parse.
void writePlainRun(QTextDocument *document, const QList<BubbleTextSpan> &spans, const QColor &text, int lineHeightPx,
                   double trailingSpace);

} // namespace BubbleText
