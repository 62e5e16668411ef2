#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QQmlEngine>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

// The image editor over one local picture: a crop frame with four corner handles (a square
// shown as a circle in avatar mode), quarter turns, black obscuring strokes, red brush
// strokes, text labels and undo. Marks and the crop live in image pixels; Done renders them
// at the working image's resolution into a private file (a PNG in avatar mode, else a JPEG
// at quality 90) and hands its path over.
class ImageEditModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The picture to edit; setting it loads it.
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    // Square crop only, shown as a circle; no turning, obscuring, brush or text.
    Q_PROPERTY(bool avatarMode READ avatarMode WRITE setAvatarMode NOTIFY avatarModeChanged)
    // Loading, Ready or Failed (no picture we can edit; errorText says why).
    Q_PROPERTY(LoadState loadState READ loadState NOTIFY loadStateChanged)
    // The reason of the last failure, for the user; empty when none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    // The working image's size in pixels.
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY imageChanged)
    // The crop in image pixels; empty until loaded.
    Q_PROPERTY(QRectF crop READ crop NOTIFY cropChanged)
    // Where the image is drawn in the canvas, in logical pixels.
    Q_PROPERTY(QRectF imageRect READ imageRect NOTIFY layoutChanged)
    Q_PROPERTY(Tool tool READ tool WRITE setTool NOTIFY toolChanged)
    // Stroke sizes in screen pixels at the time a stroke starts.
    Q_PROPERTY(double brushSize READ brushSize WRITE setBrushSize NOTIFY sizesChanged)
    Q_PROPERTY(double maskSize READ maskSize WRITE setMaskSize NOTIFY sizesChanged)
    // A turn or the final rendering runs; turning and Done wait for it.
    Q_PROPERTY(bool processing READ processing NOTIFY processingChanged)
    // There is a stroke or a label to take back.
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY marksChanged)

public:
    enum LoadState { Loading, Ready, Failed };
    Q_ENUM(LoadState)
    enum Tool { Crop, Mask, Draw, Text };
    Q_ENUM(Tool)
    enum class Drag { None, Move, TopLeft, TopRight, BottomLeft, BottomRight };

    struct Stroke {
        QColor color;
        double width = 0; // image pixels
        QList<QPointF> points; // image pixels, at least one
    };
    struct Label {
        QString text; // trimmed, never empty
        QPointF position; // the text's top-left corner in image pixels
        double size = 0; // font size in image pixels
    };

    static constexpr double kMinCrop = 90;
    static constexpr double kHandleRadius = 28;
    static constexpr double kBrushMin = 3, kBrushMax = 24, kMaskMin = 18, kMaskMax = 72;
    static constexpr int kJpegQuality = 90;
    // The most pixels a picture is edited at; a larger one is decoded scaled down to it.
    static constexpr qint64 kMaxPixels = 24'000'000;
    static inline const QColor kDrawColor = QColor(0xFF, 0x3B, 0x30);

    explicit ImageEditModel(QObject *parent = nullptr);
    ~ImageEditModel() override;

    QString path() const { return m_path; }
    void setPath(const QString &path);
    bool avatarMode() const { return m_avatar; }
    void setAvatarMode(bool avatar);
    LoadState loadState() const { return m_state; }
    QString errorText() const { return m_error; }
    QSize imageSize() const { return m_image.size(); }
    QRectF crop() const { return m_crop.value_or(QRectF()); }
    QRectF imageRect() const { return m_imageRect; }
    Tool tool() const { return m_tool; }
    void setTool(Tool tool);
    double brushSize() const { return m_brushSize; }
    void setBrushSize(double size);
    double maskSize() const { return m_maskSize; }
    void setMaskSize(double size);
    bool processing() const { return m_processing; }
    bool canUndo() const { return !m_strokes.isEmpty() || !m_labels.isEmpty(); }
    const QList<Stroke> &strokes() const { return m_strokes; }
    const QList<Label> &labels() const { return m_labels; }
    const QImage &image() const { return m_image; }
    // The working image scaled down for the screen.
    const QImage &preview() const { return m_preview; }

    // The canvas's size: the image is fitted into it.
    Q_INVOKABLE void setViewport(const QSizeF &size);
    // A drag on the canvas, in canvas pixels.
    Q_INVOKABLE void panStart(const QPointF &point);
    Q_INVOKABLE void panUpdate(const QPointF &point);
    Q_INVOKABLE void panEnd();
    // The answer to textRequested: the label is placed where the text tool was pressed.
    Q_INVOKABLE void addText(const QString &text);
    Q_INVOKABLE void cancelText();
    // Takes back the last label, or else the last stroke.
    Q_INVOKABLE void undo();
    Q_INVOKABLE void resetCrop();
    // A quarter turn clockwise; it drops the marks and resets the crop.
    Q_INVOKABLE void rotateRight();
    // Renders and writes the result; finished() gives its path.
    Q_INVOKABLE void done();
    // Closing without a result (the close button, Escape).
    Q_INVOKABLE void close();

    // Draws the crop frame and the marks over the canvas.
    void paintOverlay(QPainter &painter, const QSizeF &canvas) const;

    // Image pixels per screen pixel; 1 while the layout or the image is missing.
    double displayFactor() const;
    std::optional<QPointF> toImagePoint(const QPointF &screen) const;
    QPointF toScreenPoint(const QPointF &image) const;
    Drag hitCrop(const QPointF &screen) const;
    // Moves or resizes the crop by a displacement in image pixels as the drag says.
    void updateCrop(Drag drag, const QPointF &delta);
    // The crop a fresh picture starts with: all of it, or its centred square in avatar mode.
    static QRectF defaultCrop(QSize image, bool avatar);
    // The rectangle of the image's aspect fitted and centred in the area (scaled up too).
    static QRectF fitRect(const QSizeF &available, QSize image);
    // The result of the crop and the marks at the image's resolution.
    static QImage render(const QImage &image, const QRectF &crop, const QList<Stroke> &strokes,
                         const QList<Label> &labels, bool avatar);
    // Decodes a picture for editing: at most kMaxPixels, orientation applied; null when
    // the file is no picture we can read.
    static QImage decode(const QString &path);

signals:
    void pathChanged();
    void avatarModeChanged();
    void loadStateChanged();
    void errorTextChanged();
    void imageChanged();
    void cropChanged();
    void layoutChanged();
    void toolChanged();
    void sizesChanged();
    void processingChanged();
    void marksChanged();
    // The overlay needs painting again.
    void overlayChanged();
    // The text tool was pressed on the image: ask for the text.
    void textRequested();
    // The result is written; the receiver owns the file (EditedImageFiles::release).
    void finished(const QString &path);
    // The editor closes without a result.
    void closed();

private:
    QCoro::Task<> load(QString path, quint64 generation);
    QCoro::Task<> turn(quint64 generation);
    QCoro::Task<> writeResult(quint64 generation);
    void adopt(QImage image);
    void setState(LoadState state, const QString &error = {});
    void setError(const QString &error);
    void setProcessing(bool processing);
    void setCrop(const QRectF &crop);
    void relayout();

    QString m_path;
    bool m_avatar = false;
    LoadState m_state = Loading;
    QString m_error;
    QImage m_image;
    QImage m_preview;
    std::optional<QRectF> m_crop;
    QSizeF m_viewport;
    QRectF m_imageRect;
    Tool m_tool = Crop;
    Drag m_drag = Drag::None;
    std::optional<QPointF> m_lastPoint;
    QList<Stroke> m_strokes;
    QList<Label> m_labels;
    // The stroke being drawn, as an index into m_strokes.
    int m_currentStroke = -1;
    std::optional<Label> m_pendingText;
    double m_brushSize = 8;
    double m_maskSize = 34;
    bool m_processing = false;
    // A new picture drops the answers of work started on an older one.
    quint64 m_generation = 0;
};
