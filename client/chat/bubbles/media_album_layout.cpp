/*
 * Arranges the pictures of an album as a mosaic of full-width rows. Each allowed split of the
 * items into rows is laid out and given a score of penalties, and the split with the lowest score
 * is returned. Rows take the items one after another, so the cells stay in item order. A lone item
 * skips the search and is sized by its own ratio within height limits.
 */
#include "media_album_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

struct AlbumAttempt {
    double height = 0;
    QList<QRectF> cells;
    double score = 0;
};

// Depth-first search that adds a row of one, two or three items and takes it back afterwards.
// Three items give 1+1+1, 1+2, 2+1 and 3.
void collectPlans(int remaining, QList<int> &current, QList<QList<int>> &plans)
{
    if (remaining == 0) {
        plans.append(current);
        return;
    }
    if (current.size() >= 4)
        return;
    for (int k = 1; k <= std::min(3, remaining); ++k) {
        current.append(k);
        collectPlans(remaining - k, current, plans);
        current.removeLast();
    }
}

double targetHeight(int n, double width)
{
    if (n == 2)
        return width * 0.58;
    if (n == 3)
        return width * 1.05;
    if (n == 4)
        return width * 0.95;
    if (n <= 6)
        return width * 1.05;
    return width * 1.18;
}

AlbumAttempt buildAttempt(const QList<int> &plan, const QList<double> &ratios, double width, double gap, double minRow,
                          double maxRow)
{
    const int n = int(ratios.size());
    AlbumAttempt attempt;
    double y = 0;
    int index = 0;
    for (int row = 0; row < plan.size(); ++row) {
        const int k = plan[row];
        double sum = 0;
        for (int i = 0; i < k; ++i)
            sum += ratios[index + i];
        // The height at which the cells fill the row: width 303, gap 3 and ratios 1 and 1.5 give
        // 300 / 2.5 = 120, so cells 120 and 180 wide.
        const double h = (width - gap * (k - 1)) / sum;
        if (h < minRow)
            attempt.score += (minRow - h) * 2.2;
        else if (h > maxRow)
            attempt.score += (h - maxRow) * 1.5;
        if (k == 1 && n > 1)
            attempt.score += h * 0.18;
        double x = 0;
        for (int i = 0; i < k; ++i) {
            // The last cell takes what is left, so rounding cannot leave the right edge ragged.
            const double cellWidth = i == k - 1 ? width - x : ratios[index + i] * h;
            attempt.cells.append(QRectF(QPointF(x, y), QPointF(x + cellWidth, y + h)));
            if (cellWidth < 0.18 * width)
                attempt.score += (0.18 * width - cellWidth) * 2;
            x += cellWidth + gap;
        }
        index += k;
        y += h;
        if (row != plan.size() - 1)
            y += gap;
    }
    attempt.height = y;
    attempt.score += std::abs(y - targetHeight(n, width));
    if (n == 2 && plan.size() == 2)
        attempt.score += width * 0.45;
    if (n > 2 && plan.size() == 1)
        attempt.score += width * 0.35;
    // A row with more cells than the one below it adds 18 percent, once. This scales the whole
    // score, so it must follow the sums above.
    for (int row = 0; row + 1 < plan.size(); ++row) {
        if (plan[row] > plan[row + 1]) {
            attempt.score *= 1.18;
            break;
        }
    }
    return attempt;
}

MediaAlbumLayout loneItem(const MediaAlbumItem &item, double width, double maxHeight, double minSingle)
{
    double a = 1;
    if (item.width && item.height && *item.width >= 1 && *item.height >= 1)
        a = double(*item.width) / double(*item.height);
    a = std::clamp(a, 0.35, 3.0);
    const double natural = width / a;
    double w = width;
    double h = natural;
    // The upper limit is tested before the minimum. With width 300, ratio 0.5 and limit 400, the
    // natural height 600 becomes 400 and the width 200.
    if (maxHeight < natural) {
        h = maxHeight;
        w = std::min(width, maxHeight * a);
    } else if (minSingle > natural) {
        h = minSingle;
        w = std::min(width, minSingle * a);
    }
    return {w, h, {QRectF(0, 0, w, h)}};
}

} // namespace

QList<QList<int>> albumRowPlans(int count)
{
    QList<QList<int>> plans;
    QList<int> current;
    if (count > 0)
        collectPlans(count, current, plans);
    return plans;
}

MediaAlbumLayout buildTelegramMediaAlbumLayout(const QList<MediaAlbumItem> &allItems, double maxRowHeight,
                                               double loneMaxHeight, double width, double minRowHeight,
                                               MediaAlbumOptions options)
{
    const QList<MediaAlbumItem> items = allItems.mid(0, 10);
    if (items.isEmpty() || !(width > 0))
        return {};
    if (items.size() == 1)
        return loneItem(items.first(), width, loneMaxHeight, options.minSingleHeight);

    QList<double> ratios;
    for (const auto &item : items) {
        double a = 1;
        if (item.width && item.height && *item.width >= 1 && *item.height > 0)
            a = double(*item.width) / double(*item.height);
        ratios.append(std::clamp(a, 0.45, 2.35));
    }
    // The clamp above keeps one extreme picture from swaying the mean that picks the final range.
    // Ratios 1.5, 1.5 and 0.6 have mean 1.2 and become 1.5, 1.5 and 1.
    const double mean = std::accumulate(ratios.begin(), ratios.end(), 0.0) / double(ratios.size());
    for (double &a : ratios)
        a = mean > 1.1 ? std::clamp(a, 1.0, 1.7) : std::clamp(a, 0.66667, 1.0);

    // Two to ten items have at least one plan, so best is set after the loop; on a tie the earlier
    // plan stays.
    std::optional<AlbumAttempt> best;
    for (const auto &plan : albumRowPlans(int(items.size()))) {
        AlbumAttempt attempt = buildAttempt(plan, ratios, width, options.gap, minRowHeight, maxRowHeight);
        if (!best || attempt.score < best->score)
            best = std::move(attempt);
    }
    return {width, best->height, best->cells};
}
