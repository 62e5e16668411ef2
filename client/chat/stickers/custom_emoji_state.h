#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QQmlEngine>
#include <QQuickAsyncImageProvider>

// What a custom emoji view shows: resolves its id through the centre and picks the player.
class CustomEmojiState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The id as decimal text: a number in QML cannot hold every 64-bit id.
    Q_PROPERTY(QString customEmojiKey READ customEmojiKey WRITE setCustomEmojiKey NOTIFY changed)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY changed)
    // 0 nothing, 1 animated, 2 video, 3 still.
    Q_PROPERTY(int player READ player NOTIFY changed)
    Q_PROPERTY(qint64 fileId READ fileId NOTIFY changed)
    Q_PROPERTY(qint64 thumbnailId READ thumbnailId NOTIFY changed)
    Q_PROPERTY(bool needsRepainting READ needsRepainting NOTIFY changed)

public:
    explicit CustomEmojiState(QObject *parent = nullptr);

    qint64 customEmojiId() const { return m_id; }
    void setCustomEmojiId(qint64 id);
    QString customEmojiKey() const { return m_id ? QString::number(m_id) : QString(); }
    void setCustomEmojiKey(const QString &key) { setCustomEmojiId(key.trimmed().toLongLong()); }
    double size() const { return m_size; }
    void setSize(double size);
    int player() const;
    qint64 fileId() const;
    qint64 thumbnailId() const;
    bool needsRepainting() const;

signals:
    void changed();

private:
    void sync();
    QMetaObject::Connection m_subscription;
    qint64 m_id = 0;
    double m_size = 20;
};

// A still frame of a custom emoji at a size in pixels, tinted when it takes the text colour:
// resolved through the centre (waiting up to 10 s), its file fetched, decoded on a worker.
// A null image when the emoji or its file cannot be had. Call on the UI thread.
QCoro::Task<QImage> customEmojiStill(qint64 customEmojiId, QSize pixels, QColor tint = {});

// "image://customemoji/<id>[?tint=#AARRGGBB]": a still frame of a custom emoji for rich text,
// resolved through the centre and decoded on a worker.
class CustomEmojiImageProvider : public QQuickAsyncImageProvider {
public:
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;
};

// Installs the custom emoji image provider on the engine that first uses it: the engine makes
// it through create (there is no public default constructor, which it would prefer). A text
// view does not repaint when an image it asked for arrives later, so texts with custom emoji
// read generation, which grows (at most once a frame) after images arrived: setting the
// text again draws them from the image cache.
class CustomEmojiImages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool installed READ installed CONSTANT)
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)
public:
    ~CustomEmojiImages() override;
    static CustomEmojiImages *create(QQmlEngine *engine, QJSEngine *);
    bool installed() const { return true; }
    int generation() const;
    // An image of the provider arrived for the emoji (UI thread).
    static void noteImageArrived(qint64 customEmojiId);
    // Whether the provider has served an image of the emoji since the start.
    static bool hasServed(qint64 customEmojiId);

signals:
    void generationChanged();

private:
    CustomEmojiImages();
};
