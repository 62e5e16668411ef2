#pragma once

#include "components/web_mercator.h"

#include <QAbstractListModel>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The raster tiles that cover a viewport centred on a world point, with their places in
// the viewport and their addresses under a server's {z}/{x}/{y}.png template. Tiles keep
// their rows while the map pans; only those that enter or leave are inserted or removed.
class MapTileModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the map viewport")

public:
    enum Role { UrlRole = Qt::UserRole + 1, XRole, YRole };

    struct Tile {
        int zoom = 0;
        // Column before wrapping (so that tiles right of the date line stay apart).
        qint64 column = 0;
        qint64 row = 0;
        double x = 0;
        double y = 0;
    };

    explicit MapTileModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    // Server address without the template; an empty one gives no tiles.
    void setServer(const QString &baseUrl);
    // Lays the tiles out for the centre (world pixels) at the zoom over the viewport.
    void layout(QPointF centreWorld, int zoom, QSizeF viewport);
    // The address of a tile (its column wrapped into the world).
    QString urlOf(const Tile &tile) const;
    const QList<Tile> &tiles() const { return m_tiles; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QString m_server;
    QList<Tile> m_tiles;
};
