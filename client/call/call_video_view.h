#pragma once

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <optional>

class CallVideoSize;

// One of the call's video textures ("local" or "remote") from the host, drawn to cover the
// item and clipped at its edges. It takes its texture when it is made and gives it back
// when it goes.
class CallVideoView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY roleChanged)
    Q_PROPERTY(qint64 textureId READ textureId NOTIFY textureIdChanged)
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY hasFrameChanged)
public:
    explicit CallVideoView(QQuickItem *parent = nullptr);
    ~CallVideoView() override;

    QString role() const { return m_role; }
    void setRole(const QString &role);
    qint64 textureId() const { return m_textureId.value_or(0); }
    bool hasFrame() const { return !m_frame.isNull(); }

    // The part of a frame of that size that covers the area (centred, the rest clipped).
    static QRectF coverSource(QSizeF frame, QSizeF area);

signals:
    void roleChanged();
    void textureIdChanged();
    void hasFrameChanged();

protected:
    void componentComplete() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    void requestTexture();
    void onFrame(qint64 id);
    CallVideoSize &roleSize() const;

    QString m_role = QStringLiteral("remote");
    std::optional<qint64> m_textureId;
    QImage m_frame;
    bool m_frameDirty = false;
    bool m_requested = false;
};
