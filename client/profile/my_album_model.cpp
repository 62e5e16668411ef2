/*
 * Fetches one user's profile photos once and reduces each to a single file for a grid. load() lets
 * only its first call through, and fetch() publishes the list and the end of loading with one
 * photosChanged(). The user id is passed on at that call, so it must be set before load(); a later
 * change is announced but fetches nothing.
 */
#include "my_album_model.h"

#include "components/client_context.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"

#include <QJsonArray>
#include <QPointer>
#include <QVariantMap>

using namespace Qt::StringLiterals;

MyAlbumModel::MyAlbumModel(QObject *parent) : QObject(parent) {}

MyAlbumModel::MyAlbumModel(TdClient *client, QObject *parent) : QObject(parent), m_client(client) {}

void MyAlbumModel::setUserId(qint64 userId)
{
    if (userId == m_userId)
        return;
    m_userId = userId;
    emit userIdChanged();
}

QVariantList MyAlbumModel::photos() const
{
    QVariantList list;
    for (const TdFileRef &photo : m_photos)
        list.append(QVariantMap{{u"fileId"_s, photo.id}});
    return list;
}

void MyAlbumModel::load()
{
    if (m_started)
        return;
    m_started = true;
    fetch(m_userId);
}

QCoro::Task<> MyAlbumModel::fetch(qint64 userId)
{
    QPointer<MyAlbumModel> self(this);
    TdClient &td = TdClient::given(m_client ? m_client : ClientContext::of(this));
    QList<TdFileRef> photos;
    try {
        QJsonObject request{{"@type", "getUserProfilePhotos"}, {"user_id", userId}, {"offset", 0}, {"limit", kLimit}};
        const QJsonObject answer = co_await td.query(request);
        photos = photosOf(answer);
    } catch (const std::exception &) {
        // An empty album.
    }
    // The model may be deleted during the wait, so no member is touched before this test.
    if (!self)
        co_return;
    m_photos = std::move(photos);
    // Reached after a failure too, so loading ends either way.
    m_loading = false;
    emit photosChanged();
}

QList<TdFileRef> MyAlbumModel::photosOf(const QJsonObject &answer)
{
    QList<TdFileRef> photos;
    for (const QJsonValue &value : answer.value("photos"_L1).toArray()) {
        const QJsonValue sizes = value.toObject().value("sizes"_L1);
        if (!sizes.isArray())
            continue;
        QJsonObject last;
        // Entries that are not objects are passed over, so the last real size wins.
        for (const QJsonValue &size : sizes.toArray()) {
            if (size.isObject())
                last = size.toObject();
        }
        if (last.isEmpty())
            continue;
        const QJsonValue file = last.value("photo"_L1);
        const std::optional<qint64> id = file.isObject() ? TdJson::integer(file.toObject(), "id"_L1) : std::nullopt;
        // No smaller size is tried when the last one lacks a file id; the photo is left out.
        if (!id)
            continue;
        photos.append(TdFileRef{*id, std::nullopt, nullptr});
        if (photos.size() == kLimit)
            break;
    }
    return photos;
}
