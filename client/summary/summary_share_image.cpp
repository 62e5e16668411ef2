/*
 * Lays a summary out as a card and paints it into PNG bytes. makeCard() shapes the texts with
 * layoutText() and derives the heights and positions; paint() then walks down the card with the
 * same gaps. The spacing numbers therefore appear in both, and changing one in a single place
 * would shift the drawing against the measured size. measure() stops after the layout, while
 * buildSummarySharePng() loads the logo, lays out, paints and encodes, and reports a failure as
 * nullopt.
 */
#include "summary_share_image.h"

#include "l10n/app_strings.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>
#include <memory>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcSummary)

namespace {

struct Palette {
    QColor brand;
    QColor background;
    QColor card;
    QColor text;
    QColor secondary;
    bool dark = false;
};

Palette paletteFor(const SummaryShareStyle &style)
{
    Palette p;
    p.dark = style.dark;
    // A default-constructed brand colour is invalid, so a style without one gets this fixed blue.
    p.brand = style.brand.isValid() ? style.brand : QColor(0x2A, 0xAB, 0xEE);
    if (style.dark) {
        p.background = QColor(0x14, 0x18, 0x20);
        p.card = QColor(0x1C, 0x22, 0x30);
        p.text = QColor(0xFF, 0xFF, 0xFF);
        p.secondary = QColor(0x9A, 0xA3, 0xB5);
    } else {
        p.background = QColor(0xF7, 0xF8, 0xFB);
        p.card = QColor(0xFF, 0xFF, 0xFF);
        p.text = QColor(0x11, 0x18, 0x27);
        p.secondary = QColor(0x6B, 0x72, 0x80);
    }
    return p;
}

QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

// One laid-out text: wrapped at a width, or on one line; line height as a multiple of the
// font size when given.
struct Text {
    // A null layout marks an empty text: draw() then does nothing and the height stays 0. The
    // unique_ptr also makes Text, and so Card, movable but not copyable.
    std::unique_ptr<QTextLayout> layout;
    qreal height = 0;
    qreal width = 0;
    QColor colour;

    bool empty() const { return !layout; }
    void draw(QPainter &painter, QPointF at) const
    {
        if (!layout)
            return;
        painter.setPen(colour);
        layout->draw(&painter, at);
    }
};

struct Fonts {
    QStringList families;
    QFont make(int size, int weight, qreal letterSpacing = 0) const
    {
        QFont font;
        if (!families.isEmpty())
            font.setFamilies(families);
        // The size is in pixels, not points, so it fits the card's pixel positions whatever the
        // screen's resolution.
        font.setPixelSize(size);
        font.setWeight(QFont::Weight(weight));
        if (letterSpacing != 0)
            font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
        font.setHintingPreference(QFont::PreferNoHinting);
        return font;
    }
};

// A wrapWidth of 0 means one unbroken line, and a lineHeight of 0 means the font's own height.
// Empty content returns a Text without a layout, which makeCard() later reads as "this part is
// absent".
Text layoutText(const QString &content, const QFont &font, const QColor &colour, qreal wrapWidth, qreal lineHeight = 0,
                Qt::Alignment align = Qt::AlignLeft)
{
    Text t;
    t.colour = colour;
    if (content.isEmpty())
        return t;
    t.layout = std::make_unique<QTextLayout>(content, font);
    QTextOption option(align);
    option.setWrapMode(wrapWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // With the base direction fixed, a text that begins with right-to-left letters still starts at
    // the left edge.
    option.setTextDirection(Qt::LeftToRight);
    t.layout->setTextOption(option);
    // Keeps the shaped glyphs after layout, so that draw() need not shape the text again.
    t.layout->setCacheEnabled(true);
    t.layout->beginLayout();
    qreal y = 0;
    // A title of 36 pixels at 1.25 advances 45 pixels for each line.
    const qreal step = lineHeight > 0 ? lineHeight * font.pixelSize() : 0;
    while (true) {
        // createLine() returns an invalid line once the text is used up, which ends the loop.
        QTextLine line = t.layout->createLine();
        if (!line.isValid())
            break;
        // One line holds the whole of a text that does not wrap.
        line.setLineWidth(wrapWidth > 0 ? wrapWidth : 1e6);
        const qreal natural = line.height();
        const qreal height = step > 0 ? step : natural;
        // The extra height is split above and below the line: a natural height of 42 in a step of
        // 45 moves the line down by 1.5. A line taller than its step gets a negative offset and
        // stays centred.
        line.setPosition(QPointF(0, y + (height - natural) / 2));
        y += height;
        // The widest line's real width, not the wrap width, is kept; the range pill and the
        // centred numbers are sized from it.
        t.width = std::max(t.width, line.naturalTextWidth());
    }
    t.layout->endLayout();
    t.height = y;
    return t;
}

// Every text of one card, laid out.
struct Card {
    Palette palette;
    Text brandWord;
    Text range;
    Text chat;
    Text title;
    std::vector<Text> numbers;
    std::vector<Text> rows;
    Text todo;
    Text footer;
    SummaryShareLayout layout;
};

Card makeCard(const SummaryShareStyle &style, const QString &chatTitle, const QString &rangeLabel,
              const SummaryResult &result, const QString &todoLabel)
{
    Card card;
    card.palette = paletteFor(style);
    const Palette &p = card.palette;
    Fonts fonts{style.fontFamilies.isEmpty() ? QGuiApplication::font().families() : style.fontFamilies};

    card.brandWord = layoutText(QStringLiteral("Vesk"), fonts.make(32, 600, -0.6), p.text, 0);
    card.range = layoutText(rangeLabel.trimmed(), fonts.make(18, 600), p.brand, 0);
    // 1000 is the card's 1080 less a margin of 40 on each side.
    card.chat = layoutText(chatTitle.trimmed(), fonts.make(20, 400), p.secondary, 1000);
    QString title = result.title().trimmed();
    if (title.isEmpty())
        title = AppStrings::t(QStringLiteral("summarySheetTitle"));
    card.title = layoutText(title, fonts.make(36, 700), p.text, 1000, 1.25);
    const QStringList bullets = SummaryShareImage::bullets(result);
    for (qsizetype i = 0; i < bullets.size(); ++i) {
        card.numbers.push_back(layoutText(QString::number(i + 1), fonts.make(18, 700), Qt::white, 0));
        // Row text starts at x = 120 and may run to 1012, which is 892 wide and ends 28 short of
        // the panel's right edge at 1040.
        card.rows.push_back(layoutText(bullets[i], fonts.make(24, 400), p.text, 892, 1.4));
    }
    // The to-do box runs from 68 to 1012, so it is 944 wide; 18 of padding on each side leaves 908
    // for the text.
    if (result.hasTodo())
        card.todo = layoutText(SummaryShareImage::todoText(result, todoLabel), fonts.make(24, 600), p.brand, 908, 1.35);
    card.footer = layoutText(AppStrings::t(QStringLiteral("summaryShareFooter")).trimmed(), fonts.make(18, 400),
                             p.secondary, 1000);

    SummaryShareLayout &l = card.layout;
    // The flags follow from the laid-out texts, which were trimmed before layout, so a blank label
    // or chat title takes no room.
    l.hasRangePill = !card.range.empty();
    l.hasChatTitle = !card.chat.empty();
    l.hasTodo = !card.todo.empty();
    l.hasFooter = !card.footer.empty();
    // The header is at least as high as the 56-pixel logo; the pill adds 8 above and 8 below its
    // text.
    l.headerHeight = std::max<qreal>(56, l.hasRangePill ? card.range.height + 16 : card.brandWord.height);
    qreal rows = 0;
    for (size_t i = 0; i < card.rows.size(); ++i) {
        // A row is never lower than its 36-pixel number circle. A one-line bullet is 24 * 1.4 =
        // 33.6 and becomes 36; a two-line one is 67.2. With the gap of 18, the two together take
        // 121.2.
        const qreal h = std::max<qreal>(36, card.rows[i].height);
        l.rowHeights.append(h);
        rows += h + (i ? 18 : 0);
    }
    qreal content = rows;
    // The 24 separates the box from the rows and is dropped when there are none; the 36 is the
    // box's padding, 18 above and 18 below.
    if (l.hasTodo)
        content += (card.rows.empty() ? 0 : 24) + card.todo.height + 36;
    // 56 is the panel's own padding, 28 at the top and 28 at the bottom.
    l.panelHeight = content + 56;
    // 124 is the top margin of 40, the 56-pixel header and a gap of 28; paint() starts its text
    // column at the same number.
    l.titleTop = 124 + (l.hasChatTitle ? card.chat.height + 12 : 0);
    l.panelTop = l.titleTop + card.title.height + 28;
    // The sum runs from top to bottom. With no chat title or footer, a title of 45 and a panel of
    // 177.2, it is 40 + 56 + 28 + 45 + 28 + 177.2 + 28 + 40 = 442.2, which rounds up to 443 so the
    // last fraction of a pixel is not cut off.
    const qreal height = 40 + l.headerHeight + 28 + (l.hasChatTitle ? card.chat.height + 12 : 0) + card.title.height
        + 28 + l.panelHeight + 28 + (l.hasFooter ? card.footer.height : 0) + 40;
    l.size = QSize(SummaryShareImage::kWidth, int(std::ceil(height)));
    return card;
}

QImage loadLogo()
{
    for (const char *path :
         {":/qt/qml/Vesk/Components/assets/app_icon.svg", ":/qt/qml/Vesk/Components/qml/assets/app_icon.svg"}) {
        QImageReader reader(QString::fromLatin1(path));
        // An unreadable path moves on to the next one, but a readable file that fails to decode
        // ends the search with a null image. paint() draws a tinted square for that, so a missing
        // logo does not fail the card.
        if (!reader.canRead())
            continue;
        // Twice the 56-pixel box it is drawn in, so the icon is scaled down rather than up.
        reader.setScaledSize(QSize(112, 112));
        QImage logo = reader.read();
        if (!logo.isNull())
            return logo;
        qCDebug(lcSummary).noquote() << "summary share render: logo load failed: " + reader.errorString();
        return {};
    }
    qCDebug(lcSummary).noquote() << "summary share render: logo load failed: no app icon asset";
    return {};
}

void paint(QPainter &painter, const Card &card, const QImage &logo)
{
    const Palette &p = card.palette;
    const SummaryShareLayout &l = card.layout;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF whole(0, 0, l.size.width(), l.size.height());

    QPainterPath outline;
    outline.addRoundedRect(whole, 28, 28);
    QLinearGradient gradient(whole.topLeft(), whole.bottomRight());
    gradient.setColorAt(0, withAlpha(p.brand, p.dark ? 0.35 : 0.18));
    gradient.setColorAt(1, p.background);
    // The card is opaque: the gradient's translucent brand end lies over the background, so a
    // viewer's or a chat's own background never shows through it.
    painter.fillPath(outline, p.background);
    painter.fillPath(outline, gradient);
    painter.setPen(QPen(withAlpha(p.brand, 0.25), 2));
    painter.drawPath(outline);
    // From here on everything is cut at the rounded outline, so later shapes cannot spill into the
    // transparent corners.
    painter.setClipPath(outline);
    painter.setPen(Qt::NoPen);

    // Logo.
    const QRectF logoBox(40, 40, 56, 56);
    QPainterPath logoClip;
    logoClip.addRoundedRect(logoBox, 14, 14);
    if (!logo.isNull()) {
        // The save and restore keep the logo's clip local; without them the rest of the card would
        // be clipped to the logo box.
        painter.save();
        painter.setClipPath(logoClip, Qt::IntersectClip);
        // The larger ratio makes the logo cover the whole box; a logo that is not square is
        // centred and its longer side cropped.
        const qreal scale = std::max(logoBox.width() / logo.width(), logoBox.height() / logo.height());
        const QSizeF drawn(logo.width() * scale, logo.height() * scale);
        painter.drawImage(QRectF(logoBox.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), logo);
        painter.restore();
    } else {
        painter.fillPath(logoClip, withAlpha(p.brand, 0.30));
    }

    // Brand word and range pill, centred on the band 40..96.
    card.brandWord.draw(painter, QPointF(112, 68 - card.brandWord.height / 2));
    if (l.hasRangePill) {
        // The pill grows leftwards from the right margin at 1040. A label of 50 by 22 gives a pill
        // of 82 by 38 at x = 958, y = 49.
        const qreal w = card.range.width + 32;
        const qreal h = card.range.height + 16;
        const QRectF pill(1040 - w, 68 - h / 2, w, h);
        QPainterPath pillPath;
        pillPath.addRoundedRect(pill, h / 2, h / 2);
        painter.fillPath(pillPath, withAlpha(p.brand, 0.15));
        card.range.draw(painter, pill.topLeft() + QPointF(16, 8));
    }

    qreal y = 124;
    if (l.hasChatTitle) {
        card.chat.draw(painter, QPointF(40, y));
        y += card.chat.height + 12;
    }
    card.title.draw(painter, QPointF(40, y));

    const QRectF panel(40, l.panelTop, 1000, l.panelHeight);
    QPainterPath panelPath;
    panelPath.addRoundedRect(panel, 20, 20);
    painter.fillPath(panelPath, withAlpha(p.card, p.dark ? 0.85 : 0.95));

    qreal c = l.panelTop + 28;
    for (size_t i = 0; i < card.rows.size(); ++i) {
        if (i)
            c += 18;
        // Drawing a number sets the pen to its text colour, so the pen is cleared in each round;
        // otherwise the circles after the first would get an outline.
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.brand);
        // The circle spans x = 68 to 104, leaving 16 before the row text. Its centre is 18 below
        // the row's top, so beside a long bullet it stays at the top.
        painter.drawEllipse(QPointF(86, c + 18), 18, 18);
        const Text &number = card.numbers[i];
        number.draw(painter, QPointF(86 - number.width / 2, c + 18 - number.height / 2));
        card.rows[i].draw(painter, QPointF(120, c));
        c += l.rowHeights[i];
    }
    if (l.hasTodo) {
        if (!card.rows.empty())
            c += 24;
        QPainterPath box;
        box.addRoundedRect(QRectF(68, c, 1012 - 68, card.todo.height + 36), 14, 14);
        painter.fillPath(box, withAlpha(p.brand, 0.12));
        card.todo.draw(painter, QPointF(86, c + 18));
    }
    if (l.hasFooter)
        card.footer.draw(painter, QPointF(40, l.panelTop + l.panelHeight + 28));
}

} // namespace

namespace SummaryShareImage {

QStringList bullets(const SummaryResult &result)
{
    if (!result.bullets().isEmpty())
        return result.bullets();
    QStringList out;
    if (result.raw().trimmed().isEmpty())
        return out;
    for (QString line : result.raw().split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        out.append(line);
        // Five is also the most that parse() keeps, so the raw fallback fills no more rows than a
        // parsed reply.
        if (out.size() == 5)
            break;
    }
    return out;
}

QString todoText(const SummaryResult &result, const QString &todoLabel)
{
    const QString label = todoLabel.isEmpty() ? QStringLiteral("Todo") : todoLabel;
    return label + QStringLiteral(": ") + result.todo();
}

SummaryShareLayout measure(const SummaryShareStyle &style, const QString &chatTitle, const QString &rangeLabel,
                           const SummaryResult &result, const QString &todoLabel)
{
    // Does the full text layout and keeps only the numbers, so the result matches what
    // buildSummarySharePng() would draw for the same input.
    return makeCard(style, chatTitle, rangeLabel, result, todoLabel).layout;
}

} // namespace SummaryShareImage

std::optional<QByteArray> buildSummarySharePng(const SummaryShareStyle &style, const QString &chatTitle,
                                               const QString &rangeLabel, const SummaryResult &result,
                                               const QString &todoLabel)
{
    try {
        const QImage logo = loadLogo();
        const Card card = makeCard(style, chatTitle, rangeLabel, result, todoLabel);
        QImage image(card.layout.size, QImage::Format_ARGB32_Premultiplied);
        // QImage reports a failed allocation as a null image rather than by throwing; the throw
        // here leads it to the common failure path.
        if (image.isNull())
            throw std::runtime_error("the image cannot be allocated");
        // A new QImage holds undefined pixels, and the corners outside the rounded outline are
        // never painted, so they need this fill.
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is encoded.
            QPainter painter(&image);
            paint(painter, card, logo);
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG") || png.isEmpty())
            throw std::runtime_error("PNG encoding failed");
        return png;
    } catch (const std::exception &e) {
        qCDebug(lcSummary).noquote() << "summary share render failed: " + QString::fromUtf8(e.what());
        return std::nullopt;
    }
}
