#pragma once

#include "tdlib/td_file_ref.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class TdClient;

// A user's profile photos for the album grid: loaded once (at most 100), one file a photo,
// in TDLib's order; a failed load leaves the album empty.
class MyAlbumModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Whose photos; 0 while no user is known.
    Q_PROPERTY(qint64 userId READ userId WRITE setUserId NOTIFY userIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY photosChanged)
    // [{fileId}] of each photo, as the image viewer takes them.
    Q_PROPERTY(QVariantList photos READ photos NOTIFY photosChanged)
    Q_PROPERTY(int count READ count NOTIFY photosChanged)

public:
    static constexpr int kLimit = 100;

    explicit MyAlbumModel(QObject *parent = nullptr);
    // client: nullptr for the client of the engine that made it.
    explicit MyAlbumModel(TdClient *client, QObject *parent = nullptr);

    qint64 userId() const { return m_userId; }
    void setUserId(qint64 userId);
    bool loading() const { return m_loading; }
    QVariantList photos() const;
    int count() const { return int(m_photos.size()); }
    const QList<TdFileRef> &files() const { return m_photos; }

    // Starts the one load.
    Q_INVOKABLE void load();

    // The photos of a "chatPhotos" answer: the last size of each photo that has one.
    static QList<TdFileRef> photosOf(const QJsonObject &answer);

signals:
    void userIdChanged();
    void photosChanged();

private:
    QCoro::Task<> fetch(qint64 userId);

    TdClient *m_client = nullptr;
    qint64 m_userId = 0;
    QList<TdFileRef> m_photos;
    bool m_loading = true;
    bool m_started = false;
};
