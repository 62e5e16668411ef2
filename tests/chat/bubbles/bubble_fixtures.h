#pragma once

#include "chat/bubbles/bubble_list_model.h"
#include "components/image_file_source.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QTimer>

// Local files by TDLib file id, answered on the next turn of the event loop.
class FixtureFiles : public ImageFileSource {
public:
    QHash<qint64, QString> paths;
    int activeSlot() const override { return 0; }
    QCoro::Task<std::optional<QString>> path(qint64 fileId) override;
    std::unique_ptr<ImageProgressSubscription> subscribeProgress(qint64, ProgressHandler) override
    {
        return std::make_unique<ImageProgressSubscription>(nullptr);
    }
};

// Messages of every kind a bubble draws, parsed from TDLib objects as the bridge parses them.
namespace BubbleFixtures {

inline constexpr qint64 kPhotoFile = 501;
inline constexpr qint64 kStickerFile = 502;
inline constexpr qint64 kTgsFile = 503;
inline constexpr qint64 kWebmFile = 504;
inline constexpr qint64 kVideoThumbFile = 505;
inline constexpr qint64 kCustomEmojiId = 9001;
inline constexpr qint64 kCustomEmojiFile = 506;

// The files the fixtures use, registered with the source (ffmpeg makes the video sticker).
void registerFiles(FixtureFiles &files);
// A TDLib "getCustomEmojiStickers" answer for the fixtures' custom emoji.
QJsonObject customEmojiAnswer();

ChatMessagePtr parse(const QJsonObject &message);
QJsonObject message(qint64 id, bool outgoing, const QJsonObject &content, int date = 1700000000);

// One entry of the gallery: a message (or an album) and its context.
struct Entry {
    QString name;
    QList<ChatMessagePtr> messages;
    BubbleContext context;
};
QList<Entry> gallery();
// Reply quotes, forward lines, link previews, tables and formulas, inline keyboards, and the
// file, checklist, location and call cards.
QList<Entry> blocksAndCards();
// Documents, voice notes and music, on both sides.
QList<Entry> filesAndPlayers();
// Albums of each layout case.
QList<Entry> albums();
// Albums as the conversation shows them: a group's twelve photos and a video with a reply,
// a caption on the second and "+2" on the tenth; a file group of a document and a song; an
// own pair of photos.
QList<Entry> albumForms();
// A mixed transcript of n bubbles for the benchmark.
QList<Entry> mixed(int n);

void fill(BubbleListModel &model, const QList<Entry> &entries);

} // namespace BubbleFixtures
