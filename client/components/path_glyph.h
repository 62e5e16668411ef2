#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

// An outline glyph on a 24-unit grid, given as SVG path data and drawn by the SVG renderer
// at the item's size: strokes with round caps and joins, filled when asked. A path with
// anything but path commands and numbers draws nothing.
class PathGlyph : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // In grid units.
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY filledChanged)

public:
    explicit PathGlyph(QQuickItem *parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString &path);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    double strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(double width);
    bool filled() const { return m_filled; }
    void setFilled(bool filled);

    void paint(QPainter *painter) override;

signals:
    void pathChanged();
    void colorChanged();
    void strokeWidthChanged();
    void filledChanged();

private:
    QString m_path;
    QColor m_color = Qt::black;
    double m_strokeWidth = 1.8;
    bool m_filled = false;
};
