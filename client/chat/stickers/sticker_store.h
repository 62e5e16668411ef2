#pragma once

#include "tdlib/sticker_set_store.h"
#include "tdlib/td_client.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class AccountSession;
// Sticker packs of the active account as the sticker panel shows them: a Recent pack first,
// then the installed sets of the account session's sticker-set store, the list read once on
// first use and each pack's stickers when asked for; later changes of the session's list and
// sets follow.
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
    using Item = TdSticker;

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

    // The client the loads go through (the signed-in views give it); none loads nothing.
    void setClient(TdClient *client) { m_client = client; }

    // Starts the pack-list load once; later calls do nothing until reset().
    void loadIfNeeded();
    // Loads the stickers of a pack not loaded yet; ends also on failure.
    QCoro::Task<> loadPack(qint64 setId);

    // Empties the packs so that the next use loads those of the new active account.
    void reset();

    // The tab item of an installed set: its first cover, else its thumbnail.
    static std::optional<Item> coverItem(const TdStickerSetInfo &set);

signals:
    void changed();

private:
    QCoro::Task<> load();
    // The client loads go through, when one is running.
    TdClient *client() const;
    // Follows the session's store of the running client; null without one.
    AccountSession *session();
    void onInstalledChanged(TdStickerKind kind);
    void onSetChanged(qint64 setId);

    QList<Pack> m_packs;
    bool m_isLoading = false;
    bool m_hasLoaded = false;
    bool m_loadRequested = false;
    // Grows with every reset; loads of an older generation store nothing.
    int m_generation = 0;
    QPointer<TdClient> m_client;
    QPointer<AccountSession> m_session;
};
