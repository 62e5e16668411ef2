/*
 * Turns the emoji catalogue or one custom set into a flat list of rows for a QML view. A new tab,
 * column count or change of the sets leads to rebuild, which gets the rows from buildRows and
 * swaps them in with a model reset. m_tab is the requested tab and m_shownTab the one the current
 * rows were built for; they differ between setTab's signal and its rebuild.
 */
#include "emoji_panel_model.h"

#include "custom_emoji_pack_store.h"
#include "emoji_catalog.h"
#include "l10n/app_strings.h"

#include <QTextBoundaryFinder>
#include <algorithm>

EmojiPanelModel::EmojiPanelModel(QObject *parent) : QAbstractListModel(parent)
{
    connect(&CustomEmojiPackStore::shared(), &CustomEmojiPackStore::changed, this, [this] {
        emit packTabsChanged();
        // The standard rows do not depend on the sets, so a change there spares the view a
        // needless reset.
        if (m_tab != u"standard" || m_shownTab != m_tab)
            rebuild();
    });
    m_rows = buildRows();
    m_shownTab = m_tab;
}

int EmojiPanelModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant EmojiPanelModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return row.kind;
    case TitleRole:
        return row.title;
    case EmojisRole:
        return row.emojis;
    case CustomEmojiIdsRole:
        return row.customEmojiIds;
    default:
        return {};
    }
}

QHash<int, QByteArray> EmojiPanelModel::roleNames() const
{
    return {{KindRole, "kind"}, {TitleRole, "title"}, {EmojisRole, "emojis"}, {CustomEmojiIdsRole, "customEmojiIds"}};
}

void EmojiPanelModel::setTab(const QString &tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    emit tabChanged();
    rebuild();
}

void EmojiPanelModel::setColumns(int columns)
{
    // Clamped before the comparison, so asking for 5 when 8 are set changes nothing. The bound
    // also keeps the step of the loops in buildRows above zero; with 0 they would never end.
    columns = std::max(columns, kColumns);
    if (m_columns == columns)
        return;
    m_columns = columns;
    emit columnsChanged();
    rebuild();
}

QVariantList EmojiPanelModel::packTabs() const
{
    QVariantList tabs;
    for (const CustomEmojiPack &pack : CustomEmojiPackStore::shared().packs()) {
        // Needs a non-empty sticker list: a set in the store must hold at least one.
        const StickerStore::Item &first = pack.stickers.first();
        // The first user-perceived character of the title, for a set without emoji or cover.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, pack.title);
        // The boundary is counted in UTF-16 units: 1 for "Cats", 4 for a title that begins with a
        // flag such as 🇫🇷.
        const qsizetype firstEnd = pack.title.isEmpty() ? 0 : std::max<qsizetype>(1, graphemes.toNextBoundary());
        tabs.append(QVariantMap{
            {QStringLiteral("id"), QString::number(pack.id)},
            {QStringLiteral("title"), pack.title},
            {QStringLiteral("glyph"), pack.title.left(firstEnd)},
            {QStringLiteral("customEmojiId"), first.customEmojiId ? QString::number(first.customEmojiId) : QString()},
            {QStringLiteral("coverFileId"), pack.cover ? pack.cover->id : qint64(0)}});
    }
    return tabs;
}

void EmojiPanelModel::open() { CustomEmojiPackStore::shared().loadIfNeeded(); }

QList<EmojiPanelModel::Row> EmojiPanelModel::buildRows() const
{
    QList<Row> rows;
    bool ok = false;
    const qint64 id = m_tab.toLongLong(&ok);
    // A tab that is no number, or whose set is not in the store, falls through to the standard
    // catalogue. m_tab keeps its value, so the set's rows appear once the store has it.
    if (m_tab != u"standard" && ok) {
        if (const CustomEmojiPack *pack = CustomEmojiPackStore::shared().pack(id)) {
            // 20 stickers at 8 columns give rows of 8, 8 and 4. Both lists of a row grow together,
            // so one cell index fits both.
            for (qsizetype i = 0; i < pack->stickers.size(); i += m_columns) {
                Row row{QStringLiteral("custom"), {}, {}, {}};
                for (qsizetype j = i; j < std::min<qsizetype>(i + m_columns, pack->stickers.size()); ++j) {
                    row.emojis.append(pack->stickers.at(j).emoji);
                    row.customEmojiIds.append(QString::number(pack->stickers.at(j).customEmojiId));
                }
                rows.append(row);
            }
            return rows;
        }
    }
    for (const EmojiCategory &category : emojiCategories()) {
        rows.append({QStringLiteral("title"), AppStrings::t(category.titleKey), {}, {}});
        for (qsizetype i = 0; i < category.emojis.size(); i += m_columns)
            rows.append({QStringLiteral("emoji"), {}, category.emojis.mid(i, m_columns), {}});
    }
    return rows;
}

void EmojiPanelModel::rebuild()
{
    QList<Row> rows = buildRows();
    // Another tab is another source; the same tab only changes when its set changed.
    beginResetModel();
    m_rows = std::move(rows);
    m_shownTab = m_tab;
    endResetModel();
}
