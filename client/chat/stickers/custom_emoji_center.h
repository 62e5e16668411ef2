#pragma once

#include "tdlib/td_client.h"
#include "tdlib/td_file_ref.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// One resolved custom emoji: its sticker file, thumbnail and format.
struct CustomEmojiSticker {
    std::optional<TdFileRef> sticker;
    std::optional<TdFileRef> thumbnail;
    bool isTgs = false;
    bool isWebm = false;
    // Drawn in the colour of the surrounding text.
    bool needsRepainting = false;
};

// Which view draws a resolved custom emoji at a size.
enum class CustomEmojiPlayer { Nothing, Animated, Video, Still };
struct CustomEmojiChoice {
    CustomEmojiPlayer player = CustomEmojiPlayer::Nothing;
    // The file the player shows, and the still image it falls back to.
    qint64 fileId = 0;
    qint64 thumbnailId = 0;
};
CustomEmojiChoice chooseCustomEmojiPlayer(const std::optional<CustomEmojiSticker> &sticker, double size);

// Custom emoji of the active account, resolved by id: requests made within 40 ms go to
// TDLib together, at most 200 ids a request, one request after the other. A reset (the
// active account changed) drops every answer of the requests already sent.
class CustomEmojiCenter : public QObject {
    Q_OBJECT
public:
    using Query = std::function<QCoro::Task<QJsonObject>(QJsonObject)>;

    static CustomEmojiCenter &shared();
    // Over the given query (default: the client given with setClient).
    explicit CustomEmojiCenter(Query query = {}, QObject *parent = nullptr);

    // Where requests go from now on (tests script it); before the client.
    void setQuery(Query query) { m_query = std::move(query); }
    // The client whose active account the requests go to (the signed-in views give it).
    void setClient(TdClient *client) { m_client = client; }

    int generation() const { return m_generation; }
    const QSet<qint64> &pendingIds() const { return m_pendingSet; }
    bool isBatchScheduled() const { return m_flushScheduled; }

    // A resolved emoji; never sends anything.
    std::optional<CustomEmojiSticker> get(qint64 customEmojiId) const;
    // Queues an id for the next batch; id 0 and known ids are ignored.
    void request(qint64 customEmojiId);
    // Forgets everything of the previous account; answers in flight are dropped.
    void reset();

signals:
    // After the emoji was stored; delivered through the event loop.
    void resolved(qint64 customEmojiId);

private:
    QCoro::Task<> flush();
    QCoro::Task<QJsonObject> send(QJsonObject request);

    Query m_query;
    QPointer<TdClient> m_client;
    int m_generation = 0;
    QHash<qint64, CustomEmojiSticker> m_resolved;
    QList<qint64> m_pending;
    QSet<qint64> m_pendingSet;
    bool m_flushScheduled = false;
};
