/*
 * Holds one picture's edits in image pixels and turns them into a screen overlay or an output
 * file. setPath starts load, which decodes on a worker thread and passes the image to adopt; the
 * pan methods then map canvas points through toImagePoint and change the crop, the strokes or a
 * pending label, depending on the tool. paintOverlay and render both draw the marks with
 * paintMarks. load, turn and writeResult wait for worker threads, so after waiting they check that
 * the model still exists and that m_generation, raised by setPath, is the one they started with.
 */
#include "image_edit_model.h"

#include "components/scaled_image.h"
#include "edited_image_files.h"
#include "l10n/app_strings.h"

#include <QCoro/QCoroFuture>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent/QtConcurrent>
#include <algorithm>
#include <cmath>

namespace {

// A clamp whose bounds may cross (a picture smaller than the least crop): the lower bound
// wins, where std::clamp would be undefined.
double clampSafe(double value, double lo, double hi) { return std::max(lo, std::min(value, hi)); }

double distance(const QPointF &a, const QPointF &b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// The preview's longest side: enough for a large screen, a fraction of a large photo.
constexpr int kPreviewSide = 2560;
constexpr int kLabelLines = 4;

// A picture within the limit is returned as it is, never enlarged; 5120 x 2560 becomes 2560 x
// 1280.
QImage scaledPreview(const QImage &image)
{
    if (image.width() <= kPreviewSide && image.height() <= kPreviewSide)
        return image;
    return image.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Strokes and labels, mapped by the painter's transform from image pixels. The preview
// clamps widths and sizes to what stays legible on screen and wraps text narrower; the
// result draws them as stored. scale: screen pixels per image pixel (1 for the result).
void paintMarks(QPainter &painter, const QList<ImageEditModel::Stroke> &strokes,
                const QList<ImageEditModel::Label> &labels, double scale, bool preview)
{
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto &stroke : strokes) {
        if (stroke.points.isEmpty())
            continue;
        double width = stroke.width * scale;
        if (preview)
            width = clampSafe(width, 1, 80);
        // The clamp works in screen pixels, but the painter is scaled, so the width is divided
        // back. A stroke 10 image pixels wide at scale 0.05 would be 0.5 on screen; the preview
        // raises that to 1 and the pen gets 20 image pixels.
        QPen pen(stroke.color, width / scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A press without a move leaves a single point. A path with no line in it would paint
        // nothing, while drawPoint with the round cap gives a dot.
        if (stroke.points.size() == 1) {
            painter.drawPoint(stroke.points.first());
            continue;
        }
        QPainterPath path(stroke.points.first());
        for (qsizetype i = 1; i < stroke.points.size(); ++i)
            path.lineTo(stroke.points.at(i));
        painter.drawPath(path);
    }
    for (const auto &label : labels) {
        double size = label.size * scale;
        if (preview)
            size = clampSafe(size, 8, 44);
        // Laid out in screen pixels, then drawn back in image pixels.
        painter.save();
        painter.translate(label.position);
        painter.scale(1 / scale, 1 / scale);
        QFont font;
        // QFont wants a whole pixel size above zero, so a tiny label is held at 1.
        font.setPixelSize(std::max(1, int(std::lround(size))));
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        const double wrap = preview ? 260 : 360;
        QRectF box = metrics.boundingRect(QRectF(0, 0, wrap, 1e6), Qt::TextWordWrap, label.text);
        // The background stops at kLabelLines lines, and drawText clips to the box of the same
        // height, so further lines of a long label are not drawn.
        box.setHeight(std::min(box.height(), metrics.lineSpacing() * kLabelLines));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.38)));
        painter.drawRoundedRect(QRectF(-6, -4, box.width() + 12, box.height() + 8), 6, 6);
        const QRectF textBox(0, 0, std::max(box.width(), 1.0), box.height());
        painter.setPen(QColor(0, 0, 0, 160));
        painter.drawText(textBox.translated(0, 1), Qt::TextWordWrap, label.text);
        painter.setPen(Qt::white);
        painter.drawText(textBox, Qt::TextWordWrap, label.text);
        painter.restore();
    }
}

} // namespace

ImageEditModel::ImageEditModel(QObject *parent) : QObject(parent) {}

ImageEditModel::~ImageEditModel() = default;

void ImageEditModel::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    emit pathChanged();
    // Raised before load starts, so that a load, turn or write still running for the previous
    // picture finds a different number and drops its result.
    const quint64 generation = ++m_generation;
    m_image = {};
    m_preview = {};
    m_crop.reset();
    m_strokes.clear();
    m_labels.clear();
    m_currentStroke = -1;
    m_pendingText.reset();
    emit imageChanged();
    emit cropChanged();
    emit marksChanged();
    // Work made stale by the new generation returns without clearing this flag, so it is cleared
    // here; otherwise turning and Done would stay blocked.
    setProcessing(false);
    setError({});
    setState(Loading);
    load(path, generation);
}

void ImageEditModel::setAvatarMode(bool avatar)
{
    if (avatar == m_avatar)
        return;
    m_avatar = avatar;
    emit avatarModeChanged();
    // The other tools are refused in avatar mode, so one that was chosen earlier must give way to
    // Crop.
    if (m_avatar)
        setTool(Crop);
    // The two modes start from different crops, so a frame already dragged is replaced. With no
    // image yet, adopt picks the crop by the mode once the picture arrives.
    if (!m_image.isNull())
        setCrop(defaultCrop(m_image.size(), m_avatar));
}

void ImageEditModel::setState(LoadState state, const QString &error)
{
    // Set before the state is compared, so a new reason gets out even if the state stays the same,
    // and a loadStateChanged handler already reads the matching text.
    setError(error);
    if (state == m_state)
        return;
    m_state = state;
    emit loadStateChanged();
}

void ImageEditModel::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorTextChanged();
}

void ImageEditModel::setProcessing(bool processing)
{
    if (processing == m_processing)
        return;
    m_processing = processing;
    emit processingChanged();
}

void ImageEditModel::setTool(Tool tool)
{
    if (m_avatar && tool != Crop)
        return;
    if (tool == m_tool)
        return;
    m_tool = tool;
    emit toolChanged();
}

void ImageEditModel::setBrushSize(double size)
{
    // Clamped before the comparison, so asking for 30 while the size is already 24 emits nothing.
    size = std::clamp(size, kBrushMin, kBrushMax);
    if (size == m_brushSize)
        return;
    m_brushSize = size;
    emit sizesChanged();
}

void ImageEditModel::setMaskSize(double size)
{
    size = std::clamp(size, kMaskMin, kMaskMax);
    if (size == m_maskSize)
        return;
    m_maskSize = size;
    emit sizesChanged();
}

QImage ImageEditModel::decode(const QString &path)
{
    QImage image = ScaledImage::decode(path, [](QSize source) {
        const qint64 pixels = qint64(source.width()) * source.height();
        if (pixels <= kMaxPixels)
            return source;
        // Both sides shrink by the square root of the excess, so their product meets the limit.
        // 8000 x 6000 is 48 million pixels: the scale is about 0.707, giving 5656 x 4242, just
        // under 24 million. Rounding down keeps it under, and the floor of 1 stops a very thin
        // picture from losing a side.
        const double scale = std::sqrt(double(kMaxPixels) / double(pixels));
        return QSize(std::max(1, int(source.width() * scale)), std::max(1, int(source.height() * scale)));
    });
    if (image.isNull())
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

// The path is taken by value because the caller's string may be gone when the coroutine resumes.
// After each wait self is tested before m_generation, since reading a member of a destroyed model
// would be invalid. Decoding starts once the sweep has ended.
QCoro::Task<> ImageEditModel::load(QString path, quint64 generation)
{
    QPointer<ImageEditModel> self(this);
    // Files of earlier edits that nobody took are old enough to go.
    QFuture<void> sweep = QtConcurrent::run([] { EditedImageFiles::sweep(); });
    co_await sweep;
    if (!self || generation != m_generation)
        co_return;
    QFuture<QImage> decoding = QtConcurrent::run(&ImageEditModel::decode, path);
    QImage image = co_await decoding;
    if (!self || generation != m_generation)
        co_return;
    if (image.isNull()) {
        setState(Failed, AppStrings::t(QStringLiteral("imageEditNotAnImage")));
        co_return;
    }
    // Adopted before Ready is announced, so handlers of loadStateChanged find the image, the
    // preview and the crop in place.
    adopt(std::move(image));
    setState(Ready);
}

// Makes an image the working one, for load and turn alike. Strokes, labels and crop are
// coordinates in the previous image's pixels, so they cannot be carried over.
void ImageEditModel::adopt(QImage image)
{
    m_image = std::move(image);
    m_preview = scaledPreview(m_image);
    m_strokes.clear();
    m_labels.clear();
    m_currentStroke = -1;
    m_crop = defaultCrop(m_image.size(), m_avatar);
    emit imageChanged();
    emit cropChanged();
    emit marksChanged();
    relayout();
    // relayout stays silent when the fitted rectangle is unchanged, as when a square picture is
    // turned, so the overlay is announced here in any case.
    emit overlayChanged();
}

QRectF ImageEditModel::defaultCrop(QSize image, bool avatar)
{
    const double w = image.width(), h = image.height();
    if (!avatar)
        return {0, 0, w, h};
    // For a 400 x 300 picture the avatar crop is 300 x 300 at (50, 0).
    const double m = std::min(w, h);
    return {(w - m) / 2, (h - m) / 2, m, m};
}

QRectF ImageEditModel::fitRect(const QSizeF &available, QSize image)
{
    if (image.isEmpty() || available.isEmpty())
        return {};
    // The tighter axis decides the scale. A 1000 x 500 image in an 800 x 600 area gets min(0.8,
    // 1.2) = 0.8, so it is 800 x 400 at (0, 100). The check above keeps zero sides out of the
    // division.
    const double s = std::min(available.width() / image.width(), available.height() / image.height());
    const QSizeF size(image.width() * s, image.height() * s);
    return {(available.width() - size.width()) / 2, (available.height() - size.height()) / 2, size.width(),
            size.height()};
}

void ImageEditModel::setViewport(const QSizeF &size)
{
    if (size == m_viewport)
        return;
    m_viewport = size;
    relayout();
}

void ImageEditModel::relayout()
{
    const QRectF rect = fitRect(m_viewport, m_image.size());
    if (rect == m_imageRect)
        return;
    m_imageRect = rect;
    emit layoutChanged();
    emit overlayChanged();
}

double ImageEditModel::displayFactor() const
{
    if (m_image.isNull() || m_imageRect.width() <= 0)
        return 1;
    // A picture 4000 pixels wide shown 800 wide gives 5: a brush of 8 screen pixels makes a stroke
    // of 40 image pixels.
    return m_image.width() / m_imageRect.width();
}

QPointF ImageEditModel::toScreenPoint(const QPointF &p) const
{
    if (m_image.isNull())
        return p;
    return {m_imageRect.left() + p.x() / m_image.width() * m_imageRect.width(),
            m_imageRect.top() + p.y() / m_image.height() * m_imageRect.height()};
}

// Gives no point for the margins around the image, so presses there start nothing and moves there
// are skipped. The right and bottom edges count as outside.
std::optional<QPointF> ImageEditModel::toImagePoint(const QPointF &q) const
{
    const QRectF &r = m_imageRect;
    if (m_image.isNull() || r.isEmpty() || q.x() < r.left() || q.x() >= r.right() || q.y() < r.top()
        || q.y() >= r.bottom())
        return std::nullopt;
    return QPointF((q.x() - r.left()) / r.width() * m_image.width(), (q.y() - r.top()) / r.height() * m_image.height());
}

ImageEditModel::Drag ImageEditModel::hitCrop(const QPointF &q) const
{
    if (!m_crop || m_imageRect.isEmpty())
        return Drag::None;
    const QRectF r(toScreenPoint(m_crop->topLeft()), toScreenPoint(m_crop->bottomRight()));
    const std::pair<QPointF, Drag> corners[] = {{r.topLeft(), Drag::TopLeft},
                                                {r.topRight(), Drag::TopRight},
                                                {r.bottomLeft(), Drag::BottomLeft},
                                                {r.bottomRight(), Drag::BottomRight}};
    // Corners are tested before the inside, so a press near one resizes rather than moves, even
    // from just outside the frame. Where the handle circles of a small frame overlap, the first in
    // the list wins.
    for (const auto &[corner, drag] : corners) {
        if (distance(q, corner) <= kHandleRadius)
            return drag;
    }
    return r.contains(q) ? Drag::Move : Drag::None;
}

// Works on copies of the four edges and stores them at the end through setCrop, so a rejected step
// leaves the crop as it was. The displacement is applied first, then the square is formed in
// avatar mode, then the least size and the picture's bounds are enforced.
void ImageEditModel::updateCrop(Drag drag, const QPointF &d)
{
    if (m_image.isNull() || !m_crop || drag == Drag::None)
        return;
    const double W = m_image.width(), H = m_image.height();
    // A picture under the least crop keeps its first crop: no step could stay inside it.
    if (W < kMinCrop || H < kMinCrop)
        return;
    const QRectF c = *m_crop;
    double l = c.left(), t = c.top(), r = c.right(), b = c.bottom();
    switch (drag) {
    case Drag::Move: {
        l += d.x(), r += d.x(), t += d.y(), b += d.y();
        // Pushes the whole frame back by the overshoot, so its size is kept. In a picture 1000
        // wide, a frame from 800 to 1000 moved by 50 reaches 850 to 1050, gets dx = -50 and
        // returns to 800 to 1000.
        const double dx = l < 0 ? -l : (r > W ? W - r : 0);
        const double dy = t < 0 ? -t : (b > H ? H - b : 0);
        l += dx, r += dx, t += dy, b += dy;
        break;
    }
    case Drag::TopLeft:
        l += d.x(), t += d.y();
        break;
    case Drag::TopRight:
        r += d.x(), t += d.y();
        break;
    case Drag::BottomLeft:
        l += d.x(), b += d.y();
        break;
    case Drag::BottomRight:
        r += d.x(), b += d.y();
        break;
    case Drag::None:
        return;
    }
    if (m_avatar && drag != Drag::Move) {
        // A square of the smaller side, held at the corner opposite the dragged one.
        const double e = std::max(kMinCrop, std::min(std::abs(r - l), std::abs(b - t)));
        switch (drag) {
        case Drag::TopLeft:
            l = c.right() - e, t = c.bottom() - e, r = c.right(), b = c.bottom();
            break;
        case Drag::TopRight:
            l = c.left(), t = c.bottom() - e, r = c.left() + e, b = c.bottom();
            break;
        case Drag::BottomLeft:
            l = c.right() - e, t = c.top(), r = c.right(), b = c.top() + e;
            break;
        default:
            l = c.left(), t = c.top(), r = c.left() + e, b = c.top() + e;
            break;
        }
    }
    // A step that makes the frame too small is dropped whole, not shortened. Edges that have
    // crossed give a negative length and are caught here too.
    if (r - l < kMinCrop || b - t < kMinCrop)
        return;
    l = clampSafe(l, 0, W - kMinCrop);
    t = clampSafe(t, 0, H - kMinCrop);
    r = clampSafe(r, kMinCrop, W);
    b = clampSafe(b, kMinCrop, H);
    // The bounds may have cut one axis alone, so the square is restored from the shorter side. In
    // a 1000 x 800 picture, a frame from (500, 400) grown to (950, 850) is cut to a bottom of 800;
    // the sides are 450 and 400, so it ends at (900, 800).
    if (m_avatar) {
        const double side = std::min(r - l, b - t);
        r = l + side, b = t + side;
        if (r > W)
            l -= r - W, r = W;
        if (b > H)
            t -= b - H, b = H;
    }
    setCrop(QRectF(QPointF(l, t), QPointF(r, b)));
}

void ImageEditModel::setCrop(const QRectF &crop)
{
    if (m_crop && *m_crop == crop)
        return;
    m_crop = crop;
    emit cropChanged();
    emit overlayChanged();
}

void ImageEditModel::panStart(const QPointF &q)
{
    const auto p = toImagePoint(q);
    if (!p)
        return;
    m_lastPoint = p;
    switch (m_tool) {
    case Crop:
        m_drag = hitCrop(q);
        break;
    case Text:
        // The label stays pending until addText supplies its text or cancelText drops it. Its size
        // is 22 screen pixels converted at the current zoom, so a later resize of the canvas
        // scales it with the picture.
        m_pendingText = Label{QString(), *p, 22 * displayFactor()};
        emit textRequested();
        break;
    case Mask:
    case Draw: {
        const bool mask = m_tool == Mask;
        // The width is fixed in image pixels at the press; resizing the canvas or changing the
        // brush size afterwards leaves this stroke's stored width alone.
        m_strokes.append(
            Stroke{mask ? QColor(Qt::black) : kDrawColor, (mask ? m_maskSize : m_brushSize) * displayFactor(), {*p}});
        m_currentStroke = int(m_strokes.size()) - 1;
        emit marksChanged();
        emit overlayChanged();
        break;
    }
    }
}

void ImageEditModel::panUpdate(const QPointF &q)
{
    const auto p = toImagePoint(q);
    // Points outside the image leave m_lastPoint untouched, so a crop drag that comes back in
    // continues from the last point inside.
    if (!p)
        return;
    const auto previous = m_lastPoint;
    m_lastPoint = p;
    if (m_tool != Crop) {
        // The index is -1 when no stroke is being drawn, for example after an undo in the middle
        // of a drag or with the text tool.
        if (m_currentStroke >= 0 && m_currentStroke < m_strokes.size()) {
            m_strokes[m_currentStroke].points.append(*p);
            emit overlayChanged();
        }
        return;
    }
    // updateCrop takes the step since the last point, not the distance from the press, because it
    // starts from the crop the previous step left.
    if (previous && m_drag != Drag::None)
        updateCrop(m_drag, *p - *previous);
}

void ImageEditModel::panEnd()
{
    m_drag = Drag::None;
    m_lastPoint.reset();
    // The stroke itself stays in m_strokes; dropping the index just stops later moves from
    // extending it.
    m_currentStroke = -1;
}

void ImageEditModel::addText(const QString &text)
{
    if (!m_pendingText)
        return;
    Label label = *m_pendingText;
    // Cleared before the text is checked, so blank text also ends the request, and a second answer
    // without a new press does nothing.
    m_pendingText.reset();
    label.text = text.trimmed();
    if (label.text.isEmpty())
        return;
    m_labels.append(label);
    emit marksChanged();
    emit overlayChanged();
}

void ImageEditModel::cancelText() { m_pendingText.reset(); }

void ImageEditModel::undo()
{
    if (!m_labels.isEmpty())
        m_labels.removeLast();
    else if (!m_strokes.isEmpty())
        m_strokes.removeLast();
    else
        return;
    // The index may now point past the end of the list, so the stroke in progress is let go and
    // further moves add nothing until the next press.
    m_currentStroke = -1;
    emit marksChanged();
    emit overlayChanged();
}

void ImageEditModel::resetCrop()
{
    if (!m_image.isNull())
        setCrop(defaultCrop(m_image.size(), m_avatar));
}

void ImageEditModel::rotateRight()
{
    // The processing check lets one turn or write run at a time; turn sets the flag before its
    // first wait.
    if (m_avatar || m_image.isNull() || m_processing)
        return;
    turn(m_generation);
}

QCoro::Task<> ImageEditModel::turn(quint64 generation)
{
    QPointer<ImageEditModel> self(this);
    setProcessing(true);
    // QImage shares its data and copies on write, so the worker keeps a valid picture even if
    // m_image is replaced meanwhile.
    const QImage source = m_image;
    QFuture<QImage> turning = QtConcurrent::run([source] { return source.transformed(QTransform().rotate(90)); });
    QImage turned = co_await turning;
    if (!self || generation != m_generation)
        co_return;
    setProcessing(false);
    if (turned.isNull()) {
        setError(AppStrings::t(QStringLiteral("imageEditSaveFailed")));
        co_return;
    }
    // A 4000 x 3000 picture is now 3000 x 4000, so adopt also gives it a fresh crop and layout.
    adopt(std::move(turned));
}

// Static and fed by its arguments alone, so writeResult can run it on a worker thread. It draws
// from the full image, not the preview, and gives a null image for a null picture or an empty
// crop.
QImage ImageEditModel::render(const QImage &image, const QRectF &crop, const QList<Stroke> &strokes,
                              const QList<Label> &labels, bool avatar)
{
    if (image.isNull() || crop.isEmpty())
        return {};
    // The crop can have fractional sides while the output needs whole pixels: 100.4 x 50.6 becomes
    // 100 x 51, and the painter's scale below absorbs the difference.
    const int w = std::max(1, int(std::lround(crop.width())));
    const int h = std::max(1, int(std::lround(crop.height())));
    QImage out(w, h, avatar ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return out;
    // The JPEG result has no transparency, so see-through parts of the picture come out on white;
    // the avatar's PNG keeps them transparent.
    out.fill(avatar ? Qt::transparent : Qt::white);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Image pixels onto the output: the crop's corner at the origin, its size onto w x h.
    painter.scale(w / crop.width(), h / crop.height());
    painter.translate(-crop.topLeft());
    painter.setClipRect(crop);
    painter.drawImage(QPointF(0, 0), image);
    paintMarks(painter, strokes, labels, 1, false);
    // The painter must finish before the image it draws on is handed back.
    painter.end();
    return out;
}

void ImageEditModel::done()
{
    if (m_image.isNull() || !m_crop || m_processing)
        return;
    writeResult(m_generation);
}

QCoro::Task<> ImageEditModel::writeResult(quint64 generation)
{
    QPointer<ImageEditModel> self(this);
    setProcessing(true);
    setError({});
    // What the result shows is taken now: marks made while it renders stay out of it.
    const QImage image = m_image;
    const QRectF crop = *m_crop;
    const QList<Stroke> strokes = m_strokes;
    const QList<Label> labels = m_labels;
    const bool avatar = m_avatar;
    // The lambda uses the copies above and static members, so the worker does not touch the model,
    // which may change or be destroyed while it runs.
    QFuture<std::optional<QString>> writing = QtConcurrent::run([=]() -> std::optional<QString> {
        const QImage out = render(image, crop, strokes, labels, avatar);
        return avatar ? EditedImageFiles::write(out, "png") : EditedImageFiles::write(out, "jpg", kJpegQuality);
    });
    const std::optional<QString> written = co_await writing;
    if (!self || generation != m_generation) {
        // Nobody is left to take the file.
        if (written)
            EditedImageFiles::release(*written);
        co_return;
    }
    setProcessing(false);
    if (!written) {
        setError(AppStrings::t(QStringLiteral("imageEditSaveFailed")));
        co_return;
    }
    // Sent last, with processing already false, so a handler may start new work or delete the
    // model; nothing after it reads a member.
    emit finished(*written);
}

void ImageEditModel::close() { emit closed(); }

void ImageEditModel::paintOverlay(QPainter &painter, const QSizeF &canvas) const
{
    if (m_image.isNull() || m_imageRect.isEmpty())
        return;
    const double scale = m_imageRect.width() / m_image.width();
    painter.save();
    painter.translate(m_imageRect.topLeft());
    painter.scale(scale, m_imageRect.height() / m_image.height());
    painter.setClipRect(QRectF(QPointF(0, 0), QSizeF(m_image.size())));
    paintMarks(painter, m_strokes, m_labels, scale, true);
    // Ends the image-pixel scale and the clip: the frame below is drawn in canvas pixels, so its
    // lines and handles keep their size at any zoom.
    painter.restore();
    if (!m_crop)
        return;
    const QRectF r(toScreenPoint(m_crop->topLeft()), toScreenPoint(m_crop->bottomRight()));
    QPainterPath dim;
    // With the odd-even rule a point inside the crop lies in two shapes and stays unfilled, so the
    // dimming covers the canvas except the crop area.
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(QRectF(QPointF(0, 0), canvas));
    QPainterPath area;
    if (m_avatar)
        area.addEllipse(r);
    else
        area.addRect(r);
    dim.addPath(area);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(dim, QColor(0, 0, 0, int(255 * 0.45)));
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(area);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // The dots have a radius of 5, much smaller than the kHandleRadius that hitCrop accepts around
    // the same corners.
    for (const QPointF &corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
        painter.drawEllipse(corner, 5, 5);
}
