#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QPainter;

// Draws a text as a QR code, dark modules on a clear ground, centred. Square modules fill
// whole pixels; the rounded style draws its finder patterns as rings and its modules as
// dots. A clear centre leaves the modules under a centre badge undrawn. Nothing is drawn for
// an empty text.
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The encoded text.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Colour of the dark modules.
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // Error correction: how much of the code may be covered or lost.
    Q_PROPERTY(Level level READ level WRITE setLevel NOTIFY textChanged)
    // Round finder patterns and dot modules.
    Q_PROPERTY(bool rounded READ rounded WRITE setRounded NOTIFY styleChanged)
    // The side of the centre square left clear, as a share of the code's side (0 for none).
    Q_PROPERTY(qreal clearCentre READ clearCentre WRITE setClearCentre NOTIFY styleChanged)
    // Modules per side of the current code; 0 when there is none.
    Q_PROPERTY(int modules READ modules NOTIFY textChanged)
public:
    enum class Level { Low, Medium, Quartile, High };
    Q_ENUM(Level)

    explicit QrCodeItem(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    Level level() const { return m_level; }
    void setLevel(Level level);
    bool rounded() const { return m_rounded; }
    void setRounded(bool rounded);
    qreal clearCentre() const { return m_clearCentre; }
    void setClearCentre(qreal share);
    int modules() const { return m_image.width(); }

    void paint(QPainter *painter) override;

    // One pixel a module, black on white, no quiet zone; a null image when the text is
    // empty or cannot be encoded, or the encoder plugin cannot be loaded (logged).
    static QImage render(const QString &text, Level level = Level::Medium);
    // Draws the modules of a rendered code into the square.
    static void draw(QPainter &painter, const QRectF &square, const QImage &modules, const QColor &color, bool rounded,
                     qreal clearCentre);

signals:
    void textChanged();
    void colorChanged();
    void styleChanged();

private:
    void rerender();

    QString m_text;
    QColor m_color = Qt::black;
    Level m_level = Level::Medium;
    bool m_rounded = false;
    qreal m_clearCentre = 0;
    QImage m_image;
};
