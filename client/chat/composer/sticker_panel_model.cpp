/*
 * Presents one pack of the shared sticker store as list rows and all its packs as tab data. A
 * tapped tab and a change of the store both end in onStoreChanged(), which settles the shown pack,
 * copies its stickers into m_stickers and emits packsChanged(). Rows are read from that copy
 * alone, while tabs, status text and loading state are computed from the store on each call.
 */
#include "sticker_panel_model.h"

#include "l10n/app_strings.h"

StickerPanelModel::StickerPanelModel(QObject *parent) : QAbstractListModel(parent)
{
    connect(&StickerStore::shared(), &StickerStore::changed, this, &StickerPanelModel::onStoreChanged);
    // The store is shared and may already hold packs, so the model fills itself now instead of
    // waiting for the next change.
    onStoreChanged();
}

int StickerPanelModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_stickers.size());
}

QVariant StickerPanelModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const StickerStore::Item &item = m_stickers.at(index.row());
    switch (role) {
    case FileIdRole:
        return item.fileId;
    case EmojiRole:
        return item.emoji;
    case ThumbnailFileIdRole:
        // A sticker without a thumbnail reports id 0.
        return item.thumbnail ? item.thumbnail->id : qint64(0);
    case IsTgsRole:
        return item.isTgs;
    case IsWebmRole:
        return item.isWebm;
    default:
        return {};
    }
}

QHash<int, QByteArray> StickerPanelModel::roleNames() const
{
    return {{FileIdRole, "fileId"},
            {EmojiRole, "emoji"},
            {ThumbnailFileIdRole, "thumbnailFileId"},
            {IsTgsRole, "isTgs"},
            {IsWebmRole, "isWebm"}};
}

// The pointer leads into the store's own data, so callers use it at once and keep only the id or a
// copy. It is null only when the store has no packs.
const StickerStore::Pack *StickerPanelModel::shownPack() const
{
    const StickerStore &store = StickerStore::shared();
    if (store.packs().isEmpty())
        return nullptr;
    if (m_chosen) {
        if (const StickerStore::Pack *pack = store.pack(*m_chosen))
            return pack;
    }
    return &store.packs().first();
}

QString StickerPanelModel::chosenPackId() const { return m_chosen ? QString::number(*m_chosen) : QString(); }

QString StickerPanelModel::shownPackId() const
{
    const StickerStore::Pack *pack = shownPack();
    return pack ? QString::number(pack->id) : QString();
}

QVariantList StickerPanelModel::tabs() const
{
    QVariantList tabs;
    // Pack ids travel as decimal strings because a QML number is a double and cannot hold every
    // 64-bit id exactly; choosePack() parses them back.
    for (const StickerStore::Pack &pack : StickerStore::shared().packs()) {
        // The cover is drawn as the sticker it is: animated, video or still.
        tabs.append(QVariantMap{{QStringLiteral("id"), QString::number(pack.id)},
                                {QStringLiteral("title"), pack.title},
                                {QStringLiteral("glyph"), pack.title.left(1)},
                                {QStringLiteral("isRecent"), pack.id == StickerStore::kRecentPackId},
                                {QStringLiteral("coverFileId"), pack.cover ? pack.cover->fileId : qint64(0)},
                                {QStringLiteral("coverThumbnailId"),
                                 pack.cover && pack.cover->thumbnail ? pack.cover->thumbnail->id : qint64(0)},
                                {QStringLiteral("coverIsTgs"), pack.cover && pack.cover->isTgs},
                                {QStringLiteral("coverIsWebm"), pack.cover && pack.cover->isWebm}});
    }
    return tabs;
}

QString StickerPanelModel::statusText() const
{
    const StickerStore &store = StickerStore::shared();
    if (!store.packs().isEmpty())
        return {};
    // A store that has not loaded yet counts as loading too, so "no emoji" appears only after a
    // load has ended without packs.
    return AppStrings::t(store.isLoading() || !store.hasLoaded() ? QStringLiteral("composerLoadingEmoji")
                                                                 : QStringLiteral("composerNoEmoji"));
}

bool StickerPanelModel::packLoading() const
{
    const StickerStore::Pack *pack = shownPack();
    return pack && !pack->isLoaded && pack->stickers.isEmpty();
}

void StickerPanelModel::choosePack(const QString &packId)
{
    bool ok = false;
    const qint64 id = packId.toLongLong(&ok);
    // An id that is not a number leaves the current choice untouched.
    if (!ok)
        return;
    m_chosen = id;
    StickerStore::shared().loadPack(id);
    // Called directly so that the tab and rows switch at once, whether or not loadPack() makes the
    // store signal a change. An id the store does not know is dropped again there.
    onStoreChanged();
}

void StickerPanelModel::open()
{
    StickerStore::shared().loadIfNeeded();
    // While the store has no packs there is no shown pack, and this step does nothing.
    loadShownIfNeeded();
}

void StickerPanelModel::loadShownIfNeeded()
{
    const StickerStore::Pack *pack = shownPack();
    if (pack && !pack->isLoaded && pack->stickers.isEmpty())
        StickerStore::shared().loadPack(pack->id);
}

std::optional<StickerStore::Item> StickerPanelModel::sticker(int row) const
{
    if (row < 0 || row >= m_stickers.size())
        return std::nullopt;
    return m_stickers.at(row);
}

void StickerPanelModel::onStoreChanged()
{
    const StickerStore &store = StickerStore::shared();
    // A chosen set that is gone falls back to the first one.
    if (m_chosen && !store.pack(*m_chosen))
        m_chosen.reset();
    const StickerStore::Pack *pack = shownPack();
    const std::optional<qint64> id = pack ? std::optional<qint64>(pack->id) : std::nullopt;
    const qsizetype count = pack ? pack->stickers.size() : 0;
    const bool packChanged = id != m_shownId;
    // Comparing id and count keeps store changes that concern other packs from resetting the view.
    // If the shown pack goes from 0 to 30 stickers, the id is equal but the count differs, so the
    // rows are replaced.
    if (packChanged || count != m_stickers.size()) {
        // Another pack, or the pack's stickers arrived: a new source.
        beginResetModel();
        // The rows may change only between the begin and end calls, since the view relies on
        // rowCount() staying the same outside them.
        m_shownId = id;
        m_stickers = pack ? pack->stickers : QList<StickerStore::Item>{};
        endResetModel();
    }
    // Emitted even without a reset, because tabs, status text or loading state may have changed
    // while the rows did not.
    emit packsChanged();
}
