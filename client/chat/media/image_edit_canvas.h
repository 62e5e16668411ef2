#pragma once

#include "image_edit_model.h"

#include <QPointer>
#include <QQuickPaintedItem>

// The editor's canvas: the working image fitted into the item, the marks and the crop frame
// over it; drags on it go to the model.
class ImageEditCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ImageEditModel *model READ model WRITE setModel NOTIFY modelChanged)

public:
    explicit ImageEditCanvas(QQuickItem *parent = nullptr);

    ImageEditModel *model() const { return m_model; }
    void setModel(ImageEditModel *model);
    void paint(QPainter *painter) override;

signals:
    void modelChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;

private:
    QPointer<ImageEditModel> m_model;
};
