#include "chat/media/playback_card_state.h"

#include "fake_media_engine.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

namespace {

// Packs 5-bit values from the lowest bit up, as TDLib sends them.
QByteArray pack(const QList<int> &values)
{
    QByteArray out((values.size() * 5 + 7) / 8, '\0');
    for (qsizetype i = 0; i < values.size(); ++i) {
        for (int bit = 0; bit < 5; ++bit) {
            if (values[i] & (1 << bit)) {
                const qsizetype at = i * 5 + bit;
                out[at / 8] = char(quint8(out[at / 8]) | (1 << (at % 8)));
            }
        }
    }
    return out;
}

class PlaybackCardTest : public testing::Test {
protected:
    void SetUp() override
    {
        player = std::make_unique<VoicePlayer>(
            [](qint64 id) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("/f%1").arg(id); }, engine);
    }
    std::unique_ptr<PlaybackCardState> card(qint64 fileId, qint64 seconds)
    {
        auto c = std::make_unique<PlaybackCardState>();
        c->setPlayer(player.get());
        c->setFileId(fileId);
        c->setLengthSeconds(seconds);
        return c;
    }
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::unique_ptr<VoicePlayer> player;
};

} // namespace

TEST(PlaybackCardTexts, DurationStrings)
{
    const std::pair<qint64, const char *> cases[]
        = {{0, "0:00"}, {7, "0:07"}, {59, "0:59"}, {60, "1:00"}, {4500, "75:00"}, {36061, "601:01"}, {-3, "0:00"}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(PlaybackCardState::durationString(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(PlaybackCardWaveform, DecodesTdlibsFiveBitPacking)
{
    const QList<int> values{0, 31, 1, 16, 5, 30, 2, 17, 31, 0, 9};
    EXPECT_EQ(PlaybackCardState::decodeWaveform(pack(values)), values);
    // The world's fixture: 3 zero bytes, then 0x1f bytes, then zeros.
    const QByteArray fixture = QByteArray::fromBase64("AAAfHx8fAAA=");
    const QList<int> decoded = PlaybackCardState::decodeWaveform(fixture);
    EXPECT_EQ(decoded.size(), 12); // 8 bytes = 64 bits; the last 4 bits make no value
    // Value 3 takes the top bit of byte 1 and four bits of byte 2; value 4 the rest of byte 2 and a bit of byte 3.
    EXPECT_EQ(decoded.mid(0, 5), (QList<int>{0, 0, 0, 30, 17}));
    EXPECT_TRUE(PlaybackCardState::decodeWaveform({}).isEmpty());
    EXPECT_EQ(PlaybackCardState::decodeWaveform(QByteArray(1, '\xff')), QList<int>{31});

    // Resampling keeps each share's peak, and stretches a short waveform.
    EXPECT_EQ(PlaybackCardState::resample({1, 9, 2, 3, 8, 0}, 3), (QList<int>{9, 3, 8}));
    EXPECT_EQ(PlaybackCardState::resample({4, 20}, 4), (QList<int>{4, 4, 20, 20}));
    EXPECT_TRUE(PlaybackCardState::resample({}, 4).isEmpty());

    PlaybackCardState state;
    state.setBarCount(3);
    state.setWaveform(pack({1, 9, 2, 3, 8, 0}));
    EXPECT_EQ(state.bars(), (QList<int>{9, 3, 8}));
}

TEST_F(PlaybackCardTest, VoiceTimeFollowsThePlayerOfItsOwnFile)
{
    auto voice = card(1, 7);
    auto other = card(2, 42);
    EXPECT_EQ(voice->voiceTimeText(), "0:07");
    EXPECT_EQ(voice->fraction(), 0);
    EXPECT_FALSE(voice->isCurrent());

    awaitTask(player->toggleVoice(1));
    EXPECT_TRUE(voice->isPlaying());
    EXPECT_EQ(voice->voiceTimeText(), "0:00");
    engine->durations["/f1"] = 7000;
    engine->last->duration = 7000;
    engine->last->move(3500, true);
    EXPECT_EQ(voice->voiceTimeText(), "0:03");
    EXPECT_DOUBLE_EQ(voice->fraction(), 0.5);
    // A card of another file shows its own length and a play icon.
    EXPECT_FALSE(other->isPlaying());
    EXPECT_EQ(other->voiceTimeText(), "0:42");
    EXPECT_EQ(other->fraction(), 0);

    // Dragging past either end seeks to the ends.
    voice->seek(1.4);
    EXPECT_EQ(player->positionMs(), 7000);
    voice->seek(-1);
    EXPECT_EQ(player->positionMs(), 0);
}

TEST_F(PlaybackCardTest, MusicTimeAndCurrentCard)
{
    auto music = card(5, 80);
    EXPECT_FALSE(music->isCurrent()); // the provider bar shows
    engine->durations["/f5"] = 0; // the engine has not reported a length yet
    awaitTask(player->toggleAudio(5));
    ASSERT_TRUE(music->isCurrent());
    engine->last->move(5000, true);
    EXPECT_EQ(music->musicTimeText(), "0:05/1:20");

    auto shortOne = card(6, 0);
    engine->durations["/f6"] = 900;
    awaitTask(player->toggleAudio(6));
    engine->last->move(200, true);
    EXPECT_EQ(shortOne->musicTimeText(), "0:00/--:--");
    EXPECT_FALSE(music->isCurrent());

    // No audio file: no current card, and toggling does nothing.
    auto noAudio = card(0, 80);
    noAudio->toggle();
    EXPECT_EQ(player->currentFileIdOrZero(), 6);
    EXPECT_FALSE(noAudio->isCurrent());
    EXPECT_EQ(PlaybackCardState::trimmedText(QStringLiteral("   ")), QString());
}
