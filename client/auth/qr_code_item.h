#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Draws a text as a QR code, dark modules on a clear ground, as large as whole modules
// fit, centred. Nothing is drawn for an empty text.
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The encoded text.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Colour of the dark modules.
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // Modules per side of the current code; 0 when there is none.
    Q_PROPERTY(int modules READ modules NOTIFY textChanged)
public:
    explicit QrCodeItem(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    int modules() const { return m_image.width(); }

    void paint(QPainter *painter) override;

    // One pixel a module, black on white, no quiet zone; a null image when the text is
    // empty or cannot be encoded, or the encoder plugin cannot be loaded (logged).
    static QImage render(const QString &text);

signals:
    void textChanged();
    void colorChanged();

private:
    QString m_text;
    QColor m_color = Qt::black;
    QImage m_image;
};
