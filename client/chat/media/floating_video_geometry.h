#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The place and size of the in-window floating video: its first place in the lower right
// corner, moving, resizing from a corner with the opposite corner fixed, fitting a new
// video's aspect ratio, and keeping inside the window's margins. When the window is too
// small for the margins, the window keeps to the top-left margin at its smallest height.
class FloatingVideoGeometry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The window the floating video hovers in, and its safe areas.
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY changed)
    Q_PROPERTY(double windowHeight READ windowHeight WRITE setWindowHeight NOTIFY changed)
    Q_PROPERTY(double topPadding MEMBER m_topPadding NOTIFY changed)
    Q_PROPERTY(double bottomPadding MEMBER m_bottomPadding NOTIFY changed)
    // The box: top-left offset, width and height.
    Q_PROPERTY(double x READ x NOTIFY changed)
    Q_PROPERTY(double y READ y NOTIFY changed)
    Q_PROPERTY(double width READ width NOTIFY changed)
    Q_PROPERTY(double height READ height NOTIFY changed)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY changed)
    // The video file the box was last fitted to.
    Q_PROPERTY(qint64 fittedFileId READ fittedFileId NOTIFY changed)

public:
    static constexpr double kMargin = 16;
    static constexpr double kMinHeight = 110;
    static constexpr double kMaxHeightShare = 0.72;

    explicit FloatingVideoGeometry(QObject *parent = nullptr);

    // The first place and size for a video of this aspect ratio; not clamped.
    Q_INVOKABLE void open(qint64 fileId, double aspectRatio);
    Q_INVOKABLE void move(double dx, double dy);
    Q_INVOKABLE void clampOffset();
    // Re-fits the height to a new video, keeping the width inside the height limits.
    Q_INVOKABLE void syncSession(qint64 fileId, double aspectRatio);
    // A drag on a corner: signs -1 for the left or top edge, +1 for the right or bottom.
    Q_INVOKABLE void resizeFromCorner(double dx, double dy, int horizontalSign, int verticalSign);

    double windowWidth() const { return m_windowWidth; }
    void setWindowWidth(double width);
    double windowHeight() const { return m_windowHeight; }
    void setWindowHeight(double height);
    double x() const { return m_x; }
    double y() const { return m_y; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    double aspectRatio() const { return m_aspect; }
    qint64 fittedFileId() const { return m_fittedFileId; }

signals:
    void changed();

private:
    void fitHeight(double height);

    double m_windowWidth = 0;
    double m_windowHeight = 0;
    double m_topPadding = 0;
    double m_bottomPadding = 0;
    double m_x = 0;
    double m_y = 0;
    double m_width = 0;
    double m_height = 0;
    double m_aspect = 16.0 / 9.0;
    qint64 m_fittedFileId = 0;
};
