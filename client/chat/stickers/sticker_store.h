#pragma once

#include "tdlib/td_file_ref.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class TdClient;

// Sticker packs of the active account: a Recent pack first, then the installed sets, the
// list loaded once on first use and each pack's stickers when asked for.
class StickerStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by the app")
    // A load of the pack list is running.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    // The packs were loaded at least once for this account.
    Q_PROPERTY(bool hasLoaded READ hasLoaded NOTIFY changed)
public:
    // One sticker as a panel draws and sends it.
    struct Item {
        qint64 fileId = 0;
        std::optional<QString> remoteId;
        qint64 width = 0;
        qint64 height = 0;
        QString emoji;
        bool isTgs = false;
        bool isWebm = false;
        std::optional<TdFileRef> thumbnail;
        qint64 customEmojiId = 0;
    };

    struct Pack {
        // TDLib set id; kRecentPackId for the Recent pack.
        qint64 id = 0;
        QString title;
        std::optional<Item> cover;
        QList<Item> stickers;
        bool isLoaded = false;
    };

    static constexpr qint64 kRecentPackId = -1;

    static StickerStore &shared();

    const QList<Pack> &packs() const { return m_packs; }
    const Pack *pack(qint64 id) const;
    bool isLoading() const { return m_isLoading; }
    bool hasLoaded() const { return m_hasLoaded; }

    void setLoading(bool loading);
    void setPacks(QList<Pack> packs);

    // The client the loads go through; the shared one when none is set.
    void setClient(TdClient *client) { m_client = client; }

    // Starts the pack-list load once; later calls do nothing until reset().
    void loadIfNeeded();
    // Loads the stickers of a pack not loaded yet; ends also on failure.
    QCoro::Task<> loadPack(qint64 setId);

    // Empties the packs so that the next use loads those of the new active account.
    void reset();

    // TDLib sticker objects to items; stickers without a file are left out.
    static QList<Item> parseStickers(const QList<QJsonObject> &stickers);
    // The tab item of a stickerSetInfo: its first cover, else its thumbnail.
    static std::optional<Item> coverItem(const QJsonObject &setInfo);

signals:
    void changed();

private:
    QCoro::Task<> load();
    // The client loads go through, when one is running.
    TdClient *client() const;

    QList<Pack> m_packs;
    bool m_isLoading = false;
    bool m_hasLoaded = false;
    bool m_loadRequested = false;
    // Grows with every reset; loads of an older generation store nothing.
    int m_generation = 0;
    TdClient *m_client = nullptr;
};
