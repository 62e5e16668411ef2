#pragma once

#include <QList>
#include <QRectF>
#include <optional>

// One photo or video of an album, by its pixel size.
struct MediaAlbumItem {
    std::optional<qint64> width;
    std::optional<qint64> height;
};

// The mosaic of an album: one cell per laid-out item, in item order.
struct MediaAlbumLayout {
    double width = 0;
    double height = 0;
    QList<QRectF> cells;
};

struct MediaAlbumOptions {
    double gap = 3;
    double minSingleHeight = 120;
};

// Lays out up to ten items as rows of one to three cells, choosing the cheapest split.
MediaAlbumLayout buildTelegramMediaAlbumLayout(const QList<MediaAlbumItem> &items, double maxRowHeight,
                                               double loneMaxHeight, double width, double minRowHeight,
                                               MediaAlbumOptions options = {});

// Every split of count items into at most four rows of one to three, in trial order.
QList<QList<int>> albumRowPlans(int count);
