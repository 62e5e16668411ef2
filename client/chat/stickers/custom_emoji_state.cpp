/*
 * Gives QML two ways to draw a custom emoji: a state object that names the player and files for a
 * live view, and an image provider that delivers one still frame for rich text. A provider request
 * moves to the UI thread, where customEmojiStill waits for the centre, fetches the file and has a
 * pool thread decode it. When an image arrives, its id is recorded and a generation shared by the
 * CustomEmojiImages objects is raised, with one timer gathering several arrivals.
 */
#include "custom_emoji_state.h"

#include "components/image_file_source.h"
#include "custom_emoji_center.h"
#include "decoded_file_image.h"
#include "sticker_decode_pool.h"
#include "tgs_animation.h"
#include "webm_sticker_decoder.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrent>

CustomEmojiState::CustomEmojiState(QObject *parent) : QObject(parent) {}

void CustomEmojiState::setCustomEmojiId(qint64 id)
{
    if (id == m_id)
        return;
    m_id = id;
    // Comes before the signal, so the request is already queued when bindings read the properties
    // again.
    sync();
    emit changed();
}

void CustomEmojiState::setSize(double size)
{
    if (size == m_size)
        return;
    // The size only affects which player is chosen, so nothing is requested anew: going from 20 to
    // 32 can turn a TGS still into an animation.
    m_size = size;
    emit changed();
}

void CustomEmojiState::sync()
{
    // Drops the wait for the previous id; on a connection that was never made this does nothing.
    disconnect(m_subscription);
    auto &center = CustomEmojiCenter::shared();
    if (m_id == 0 || center.get(m_id))
        return;
    center.request(m_id);
    // Connecting after the request loses nothing, because the centre sends resolved through the
    // event loop. The signal comes for other emoji too, hence the id check.
    m_subscription = connect(&center, &CustomEmojiCenter::resolved, this, [this](qint64 id) {
        if (id != m_id)
            return;
        disconnect(m_subscription);
        emit changed();
    });
}

int CustomEmojiState::player() const
{
    // Chosen anew at each read, as in fileId and thumbnailId, so there is no cached choice to keep
    // in step. The number is the enum's position, which QML relies on: reordering
    // CustomEmojiPlayer would change its meaning there.
    return int(chooseCustomEmojiPlayer(CustomEmojiCenter::shared().get(m_id), m_size).player);
}

qint64 CustomEmojiState::fileId() const
{
    return chooseCustomEmojiPlayer(CustomEmojiCenter::shared().get(m_id), m_size).fileId;
}

qint64 CustomEmojiState::thumbnailId() const
{
    return chooseCustomEmojiPlayer(CustomEmojiCenter::shared().get(m_id), m_size).thumbnailId;
}

bool CustomEmojiState::needsRepainting() const
{
    const auto sticker = CustomEmojiCenter::shared().get(m_id);
    // False until the emoji is resolved.
    return sticker && sticker->needsRepainting;
}

namespace {

class CustomEmojiResponse : public QQuickImageResponse {
public:
    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    void finish(const QImage &image)
    {
        // A failed emoji becomes one transparent pixel, so the text gets a valid blank image
        // instead of a null one. The image must be set before finished, after which the engine
        // asks for the texture.
        m_image = image.isNull() ? QImage(1, 1, QImage::Format_ARGB32_Premultiplied) : image;
        if (image.isNull())
            m_image.fill(Qt::transparent);
        emit finished();
    }

private:
    QImage m_image;
};

// Blocks on file reading and decoding, so it belongs on a pool thread. A null image means that the
// file could not be opened or decoded.
QImage firstFrame(const QString &path, QSize pixels, CustomEmojiPlayer player)
{
    if (player == CustomEmojiPlayer::Animated) {
        QFile file(path);
        // A file already larger than the cap on inflated data is refused before it is read into
        // memory.
        if (!file.open(QIODevice::ReadOnly) || file.size() > kTgsInflatedCap)
            return {};
        const auto json = inflateTgsSticker(file.readAll());
        auto animation = json ? TgsAnimation::parse(*json) : nullptr;
        return animation ? animation->render(0, pixels) : QImage();
    }
    if (player == CustomEmojiPlayer::Video) {
        auto decoder = WebmStickerDecoder::open(path);
        return decoder ? decoder->nextFrame(pixels) : QImage();
    }
    return DecodedFileImage::decodeFile(path, pixels);
}

QCoro::Task<> resolve(QPointer<CustomEmojiResponse> response, qint64 id, QSize pixels, QColor tint)
{
    QImage image = co_await customEmojiStill(id, pixels, tint);
    // The engine may have deleted the response during the wait; the pointer is then null and there
    // is nobody to finish.
    if (response)
        response->finish(image);
    if (!image.isNull())
        CustomEmojiImages::noteImageArrived(id);
}

QList<CustomEmojiImages *> &imageSingletons()
{
    static QList<CustomEmojiImages *> list;
    return list;
}
// One number for the whole process, so the singletons of several engines report the same value.
int g_imageGeneration = 0;
QSet<qint64> &servedIds()
{
    static QSet<qint64> ids;
    return ids;
}
bool g_imageBumpQueued = false;

} // namespace

QCoro::Task<QImage> customEmojiStill(qint64 id, QSize pixels, QColor tint)
{
    auto &center = CustomEmojiCenter::shared();
    if (id != 0 && !center.get(id)) {
        center.request(id);
        // Waits for the answer or the limit on a timer that the frame owns: a signal
        // awaited with a timeout could resume a frame that had already timed out.
        QTimer wait;
        wait.setSingleShot(true);
        // When the emoji is there, the running 10 s timer is restarted with 0 ms, so the wait
        // below ends on the next turn of the event loop. If no answer comes, the same timer ends
        // it at the limit.
        QObject::connect(&center, &CustomEmojiCenter::resolved, &wait, [&wait, &center, id] {
            if (center.get(id))
                wait.start(0);
        });
        wait.start(10000);
        if (!center.get(id))
            co_await wait;
    }
    const auto sticker = center.get(id);
    // The longer side decides: 20 x 32 pixels counts as 32.
    const double size = std::max(pixels.width(), pixels.height());
    CustomEmojiChoice choice = chooseCustomEmojiPlayer(sticker, size);
    // A still thumbnail stands in for an animation in text.
    if (choice.player != CustomEmojiPlayer::Still && choice.thumbnailId)
        choice = {CustomEmojiPlayer::Still, choice.thumbnailId, 0};
    ImageFileSource *source = ImageFileSource::shared();
    if (choice.player == CustomEmojiPlayer::Nothing || !source)
        co_return QImage();
    const std::optional<QString> path = co_await source->path(choice.fileId);
    if (!path)
        co_return QImage();
    const QString file = *path;
    const bool repaint = sticker && sticker->needsRepainting;
    // The worker gets copies of all it needs and touches neither the centre nor the file source.
    // Tinting is done there too, after decoding.
    QFuture<QImage> decoding = QtConcurrent::run(&StickerDecodePool::pool(), [file, pixels, choice, repaint, tint] {
        QImage frame = firstFrame(file, pixels, choice.player);
        return repaint ? DecodedFileImage::tinted(frame, tint) : frame;
    });
    co_return co_await decoding;
}

QQuickImageResponse *CustomEmojiImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto *response = new CustomEmojiResponse();
    const qsizetype query = id.indexOf(u'?');
    // For 1234?tint=#FF0000FF this gives 1234, and the tint becomes opaque blue. Without a
    // question mark query is -1, for which left returns the whole text. Text that is no number
    // gives 0, which ends as the blank image.
    const qint64 emojiId = id.left(query).toLongLong();
    QColor tint;
    if (query >= 0)
        tint = QColor(QUrlQuery(id.mid(query + 1)).queryItemValue(QStringLiteral("tint"), QUrl::FullyDecoded));
    // Both sides must be above 0: a request of 32 x 0 falls back to 40 x 40.
    const QSize pixels = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(40, 40);
    // The centre and the file source live on the UI thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [response = QPointer<CustomEmojiResponse>(response), emojiId, pixels, tint] {
            resolve(response, emojiId, pixels, tint);
        },
        Qt::QueuedConnection);
    return response;
}

CustomEmojiImages::CustomEmojiImages() { imageSingletons().append(this); }

// The timer in noteImageArrived walks this list, so a destroyed object must leave it.
CustomEmojiImages::~CustomEmojiImages() { imageSingletons().removeAll(this); }

int CustomEmojiImages::generation() const { return g_imageGeneration; }

bool CustomEmojiImages::hasServed(qint64 customEmojiId) { return servedIds().contains(customEmojiId); }

void CustomEmojiImages::noteImageArrived(qint64 customEmojiId)
{
    // Recorded before the early return, so an image that arrives while a signal is queued still
    // counts as served.
    servedIds().insert(customEmojiId);
    if (g_imageBumpQueued)
        return;
    g_imageBumpQueued = true;
    // Several images of one frame cost one more setting of the texts.
    QTimer::singleShot(16, QCoreApplication::instance(), [] {
        // Cleared before the signals, so an image that arrives while they are handled can queue
        // the next round.
        g_imageBumpQueued = false;
        ++g_imageGeneration;
        for (CustomEmojiImages *images : std::as_const(imageSingletons()))
            emit images->generationChanged();
    });
}

CustomEmojiImages *CustomEmojiImages::create(QQmlEngine *engine, QJSEngine *)
{
    // Adding a provider under a name in use would replace the one there. The engine takes
    // ownership of the provider it is given.
    if (!engine->imageProvider(QStringLiteral("customemoji")))
        engine->addImageProvider(QStringLiteral("customemoji"), new CustomEmojiImageProvider());
    return new CustomEmojiImages();
}
