/*
 * Shows one video texture of the call as a scene graph image. When the component completes, it
 * asks the host for a texture of its role and keeps the id. From then on, registry signals with
 * that id fetch the new frame and schedule a repaint, which crops the frame to the item's shape.
 * The texture is returned to the host by the destructor, or by the pending request if the view is
 * gone first.
 */
#include "call_video_view.h"

#include "call_media_engine.h"
#include "components/video_frame_view.h"
#include "platform/video_texture_registry.h"

#include <QPointer>
#include <QQuickWindow>
#include <QSGImageNode>

CallVideoView::CallVideoView(QQuickItem *parent) : QQuickItem(parent)
{
    // Without this flag Qt Quick does not call updatePaintNode.
    setFlag(ItemHasContents, true);
    setClip(true);
    connect(&VideoTextureRegistry::shared(), &VideoTextureRegistry::frameAvailable, this, &CallVideoView::onFrame);
}

CallVideoView::~CallVideoView()
{
    if (m_textureId)
        TgcallsMediaEngine::disposeVideoTexture(*m_textureId);
}

void CallVideoView::setRole(const QString &role)
{
    if (role == m_role)
        return;
    // Set the role before the component completes: the texture is requested once, for the role
    // held then.
    m_role = role;
    emit roleChanged();
}

void CallVideoView::componentComplete()
{
    QQuickItem::componentComplete();
    // QML has applied the initial properties by now, so the request uses the role given there.
    requestTexture();
}

CallVideoSize &CallVideoView::roleSize() const
{
    // Any role other than "local" uses the remote size.
    return m_role == u"local" ? TgcallsMediaEngine::localVideoSize() : TgcallsMediaEngine::remoteVideoSize();
}

void CallVideoView::requestTexture()
{
    if (m_requested)
        return;
    m_requested = true;
    connect(&roleSize(), &CallVideoSize::changed, this, &QQuickItem::update);
    QPointer<CallVideoView> self(this);
    [](QPointer<CallVideoView> self, QString role) -> QCoro::Task<> {
        const std::optional<qint64> id = co_await TgcallsMediaEngine::createVideoTexture(role);
        if (!id)
            co_return;
        if (!self) {
            // The view went while the texture was made: the host gets it back.
            co_await TgcallsMediaEngine::disposeVideoTexture(*id);
            co_return;
        }
        self->m_textureId = id;
        emit self->textureIdChanged();
        // onFrame ignored frames that came before the id was stored; this call fetches one that is
        // already there.
        self->onFrame(*id);
    }(self, m_role);
}

void CallVideoView::onFrame(qint64 id)
{
    if (!m_textureId || id != *m_textureId)
        return;
    const bool had = hasFrame();
    m_frame = VideoTextureRegistry::shared().frame(id);
    m_frameDirty = true;
    if (had != hasFrame())
        emit hasFrameChanged();
    update();
}

QRectF CallVideoView::coverSource(QSizeF frame, QSizeF area)
{
    // Also keeps the divisions below from meeting a zero.
    if (frame.isEmpty() || area.isEmpty())
        return QRectF(QPointF(0, 0), frame);
    // The larger ratio fills both sides. A 640x480 frame in a 320x480 area has ratios 0.5 and 1,
    // so the scale is 1 and the middle 320x480 is taken, starting at x = 160.
    const double scale = std::max(area.width() / frame.width(), area.height() / frame.height());
    const QSizeF shown(area.width() / scale, area.height() / scale);
    return QRectF(QPointF((frame.width() - shown.width()) / 2, (frame.height() - shown.height()) / 2), shown);
}

QSGNode *CallVideoView::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    // Runs on the render thread while the GUI thread is blocked, so the members are read without a
    // lock.
    QSGImageNode *node = VideoFrameView::imageNode(this, old, m_frame, m_frameDirty);
    if (!node)
        return nullptr;
    node->setRect(boundingRect());
    // With a known size the frame covers the area; without one it is stretched over it.
    const std::optional<QSizeF> known = roleSize().value();
    const QSizeF frame = m_frame.size();
    // The known size only selects the mode; the crop is computed from the frame's own pixels.
    if (known && known->width() > 0 && known->height() > 0)
        node->setSourceRect(coverSource(frame, size()));
    else
        node->setSourceRect(QRectF(QPointF(0, 0), frame));
    return node;
}
