#pragma once

#include <QObject>
#include <QPointF>
#include <QQmlEngine>

// The pull-to-clear state of one unread badge: at rest, pressed, pulled, and cleared
// (hidden for 180 ms after a pull of 46 or more, then back at rest).
class UnreadBadgeState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Offset of the pulled badge from its place.
    Q_PROPERTY(QPointF dragOffset READ dragOffset NOTIFY changed)
    // A pointer is down on the badge.
    Q_PROPERTY(bool pressed READ pressed NOTIFY changed)
    // Hidden after a successful pull.
    Q_PROPERTY(bool cleared READ cleared NOTIFY changed)
    // The pull has passed the threshold.
    Q_PROPERTY(bool detached READ detached NOTIFY changed)
    // Stroke width of the rubber band at the current pull.
    Q_PROPERTY(double bandWidth READ bandWidth NOTIFY changed)
    // Whether the band is drawn.
    Q_PROPERTY(bool bandVisible READ bandVisible NOTIFY changed)
    // Whether a pull may clear the badge (its owner listens to clearRequested).
    Q_PROPERTY(bool clearable READ clearable WRITE setClearable NOTIFY clearableChanged)

public:
    static constexpr double kThreshold = 46;
    static constexpr int kResetMs = 180;

    explicit UnreadBadgeState(QObject *parent = nullptr) : QObject(parent) {}

    // Width of the body for a text of this laid-out width and character count.
    static double visualWidth(double textWidth, int characters);
    static double bandWidthFor(double distance);
    static QPointF controlPointFor(const QPointF &anchor, const QPointF &offset);
    static bool bandVisibleFor(const QPointF &offset);

    QPointF dragOffset() const { return m_offset; }
    bool pressed() const { return m_pressed; }
    bool cleared() const { return m_cleared; }
    bool detached() const;
    double bandWidth() const;
    bool bandVisible() const { return bandVisibleFor(m_offset); }
    bool clearable() const { return m_clearable; }
    void setClearable(bool on);

    // Body width of a count text, laid out at 12 pt, weight 600.
    Q_INVOKABLE double bodyWidth(const QString &text) const;
    Q_INVOKABLE QPointF controlPoint(const QPointF &anchor) const { return controlPointFor(anchor, m_offset); }

    Q_INVOKABLE void press();
    Q_INVOKABLE void moveBy(double dx, double dy);
    Q_INVOKABLE void release();
    Q_INVOKABLE void cancel() { reset(); }

signals:
    void changed();
    void clearableChanged();
    // The user pulled the badge off.
    void clearRequested();

private:
    void reset();

    QPointF m_offset;
    bool m_pressed = false;
    bool m_cleared = false;
    bool m_clearable = false;
};
