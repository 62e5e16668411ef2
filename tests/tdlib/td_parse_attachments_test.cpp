/*
 * Checks how TDParse turns the content of a TDLib message into picture, video, sticker, music,
 * document, voice, location, checklist and link preview data. Most tests load a named JSON
 * fixture, parse the whole message and compare file ids, because the id tells which of several
 * candidate files was chosen. Inputs with a missing or malformed key are mostly built inline and
 * handed straight to the one parse function concerned. The tests share no state and can run in any
 * order.
 */
#include "l10n/app_strings.h"
#include "l10n/telegram_text.h"
#include "td_fixtures.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Throws instead of returning null, so callers can dereference the result at once. GoogleTest
// reports the exception as a failure of the running test and goes on with the next one.
ChatMessagePtr parsed(const QString &fixture)
{
    ChatMessagePtr m = TDParse::message(messageFixture(fixture));
    if (!m)
        throw std::runtime_error("message did not parse");
    return m;
}

// Takes width and height separately so that a case can vary the area and the longer side
// independently, as 641 by 100 does below.
QJsonObject size(qint64 fileId, int w, int h)
{
    return QJsonObject{{u"@type"_s, u"photoSize"_s},
                       {u"photo"_s, QJsonObject{{u"@type"_s, u"file"_s}, {u"id"_s, fileId}}},
                       {u"width"_s, w},
                       {u"height"_s, h}};
}

// Gives -1 when there is no size at all. A size that lacks its photo or id gives 0, the default of
// toInteger, so the two situations stay distinguishable. A plain QJsonObject converts to the
// optional, so the result of bestPhotoSize can be passed too.
qint64 fileIdOf(const std::optional<QJsonObject> &size)
{
    return size ? size->value("photo"_L1).toObject().value("id"_L1).toInteger() : -1;
}

} // namespace

// The best size is the one with the largest area. The thumbnail is the largest remaining size
// whose sides are at most 640; if none fits, a larger one is still used rather than nothing.
TEST(TdParseAttachmentsTest, PhotoSizeChoice)
{
    struct Case {
        const char *name;
        QList<QJsonObject> sizes;
        qint64 best;
        // Uses -1 for "no thumbnail", matching fileIdOf.
        qint64 thumbnail;
    };
    // The limit applies to the sides, not to the area: 641 by 100 covers less than 640 by 480, yet
    // it loses to 100 by 100 when that is on offer. With equal areas, 1000 by 500 and 500 by 1000,
    // the one listed first wins. Shuffling the four sizes must not change the outcome.
    const Case cases[] = {
        {"four sizes", {size(1, 90, 90), size(2, 320, 320), size(3, 800, 800), size(4, 1280, 1280)}, 4, 2},
        {"four sizes shuffled", {size(3, 800, 800), size(4, 1280, 1280), size(1, 90, 90), size(2, 320, 320)}, 4, 2},
        {"two large sizes", {size(3, 800, 800), size(4, 1280, 1280)}, 4, 3},
        {"one size", {size(4, 1280, 1280)}, 4, -1},
        {"equal largest areas", {size(5, 1000, 500), size(6, 500, 1000), size(1, 90, 90)}, 5, 1},
        {"640 fits", {size(1, 90, 90), size(2, 640, 480), size(4, 1280, 1280)}, 4, 2},
        {"641 does not fit", {size(2, 641, 100), size(4, 1280, 1280)}, 4, 2},
        {"641 with a fitting one", {size(1, 100, 100), size(2, 641, 100), size(4, 1280, 1280)}, 4, 1},
        {"same file id as best", {size(4, 320, 320), size(4, 1280, 1280)}, 4, -1},
    };
    for (const Case &c : cases) {
        const QJsonObject best = TDParse::bestPhotoSize(c.sizes);
        EXPECT_EQ(fileIdOf(best), c.best) << c.name;
        // The chosen best size is passed in so that its file can be excluded. In the "same file id
        // as best" case the 320 size would fit, but it names file 4 again, so no thumbnail is
        // expected.
        EXPECT_EQ(fileIdOf(TDParse::photoThumbnailSize(c.sizes, best)), c.thumbnail) << c.name;
    }
}

TEST(TdParseAttachmentsTest, PhotoMessage)
{
    const ChatMessagePtr m = parsed(u"photo_caption"_s);
    // ASSERT rather than EXPECT, because the lines below dereference the pointer and would crash
    // on null.
    ASSERT_TRUE(m->image);
    EXPECT_EQ(m->image->id, 104);
    ASSERT_TRUE(m->image->thumbnail);
    EXPECT_EQ(m->image->thumbnail->id, 102);
    // FF D8 is the marker a JPEG starts with, so this proves that the mini thumb holds decoded
    // image bytes and not base64 text.
    EXPECT_TRUE(m->image->miniThumb && m->image->miniThumb->startsWith("\xff\xd8"));
    // Both refs carry the same mini thumb, so code that holds just the thumbnail still has the
    // tiny preview.
    EXPECT_EQ(m->image->thumbnail->miniThumb, m->image->miniThumb);
    EXPECT_EQ(m->imageWidth, 1280);
    EXPECT_EQ(m->imageHeight, 1280);
    EXPECT_TRUE(m->isAlbumVisualMedia());
    EXPECT_EQ(parsed(u"photo_no_caption"_s)->image->thumbnail->id, 103);
}

TEST(TdParseAttachmentsTest, MovingPictures)
{
    // For a video, image is the file of its thumbnail and video is the playable file, so the two
    // ids differ.
    const ChatMessagePtr video = parsed(u"video"_s);
    EXPECT_EQ(video->image->id, 202);
    EXPECT_TRUE(video->image->miniThumb);
    EXPECT_EQ(video->video->id, 201);
    // The mini thumb goes to the picture and not to the video ref. The animation below differs:
    // its video ref has one as well.
    EXPECT_FALSE(video->video->miniThumb);
    EXPECT_EQ(video->videoDuration, 42);
    EXPECT_EQ(video->imageWidth, 1280);
    EXPECT_EQ(video->imageHeight, 720);

    const ChatMessagePtr animation = parsed(u"animation"_s);
    EXPECT_EQ(animation->image->id, 302);
    EXPECT_EQ(animation->video->id, 301);
    EXPECT_TRUE(animation->video->miniThumb);
    // Without a thumbnail the animation file itself is the picture.
    EXPECT_EQ(parsed(u"animation_no_thumbnail"_s)->image->id, 301);

    // A video without its thumbnail has no picture.
    QJsonObject content = messageFixture(u"video"_s).value("content"_L1).toObject();
    QJsonObject inner = content.value("video"_L1).toObject();
    inner.remove("thumbnail"_L1);
    // QJsonObject is a value type and toObject returned a copy, so the edited inner object has to
    // be put back. Without this line content would still hold the thumbnail.
    content.insert("video"_L1, inner);
    EXPECT_FALSE(TDParse::mediaAttachment(content).image);
}

TEST(TdParseAttachmentsTest, Stickers)
{
    const ChatMessagePtr staticSticker = parsed(u"sticker_static"_s);
    // A static sticker is its own picture, hence the same id for image and stickerFileId. The
    // animated and video stickers below have a separate picture file next to the moving one.
    EXPECT_EQ(staticSticker->image->id, 601);
    EXPECT_FALSE(staticSticker->animatedSticker || staticSticker->videoSticker);
    EXPECT_EQ(staticSticker->stickerFileId, 601);
    // This id is above 2^53 and is not a multiple of 128, the spacing of doubles at this size.
    // Reading it through a double would change its last digits.
    EXPECT_EQ(staticSticker->stickerSetId, 773947703670341676);
    EXPECT_EQ(staticSticker->imageWidth, 512);

    const ChatMessagePtr tgs = parsed(u"sticker_tgs"_s);
    EXPECT_EQ(tgs->image->id, 612);
    EXPECT_EQ(tgs->animatedSticker->id, 611);
    const ChatMessagePtr webm = parsed(u"sticker_webm"_s);
    EXPECT_EQ(webm->image->id, 622);
    EXPECT_EQ(webm->videoSticker->id, 621);

    // An animated emoji fills the same sticker fields as a real sticker; isAnimatedEmoji is what
    // tells them apart.
    const ChatMessagePtr emoji = parsed(u"animated_emoji"_s);
    EXPECT_TRUE(emoji->isAnimatedEmoji);
    EXPECT_EQ(emoji->animatedSticker->id, 631);
    EXPECT_EQ(emoji->stickerFileId, 631);
}

TEST(TdParseAttachmentsTest, Music)
{
    const ChatMessagePtr m = parsed(u"audio"_s);
    ASSERT_TRUE(m->music);
    EXPECT_EQ(m->music->title, u"Clair de Lune"_s);
    EXPECT_EQ(m->music->performer, u"Debussy"_s);
    // The cover is a file of its own, 402, beside the audio file 401.
    EXPECT_EQ(m->music->cover->id, 402);
    EXPECT_TRUE(m->music->cover->miniThumb);
    EXPECT_EQ(m->music->file->id, 401);
    EXPECT_EQ(m->music->duration, 301);
    EXPECT_TRUE(m->isAlbumFileMedia());

    const ChatMessagePtr untitled = parsed(u"audio_untitled"_s);
    // A missing title is replaced by a localized text, while a missing performer stays unset so
    // that callers can leave it out. The expected title is looked up, which keeps the test
    // independent of the language in use.
    EXPECT_EQ(untitled->music->title, AppStrings::t(u"profileDetailMusic"_s));
    EXPECT_FALSE(untitled->music->performer);
}

TEST(TdParseAttachmentsTest, Documents)
{
    struct Case {
        const char *fixture;
        QString fileName;
        // Unset means that no picture is expected at all. An id of 0 means that there is a picture
        // ref without a file behind it, carrying just the mini thumb, as in the last case.
        std::optional<qint64> pictureId;
        bool pictureHasMiniThumb;
    };
    // The mixed-case extension of IMG_0042.JpEg is there to show that letter case does not cost a
    // document its picture. Names without a dot, and a missing name, must parse as well; the
    // latter gets a localized fallback.
    const Case cases[] = {
        {"document", u"report.pdf"_s, 502, true},
        {"document_jpeg", u"IMG_0042.JpEg"_s, 503, false},
        {"document_zip", u"backup.zip"_s, std::nullopt, false},
        {"document_no_dot", u"README"_s, std::nullopt, false},
        {"document_no_name", telegramText(u"topicPostContentFile"_s), std::nullopt, false},
        {"document_minithumb_only", u"scan.pdf"_s, 0, true},
    };
    for (const Case &c : cases) {
        const ChatMessagePtr m = parsed(QString::fromUtf8(c.fixture));
        // A failure here ends the whole test, so the fixtures after the failing one are not
        // checked.
        ASSERT_TRUE(m->document) << c.fixture;
        EXPECT_EQ(m->document->fileName, c.fileName) << c.fixture;
        EXPECT_EQ(m->document->size, 245760) << c.fixture;
        // The explicit optional type is needed because qint64 and nullopt have no common type for
        // the conditional operator. Comparing optionals also keeps a missing picture apart from
        // one with id 0.
        EXPECT_EQ(m->image ? std::optional<qint64>(m->image->id) : std::nullopt, c.pictureId) << c.fixture;
        // For rows without a picture pictureHasMiniThumb has no effect; a picture that is wrongly
        // missing has already been reported above.
        if (m->image) {
            EXPECT_EQ(bool(m->image->miniThumb), c.pictureHasMiniThumb) << c.fixture;
        }
    }
    EXPECT_TRUE(parsed(u"document"_s)->document->isDownloaded);
    EXPECT_FALSE(parsed(u"document_zip"_s)->document->isDownloaded);
    EXPECT_EQ(parsed(u"document_zip"_s)->document->file->id, 504);
    // A false result does not mean that the extension is no image: jpg gives false here.
    EXPECT_TRUE(TDParse::_documentExtHasImagePreview(u"HEIC"_s));
    EXPECT_FALSE(TDParse::_documentExtHasImagePreview(u"jpg"_s));
}

TEST(TdParseAttachmentsTest, VoiceLocationAndChecklist)
{
    // Content of another type gives null, not an empty voice note.
    EXPECT_FALSE(TDParse::voiceAttachment(messageFixture(u"audio"_s).value("content"_L1).toObject()));
    // The packed waveform arrives as base64; a broken one counts as none.
    auto voice = [](const QJsonValue &waveform) {
        // Only the waveform varies. It is a QJsonValue so that a JSON null can be passed as well
        // as a string.
        return TDParse::voiceAttachment(
            QJsonObject{{"@type", "messageVoiceNote"},
                        {"voice_note",
                         QJsonObject{{"@type", "voiceNote"},
                                     {"duration", 7},
                                     {"waveform", waveform},
                                     {"voice", QJsonObject{{"@type", "file"}, {"id", 31}}}}}});
    };
    const auto withWave = voice(u"AAAfHx8fAAA="_s);
    ASSERT_TRUE(withWave);
    EXPECT_EQ(withWave->duration, 7);
    EXPECT_EQ(withWave->file->id, 31);
    // The eight bytes are compared in their packed form; the parser does not unpack them into
    // samples.
    EXPECT_EQ(withWave->waveform, QByteArray::fromHex("00001f1f1f1f0000"));
    // A bad waveform must not cost the whole note: the attachment is still returned and just its
    // waveform is empty.
    EXPECT_TRUE(voice(u"%%%"_s)->waveform.isEmpty());
    EXPECT_TRUE(voice(QJsonValue())->waveform.isEmpty());

    const ChatMessagePtr location = parsed(u"location"_s);
    ASSERT_TRUE(location->location);
    EXPECT_DOUBLE_EQ(location->location->latitude, 52.520008);
    EXPECT_FALSE(location->location->title);
    const ChatMessagePtr venue = parsed(u"venue"_s);
    EXPECT_EQ(venue->location->title, u"Eiffel Tower"_s);
    EXPECT_EQ(venue->location->address, u"Champ de Mars, Paris"_s);
    // With one coordinate missing there is no location. Filling in 0 would point to a real but
    // wrong place.
    EXPECT_FALSE(parsed(u"venue_latitude_only"_s)->location);
    // Coordinates may be a numeric string or an integer, not just a JSON fraction.
    EXPECT_TRUE(TDParse::locationAttachment(
        tdObject(R"({"@type":"messageLocation","location":{"latitude":"1.5","longitude":2}})")));

    const ChatMessagePtr list = parsed(u"checklist"_s);
    ASSERT_TRUE(list->checklist);
    EXPECT_EQ(list->checklist->title, u"Trip prep"_s);
    ASSERT_EQ(list->checklist->tasks.size(), 3);
    EXPECT_TRUE(list->checklist->tasks[0].isCompleted);
    EXPECT_FALSE(list->checklist->tasks[1].isCompleted);
    EXPECT_EQ(list->checklist->tasks[2].id, 3);
    // A task without text is kept, so positions and counts still match the source list. QString()
    // compares equal to any empty string, so this does not tell null from empty.
    EXPECT_EQ(list->checklist->tasks[2].text, QString());
    EXPECT_TRUE(list->checklist->tasks[2].isCompleted);
    // Tasks 0 and 2 are completed and task 1 is not, which makes 2 of 3.
    EXPECT_EQ(list->checklist->completedCount(), 2);
    EXPECT_FALSE(list->checklist->canMarkTasksAsDone);
    // A missing permission key counts as allowed, and an empty list object is still a checklist.
    // Without the list key, as in the next check, there is none.
    EXPECT_TRUE(
        TDParse::checklistAttachment(tdObject(R"({"@type":"messageChecklist","list":{}})"))->canMarkTasksAsDone);
    EXPECT_FALSE(TDParse::checklistAttachment(tdObject(R"({"@type":"messageChecklist"})")));
}

TEST(TdParseAttachmentsTest, FileRefsAndMiniThumbs)
{
    EXPECT_FALSE(TDParse::fileRef(std::nullopt));
    EXPECT_FALSE(TDParse::fileRef(tdObject(R"({"@type":"file"})")));
    // A thumbnail with the id of the file itself, here 9, is dropped because it would add nothing.
    // Id 8 below is another file and is kept.
    const auto ref = TDParse::fileRef(tdObject(R"({"@type":"file","id":9})"), std::nullopt, TdFileRef{9});
    ASSERT_TRUE(ref);
    EXPECT_FALSE(ref->thumbnail);
    EXPECT_EQ(TDParse::fileRef(tdObject(R"({"id":9})"), std::nullopt, TdFileRef{8})->thumbnail->id, 8);

    // The length 3 is needed: the data begins with a zero byte, and a constructor that looks for
    // the terminator would give an empty array.
    EXPECT_EQ(TDParse::decodeMiniThumb(tdObject(R"({"data":"AAEC"})")), QByteArray("\x00\x01\x02", 3));
    // QByteArray::fromBase64 by default skips characters it does not know and returns whatever is
    // left, so the decoder has to detect errors itself to reject this input.
    EXPECT_FALSE(TDParse::decodeMiniThumb(tdObject(R"({"data":"***not base64***"})")));
    EXPECT_FALSE(TDParse::decodeMiniThumb(tdObject(R"({"width":1})")));
    EXPECT_FALSE(TDParse::decodeMiniThumb(std::nullopt));
}

TEST(TdParseAttachmentsTest, LinkPreviews)
{
    const ChatMessagePtr m = parsed(u"text_link_preview"_s);
    ASSERT_TRUE(m->linkPreview);
    EXPECT_EQ(m->linkPreview->siteName, u"Example"_s);
    EXPECT_EQ(m->linkPreview->description, u"Short summary"_s);
    EXPECT_EQ(m->linkPreview->descriptionEntities.size(), 1);
    EXPECT_EQ(m->linkPreview->image->id, 104);
    EXPECT_EQ(m->linkPreview->type, u"linkPreviewTypeArticle"_s);
    EXPECT_TRUE(m->linkPreview->showLargeMedia);
    EXPECT_FALSE(m->linkPreview->showAboveText);

    // A display address alone is enough for a preview, whereas the plain url alone is not.
    EXPECT_TRUE(TDParse::linkPreview(tdObject(R"({"@type":"linkPreview","display_url":"example.org"})")));
    EXPECT_FALSE(TDParse::linkPreview(tdObject(R"({"@type":"linkPreview","url":"https://example.org"})")));
    EXPECT_FALSE(TDParse::linkPreview(std::nullopt));
}

TEST(TdParseAttachmentsTest, LinkPreviewMedia)
{
    // An unset field means that linkPreviewMedia must leave that value unset, which differs from
    // an id or width of 0.
    struct Case {
        const char *json;
        std::optional<qint64> image;
        std::optional<qint64> video;
        std::optional<qint64> width;
    };
    // A document prefers its thumbnail, 41, to its file, 42. An animation without a thumbnail
    // serves as its own picture, so 31 appears twice. The background sky.png has no thumbnail and
    // falls back to file 63, with no width known. The theme skips its first document, which has no
    // thumbnail, and takes 72 from the second. The embedded player reads its width next to the
    // video object, the album from inside it.
    const Case cases[] = {
        {R"({"@type":"linkPreviewTypeAlbum","media":[
            {"@type":"linkPreviewAlbumMediaVideo","video":{"video":{"id":11},"width":640}},
            {"@type":"linkPreviewAlbumMediaPhoto","photo":{"sizes":[{"photo":{"id":12},"width":1,"height":1}]}}]})",
         std::nullopt, 11, 640},
        {R"({"@type":"linkPreviewTypeAlbum","media":[{"@type":"linkPreviewAlbumMediaOther"}]})", std::nullopt,
         std::nullopt, std::nullopt},
        {R"({"@type":"linkPreviewTypeExternalVideo","url":"https://v.example","width":1920,"height":1080,"duration":9})",
         std::nullopt, std::nullopt, 1920},
        {R"({"@type":"linkPreviewTypeEmbeddedVideoPlayer","video":{"video":{"id":21}},"width":800,"duration":5})",
         std::nullopt, 21, 800},
        {R"({"@type":"linkPreviewTypeAnimation","animation":{"animation":{"id":31},"width":200}})", 31, 31, 200},
        {R"({"@type":"linkPreviewTypeDocument","document":{"thumbnail":{"file":{"id":41}},"document":{"id":42}}})", 41,
         std::nullopt, std::nullopt},
        {R"({"@type":"linkPreviewTypeAudio","audio":{"album_cover_thumbnail":{"file":{"id":51}}}})", 51, std::nullopt,
         std::nullopt},
        {R"({"@type":"linkPreviewTypeUser","photo":{"sizes":[]}})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"@type":"linkPreviewTypeBackground","document":{"file_name":"","mime_type":"image/jpeg",
            "thumbnail":{"file":{"id":61},"width":320,"height":240},"document":{"id":62}},
            "background_type":{"@type":"backgroundTypeWallpaper"}})",
         61, std::nullopt, 320},
        {R"({"@type":"linkPreviewTypeBackground","document":{"file_name":"sky.png","document":{"id":63}}})", 63,
         std::nullopt, std::nullopt},
        {R"({"@type":"linkPreviewTypeBackground","background_type":{"@type":"backgroundTypeFill"}})", std::nullopt,
         std::nullopt, std::nullopt},
        {R"({"@type":"linkPreviewTypeTheme","documents":[{"file_name":"night.theme","document":{"id":71}},
            {"file_name":"night.theme","thumbnail":{"file":{"id":72},"width":90,"height":160},"document":{"id":73}}]})",
         72, std::nullopt, 90},
        {R"({"@type":"linkPreviewTypeTheme","documents":[]})", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        // The result is a value, not a pointer, so content without usable media shows up as unset
        // members.
        const MediaAttachment a = TDParse::linkPreviewMedia(tdObject(c.json));
        EXPECT_EQ(a.image ? std::optional<qint64>(a.image->id) : std::nullopt, c.image) << c.json;
        EXPECT_EQ(a.video ? std::optional<qint64>(a.video->id) : std::nullopt, c.video) << c.json;
        EXPECT_EQ(a.imageWidth, c.width) << c.json;
    }
    // The duration must survive even when the preview has neither a file nor dimensions.
    EXPECT_EQ(
        TDParse::linkPreviewMedia(tdObject(R"({"@type":"linkPreviewTypeExternalVideo","duration":9})")).videoDuration,
        9);
}
