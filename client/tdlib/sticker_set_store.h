#pragma once

#include "td_entity_cache.h"
#include "td_file_ref.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// Which stickers a set holds (TDLib's StickerType).
enum class TdStickerKind { Regular, Mask, CustomEmoji };

// One sticker as panels draw and send it.
struct TdSticker {
    qint64 fileId = 0;
    std::optional<QString> remoteId;
    qint64 width = 512;
    qint64 height = 512;
    QString emoji;
    bool isTgs = false;
    bool isWebm = false;
    std::optional<TdFileRef> thumbnail;
    // Set for a custom emoji.
    qint64 customEmojiId = 0;
    // A custom emoji drawn in the colour of the surrounding text.
    bool needsRepainting = false;

    // From a TDLib "sticker"; nothing without a sticker file.
    static std::optional<TdSticker> from(const QJsonObject &sticker);
    // Every sticker of a TDLib list that has a file, in order.
    static QList<TdSticker> listFrom(const std::optional<QList<QJsonObject>> &stickers);
    // The still image a grid shows: the thumbnail, else the file itself for a still sticker.
    qint64 previewFileId() const;
};

// An installed set as TDLib lists it (a stickerSetInfo): no stickers, a few covers.
struct TdStickerSetInfo {
    qint64 id = 0;
    QString title;
    TdStickerKind kind = TdStickerKind::Regular;
    bool isInstalled = false;
    QList<TdSticker> covers;
    // The set's own thumbnail and its format.
    std::optional<TdFileRef> thumbnail;
    bool thumbnailIsTgs = false;
    bool thumbnailIsWebm = false;

    // Nothing without an id or a title.
    static std::optional<TdStickerSetInfo> from(const QJsonObject &setInfo);
};

// A whole set as getStickerSet and updateStickerSet give it.
struct TdStickerSet {
    qint64 id = 0;
    QString title;
    TdStickerKind kind = TdStickerKind::Regular;
    bool isInstalled = false;
    bool isArchived = false;
    std::optional<TdFileRef> thumbnail;
    QList<TdSticker> stickers;

    // Nothing without an id.
    static std::optional<TdStickerSet> from(const QJsonObject &stickerSet);
};

// The account's sticker sets: the installed lists of each kind and the sets by id, fed by
// updateInstalledStickerSets and updateStickerSet, asked of TDLib once on a miss.
class StickerSetStore : public QObject {
    Q_OBJECT
public:
    using Query = TdEntityCache<TdStickerSet>::Query;

    explicit StickerSetStore(Query query, QObject *parent = nullptr);

    const TdStickerSet *find(qint64 setId) const { return m_sets.find(setId); }
    // On a miss one "getStickerSet" for every caller waiting on that id.
    QCoro::Task<std::optional<TdStickerSet>> set(qint64 setId);

    // The installed sets of a kind in TDLib's order; null until they were read.
    const QList<TdStickerSetInfo> *installed(TdStickerKind kind) const;
    // On a miss one "getInstalledStickerSets" for every caller waiting on that kind; nothing
    // when TDLib fails.
    QCoro::Task<std::optional<QList<TdStickerSetInfo>>> installedSets(TdStickerKind kind);

    // Installs or removes a set for the account; throws TDLib's error. The set's record
    // follows at once.
    QCoro::Task<> changeInstalled(qint64 setId, bool installed);

    // updateStickerSet's "sticker_set", and the answer to getStickerSet.
    void ingestSet(const QJsonObject &stickerSet);
    // updateInstalledStickerSets.
    void ingestInstalled(const QJsonObject &update);

    static TdStickerKind kindOf(const QJsonObject &stickerType);
    static QJsonObject stickerType(TdStickerKind kind);

signals:
    void setChanged(qint64 setId);
    // The installed list of the kind changed or was read; a dropped list is read again on
    // the next installedSets().
    void installedSetsChanged(TdStickerKind kind);

private:
    void ingestInstalledAnswer(TdStickerKind kind, const QJsonObject &answer);

    Query m_query;
    TdEntityCache<TdStickerSet> m_sets;
    TdEntityCache<QList<TdStickerSetInfo>> m_installed;
};
