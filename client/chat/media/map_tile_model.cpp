/*
 * Keeps the list of map tiles that cover the viewport and edits it in place as the view moves.
 * layout() works out the wanted tiles, then removes those that left, moves those that stayed and
 * appends the new ones, announcing each step to the attached views. setServer() empties the list
 * when the address changes, and it stays empty until the next layout().
 */
#include "map_tile_model.h"

#include <QSet>
#include <cmath>

void MapTileModel::setServer(const QString &baseUrl)
{
    QString server = baseUrl;
    while (server.endsWith(u'/'))
        server.chop(1);
    if (server == m_server)
        return;
    m_server = server;
    // layout() matches tiles by zoom, column and row only, so tiles kept across a server change
    // would never announce their new addresses.
    if (!m_tiles.isEmpty()) {
        beginResetModel();
        m_tiles.clear();
        endResetModel();
    }
}

QString MapTileModel::urlOf(const Tile &tile) const
{
    const qint64 count = qint64(1) << tile.zoom;
    // The remainder of a negative number is negative in C++, hence the added count: at zoom 2,
    // column -1 gives (-1 + 4) % 4 = 3, and column 5 gives 1.
    const qint64 column = ((tile.column % count) + count) % count;
    return m_server + u'/' + QString::number(tile.zoom) + u'/' + QString::number(column) + u'/'
        + QString::number(tile.row) + QStringLiteral(".png");
}

void MapTileModel::layout(QPointF centreWorld, int zoom, QSizeF viewport)
{
    QList<Tile> wanted;
    if (!m_server.isEmpty() && viewport.width() > 0 && viewport.height() > 0) {
        const double left = centreWorld.x() - viewport.width() / 2;
        const double top = centreWorld.y() - viewport.height() / 2;
        const qint64 rows = qint64(1) << zoom;
        // floor() rounds down left of the world's edge too: -0.2 becomes column -1, where a plain
        // cast would give 0.
        const qint64 c0 = qint64(std::floor(left / WebMercator::kTileSize));
        const qint64 c1 = qint64(std::floor((left + viewport.width()) / WebMercator::kTileSize));
        // Rows are limited to the world because the map does not repeat vertically, while columns
        // may run past it. A view wholly above or below the world leaves r0 greater than r1, and
        // so no tiles.
        const qint64 r0 = std::max<qint64>(0, qint64(std::floor(top / WebMercator::kTileSize)));
        const qint64 r1
            = std::min<qint64>(rows - 1, qint64(std::floor((top + viewport.height()) / WebMercator::kTileSize)));
        for (qint64 r = r0; r <= r1; ++r) {
            for (qint64 c = c0; c <= c1; ++c)
                wanted.append(
                    {zoom, c, r, c * double(WebMercator::kTileSize) - left, r * double(WebMercator::kTileSize) - top});
        }
    }
    auto key = [](const Tile &t) {
        // Uses the unwrapped column, so at zoom 0 columns 0 and 1 remain two tiles although they
        // share one address.
        return QString::number(t.zoom) + u'/' + QString::number(t.column) + u'/' + QString::number(t.row);
    };
    QHash<QString, int> wantedIndex;
    for (int i = 0; i < wanted.size(); ++i)
        wantedIndex.insert(key(wanted.at(i)), i);
    // Rows that left the viewport, from the end.
    for (int i = int(m_tiles.size()) - 1; i >= 0; --i) {
        // Going backwards, a removal shifts only rows that were already checked.
        if (!wantedIndex.contains(key(m_tiles.at(i)))) {
            beginRemoveRows({}, i, i);
            m_tiles.removeAt(i);
            endRemoveRows();
        }
    }
    QSet<QString> kept;
    for (int i = 0; i < m_tiles.size(); ++i) {
        Tile &tile = m_tiles[i];
        // Every tile still here has an entry in wantedIndex after the removals, so value() does
        // not fall back to index 0.
        const Tile &next = wanted.at(wantedIndex.value(key(tile)));
        kept.insert(key(tile));
        if (tile.x != next.x || tile.y != next.y) {
            tile.x = next.x;
            tile.y = next.y;
            // The address role is left out because a matching key means the same address.
            emit dataChanged(index(i), index(i), {XRole, YRole});
        }
    }
    QList<Tile> added;
    for (const Tile &tile : wanted) {
        if (!kept.contains(key(tile)))
            added.append(tile);
    }
    if (!added.isEmpty()) {
        // The last row is inclusive: 2 tiles added to 4 take rows 4 to 5. Without the check for an
        // empty list, the range would end before it starts.
        beginInsertRows({}, int(m_tiles.size()), int(m_tiles.size() + added.size() - 1));
        m_tiles.append(added);
        endInsertRows();
    }
}

// The list is flat, so a valid parent, which is one of its rows, has no children.
int MapTileModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_tiles.size()); }

QVariant MapTileModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_tiles.size())
        return {};
    const Tile &tile = m_tiles.at(index.row());
    switch (role) {
    case UrlRole:
        return urlOf(tile);
    case XRole:
        return tile.x;
    case YRole:
        return tile.y;
    default:
        return {};
    }
}

QHash<int, QByteArray> MapTileModel::roleNames() const
{
    return {{UrlRole, "url"}, {XRole, "tileX"}, {YRole, "tileY"}};
}
