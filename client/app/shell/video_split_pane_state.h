#pragma once

#include "chat/media/video_session.h"

#include <QObject>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

// The video split pane beside or above the whole main view: its layout from the space the
// main view has, the divider's fraction, and the pane player's requests for another mode.
class VideoSplitPaneState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The space of the main view and the window's top safe area.
    Q_PROPERTY(double totalWidth READ totalWidth WRITE setTotalWidth NOTIFY layoutChanged)
    Q_PROPERTY(double totalHeight READ totalHeight WRITE setTotalHeight NOTIFY layoutChanged)
    Q_PROPERTY(double topPadding READ topPadding WRITE setTopPadding NOTIFY layoutChanged)
    // The pane's share of the space; 0.42 at start, 0.25..0.72 after a drag.
    Q_PROPERTY(double fraction READ fraction NOTIFY layoutChanged)
    // VideoSplitController's session: the pane shows while there is one.
    Q_PROPERTY(VideoSession *session READ session NOTIFY layoutChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY layoutChanged)
    // The pane at the right of the main view, else on top of it.
    Q_PROPERTY(bool sideBySide READ sideBySide NOTIFY layoutChanged)
    // The pane's extent across the divider (its width, or its height below the top padding).
    Q_PROPERTY(double extent READ extent NOTIFY layoutChanged)
    Q_PROPERTY(QRectF mainRect READ mainRect NOTIFY layoutChanged)
    Q_PROPERTY(QRectF dividerRect READ dividerRect NOTIFY layoutChanged)
    Q_PROPERTY(QRectF paneRect READ paneRect NOTIFY layoutChanged)

public:
    static constexpr double kDivider = 14;
    static constexpr double kStartFraction = 0.42;

    explicit VideoSplitPaneState(QObject *parent = nullptr);

    // The pane's extent: the total times the fraction, at least the preferred minimum when
    // that fits, leaving the reserve to the main view when there is room, and never below the
    // absolute minimum.
    static double clampSplitExtent(double minimum, double fraction, double preferred, double reserve, double total);

    // A drag of the divider by (dx, dy).
    Q_INVOKABLE void dragBy(double dx, double dy);
    // The pane player's request for another mode.
    Q_INVOKABLE void switchMode(QQuickItem *context, int mode);

    double totalWidth() const { return m_width; }
    void setTotalWidth(double width);
    double totalHeight() const { return m_height; }
    void setTotalHeight(double height);
    double topPadding() const { return m_topPadding; }
    void setTopPadding(double padding);
    double fraction() const { return m_fraction; }
    VideoSession *session() const;
    bool isOpen() const { return session() != nullptr; }
    bool sideBySide() const;
    double extent() const;
    QRectF mainRect() const;
    QRectF dividerRect() const;
    QRectF paneRect() const;

signals:
    void layoutChanged();

private:
    double m_width = 0;
    double m_height = 0;
    double m_topPadding = 0;
    double m_fraction = kStartFraction;
};
