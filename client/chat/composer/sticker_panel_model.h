#pragma once

#include "chat/stickers/sticker_store.h"

#include <QAbstractListModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The sticker panel: the stickers of the chosen pack of the sticker store (the first
// pack when none is chosen or the chosen one is gone), and the tab strip of all packs.
class StickerPanelModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the composer")
    // The chosen pack id in decimal; empty for the first pack.
    Q_PROPERTY(QString chosenPackId READ chosenPackId NOTIFY packsChanged)
    // The shown pack's id in decimal; empty without packs.
    Q_PROPERTY(QString shownPackId READ shownPackId NOTIFY packsChanged)
    // Tabs: {id, title, isRecent, coverFileId}.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY packsChanged)
    // The line shown without packs: loading or none yet; empty with packs.
    Q_PROPERTY(QString statusText READ statusText NOTIFY packsChanged)
    // The shown pack is being loaded.
    Q_PROPERTY(bool packLoading READ packLoading NOTIFY packsChanged)

public:
    enum Role { FileIdRole = Qt::UserRole + 1, EmojiRole, ThumbnailFileIdRole, IsTgsRole, IsWebmRole };
    Q_ENUM(Role)

    explicit StickerPanelModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString chosenPackId() const;
    QString shownPackId() const;
    QVariantList tabs() const;
    QString statusText() const;
    bool packLoading() const;

    // A tab was tapped: chooses the pack and loads it.
    Q_INVOKABLE void choosePack(const QString &packId);
    // The panel was opened: loads the pack list once.
    void open();

    std::optional<StickerStore::Item> sticker(int row) const;

signals:
    void packsChanged();

private:
    void onStoreChanged();
    const StickerStore::Pack *shownPack() const;
    void loadShownIfNeeded();

    std::optional<qint64> m_chosen;
    std::optional<qint64> m_shownId;
    QList<StickerStore::Item> m_stickers;
};
