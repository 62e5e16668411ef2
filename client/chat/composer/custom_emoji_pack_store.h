#pragma once

#include "chat/stickers/sticker_store.h"
#include "tdlib/td_client.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

// One installed custom-emoji set.
struct CustomEmojiPack {
    qint64 id = 0;
    QString title;
    std::optional<TdFileRef> cover;
    // Never empty.
    QList<StickerStore::Item> stickers;
};

// The active account's custom-emoji sets and premium flag, as the emoji panel and the
// reaction picker show them: the installed custom-emoji sets of the account session's
// sticker-set store, read once on first use; an account change empties it.
class CustomEmojiPackStore : public QObject {
    Q_OBJECT
public:
    static CustomEmojiPackStore &shared();
    explicit CustomEmojiPackStore(QObject *parent = nullptr);

    bool isPremium() const { return m_isPremium; }
    const QList<CustomEmojiPack> &packs() const { return m_packs; }
    const CustomEmojiPack *pack(qint64 id) const;
    bool loadRequested() const { return m_loadRequested; }

    // The client the loads go through; without one nothing loads.
    void setClient(TdClient *client) { m_client = client; }
    void loadIfNeeded();
    void reset();
    // Seam for tests: the sets as a load would leave them.
    void setPacks(QList<CustomEmojiPack> packs);

signals:
    void changed();

private:
    QCoro::Task<> load();

    bool m_isPremium = false;
    QList<CustomEmojiPack> m_packs;
    bool m_loadRequested = false;
    int m_generation = 0;
    QPointer<TdClient> m_client;
};
