/*
 * Reads the media parts of TDLib message contents and link previews into attachment records.
 * mediaAttachment and linkPreviewMedia choose by "@type" and hand the inner object to a reader for
 * photos, stickers, moving media, music or documents. File objects become references through
 * fileRef, which gives nothing without an id, so a missing file shows up as an empty field and the
 * readers can try their next source. Voice notes, locations and checklists have separate entry
 * points that check the type themselves. Nothing is downloaded or stored here; each result depends
 * only on its arguments and the app's texts.
 */
#include "json_helpers.h"
#include "l10n/app_strings.h"
#include "l10n/telegram_text.h"
#include "td_json_safe.h"
#include "td_parse.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// One step of a nested lookup that passes absence on, so that a chain such as thumbnail, then
// file, needs no check in between.
std::optional<QJsonObject> innerObject(const std::optional<QJsonObject> &object, QLatin1StringView key)
{
    return object ? TdJson::obj(*object, key) : std::nullopt;
}

// The measure by which photo sizes are ranked. A size lacking either side counts as 0 and so loses
// to one with real dimensions, such as 90 x 60 with 5400.
qint64 area(const QJsonObject &size)
{
    const auto w = TdJson::integer(size, "width"_L1);
    const auto h = TdJson::integer(size, "height"_L1);
    if (!w || !h)
        return 0;
    // On overflow the signs of the factors pick the limit: unlike signs give the minimum, like
    // signs the maximum, so the ranking keeps its direction.
    qint64 a = 0;
    // Saturating, so that odd values cannot overflow.
    if (__builtin_mul_overflow(*w, *h, &a))
        return ((*w < 0) != (*h < 0)) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return a;
}

// The id of the file behind a size. photoThumbnailSize compares these ids, not the dimensions, to
// tell whether two sizes are the same file.
std::optional<qint64> photoFileId(const QJsonObject &size)
{
    const auto photo = TdJson::obj(size, "photo"_L1);
    return photo ? TdJson::integer(*photo, "id"_L1) : std::nullopt;
}

// The file object of a thumbnail object.
std::optional<QJsonObject> thumbnailFile(const QJsonObject &owner, QLatin1StringView key)
{
    return innerObject(TdJson::obj(owner, key), "file"_L1);
}

// The animation and video rows, with size and duration falling back to the enclosing object.
MediaAttachment movingMedia(const QJsonObject &media, QLatin1StringView fileKey, bool imageFallsBackToFile,
                            bool videoTakesMiniThumb, const QJsonObject *enclosing)
{
    MediaAttachment a;
    const auto miniThumb = TDParse::decodeMiniThumb(TdJson::obj(media, "minithumbnail"_L1));
    const auto file = TdJson::obj(media, fileKey);
    // The thumbnail is the preferred picture. Without one, an animation serves as its own picture,
    // while a video, for which the callers pass false, leaves the image empty.
    a.image = TDParse::fileRef(thumbnailFile(media, "thumbnail"_L1), miniThumb);
    if (!a.image && imageFallsBackToFile)
        a.image = TDParse::fileRef(file, miniThumb);
    a.video = TDParse::fileRef(file, videoTakesMiniThumb ? miniThumb : std::nullopt);
    // The fallback works field by field: media with width 640 but no height keeps its 640 and
    // takes only the height from the enclosing object. A null enclosing means no fallback.
    const auto value = [&](QLatin1StringView key) {
        auto v = TdJson::integer(media, key);
        if (!v && enclosing)
            v = TdJson::integer(*enclosing, key);
        return v;
    };
    a.videoDuration = value("duration"_L1);
    a.imageWidth = value("width"_L1);
    a.imageHeight = value("height"_L1);
    return a;
}

// Keeps the dimensions and duration of a preview whose media object is missing. Image and video
// stay empty, so callers must test those fields, not the size, to know whether there is media.
MediaAttachment enclosingOnly(const QJsonObject &enclosing)
{
    MediaAttachment a;
    a.imageWidth = TdJson::integer(enclosing, "width"_L1);
    a.imageHeight = TdJson::integer(enclosing, "height"_L1);
    a.videoDuration = TdJson::integer(enclosing, "duration"_L1);
    return a;
}

MediaAttachment stickerAttachment(const QJsonObject &sticker)
{
    MediaAttachment a;
    const auto thumb = TDParse::fileRef(thumbnailFile(sticker, "thumbnail"_L1));
    const auto stickerFile = TDParse::fileRef(TdJson::obj(sticker, "sticker"_L1));
    // The thumbnail is set first and the format then decides where the sticker file goes. Tgs and
    // Webm files get a field of their own and leave the thumbnail as the picture; for other
    // formats the file itself replaces the thumbnail, but only if there is one.
    a.image = thumb;
    const QString format = TdJson::typeOf(sticker, "format"_L1);
    if (format == u"stickerFormatTgs")
        a.animatedSticker = stickerFile;
    else if (format == u"stickerFormatWebm")
        a.videoSticker = stickerFile;
    else if (stickerFile)
        a.image = stickerFile;
    a.imageWidth = TdJson::integer(sticker, "width"_L1);
    a.imageHeight = TdJson::integer(sticker, "height"_L1);
    if (stickerFile)
        a.stickerFileId = stickerFile->id;
    a.stickerSetId = TdJson::integer(sticker, "set_id"_L1);
    return a;
}

MessageMusic musicAttachment(const QJsonObject &audio)
{
    MessageMusic m;
    const auto miniThumb = TDParse::decodeMiniThumb(TdJson::obj(audio, "album_cover_minithumbnail"_L1));
    // The title falls back from the tag to the file name and then to a localized label, so it is
    // filled even for an untagged file. TdText::name removes direction controls from each of the
    // outside texts.
    auto title = TDParse::_cleanString(TdText::name(audio, "title"_L1));
    if (!title)
        title = TDParse::_cleanString(TdText::name(audio, "file_name"_L1));
    m.title = title.value_or(AppStrings::t(u"profileDetailMusic"_s));
    m.performer = TDParse::_cleanString(TdText::name(audio, "performer"_L1));
    // The mini thumbnail travels with the cover file only: fileRef gives nothing without a file,
    // and the bytes go with it.
    m.cover = TDParse::fileRef(thumbnailFile(audio, "album_cover_thumbnail"_L1), miniThumb);
    m.file = TDParse::fileRef(TdJson::obj(audio, "audio"_L1));
    m.duration = TdJson::integer(audio, "duration"_L1).value_or(0);
    return m;
}

MediaAttachment documentAttachment(const QJsonObject &document)
{
    MediaAttachment a;
    QString fileName = TdText::nameOr(document, "file_name"_L1);
    if (fileName.isEmpty())
        fileName = telegramText(u"topicPostContentFile"_s);
    // Only the part after the last dot counts: "photo.tar.png" gives "PNG", and a name without a
    // dot gives the empty text. The upper case is what _documentExtHasImagePreview compares with.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toUpper();
    const auto miniThumb = TDParse::decodeMiniThumb(TdJson::obj(document, "minithumbnail"_L1));
    const auto file = TdJson::obj(document, "document"_L1);
    // Sources for the picture in order of preference: the thumbnail file, then the bare mini
    // thumbnail, then the document itself if its extension is an image kind. Each step runs only
    // if the ones before gave nothing.
    std::optional<TdFileRef> picture = TDParse::fileRef(thumbnailFile(document, "thumbnail"_L1), miniThumb);
    if (!picture && miniThumb)
        picture = TdFileRef{0, miniThumb, nullptr};
    if (!picture && TDParse::_documentExtHasImagePreview(extension))
        picture = TDParse::fileRef(file);

    MessageDocument doc;
    doc.fileName = fileName;
    if (file) {
        doc.size = TdJson::integer(*file, "size"_L1).value_or(0);
        const auto local = TdJson::obj(*file, "local"_L1);
        // Without a "local" object this is an undefined value, which is not a bool, so the
        // document counts as not downloaded.
        const QJsonValue completed = local ? local->value("is_downloading_completed"_L1) : QJsonValue();
        doc.isDownloaded = completed.isBool() && completed.toBool();
    }
    doc.file = TDParse::fileRef(file);
    a.document = std::move(doc);
    a.image = std::move(picture);
    return a;
}

// A document's picture alone, as a preview shows it.
MediaAttachment documentPicture(const QJsonObject &document)
{
    MediaAttachment a;
    // Runs the full document reading and keeps only its picture, so that previews and messages
    // choose the picture in the same order.
    a.image = documentAttachment(document).image;
    // The size describes the thumbnail. Without a thumbnail object width and height stay empty,
    // even if a picture came from another source.
    if (const auto thumbnail = TdJson::obj(document, "thumbnail"_L1)) {
        a.imageWidth = TdJson::integer(*thumbnail, "width"_L1);
        a.imageHeight = TdJson::integer(*thumbnail, "height"_L1);
    }
    return a;
}

} // namespace

// Both the file object and its id are required. If either is missing, the mini thumbnail and
// thumbnail passed in are dropped too, so a caller that wants to keep them must build the
// reference itself, as documentAttachment does with id 0.
std::optional<TdFileRef> TDParse::fileRef(const std::optional<QJsonObject> &file, std::optional<QByteArray> miniThumb,
                                          std::optional<TdFileRef> thumbnail)
{
    if (!file)
        return std::nullopt;
    const auto id = TdJson::integer(*file, "id"_L1);
    if (!id)
        return std::nullopt;
    TdFileRef ref;
    ref.id = *id;
    ref.miniThumb = std::move(miniThumb);
    // A thumbnail with the same id is the same file and would add nothing, so it is left out. The
    // shared pointer lets a reference hold another of its own type, and copies share the one
    // thumbnail.
    if (thumbnail && thumbnail->id != *id)
        ref.thumbnail = std::make_shared<const TdFileRef>(std::move(*thumbnail));
    return ref;
}

std::optional<QByteArray> TDParse::decodeMiniThumb(const std::optional<QJsonObject> &minithumbnail)
{
    if (!minithumbnail)
        return std::nullopt;
    const auto data = TdText::str(*minithumbnail, "data"_L1);
    if (!data)
        return std::nullopt;
    // The aborting mode matters: Qt's default skips invalid characters and would return damaged
    // bytes as if they were a picture.
    const auto decoded = QByteArray::fromBase64Encoding(data->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// Starts from the first size, or from an empty object for an empty list. The strict comparison
// keeps the earlier of two equal areas. With 320 x 240 (76800) and 1280 x 960 (1228800) the second
// wins.
QJsonObject TDParse::bestPhotoSize(const QList<QJsonObject> &sizes)
{
    QJsonObject best = sizes.value(0);
    qint64 bestArea = area(best);
    for (qsizetype i = 1; i < sizes.size(); ++i) {
        const qint64 a = area(sizes[i]);
        if (a > bestArea) {
            best = sizes[i];
            bestArea = a;
        }
    }
    return best;
}

// Picks the largest other size whose longer side is at most 640, or else the smallest one there
// is. With a best of 1280 and others of 90, 320 and 800 on the longer side, 320 is chosen; with
// only 800 left, 800 is.
std::optional<QJsonObject> TDParse::photoThumbnailSize(const QList<QJsonObject> &sizes, const QJsonObject &best)
{
    // If best has no file id, this is empty and differs from every real id, so each size with an
    // id stays a candidate.
    const auto bestId = photoFileId(best);
    QList<QJsonObject> candidates;
    for (const QJsonObject &size : sizes) {
        const auto id = photoFileId(size);
        if (id && id != bestId)
            candidates.append(size);
    }
    if (candidates.isEmpty())
        return std::nullopt;
    // The loop below relies on this ascending order: its last match is the largest that fits, and
    // the first candidate is the smallest. Stable sorting keeps TDLib's order among equal areas.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const QJsonObject &a, const QJsonObject &b) { return area(a) < area(b); });
    std::optional<QJsonObject> choice;
    for (const QJsonObject &c : candidates) {
        // A missing side counts as 0, so a size without dimensions passes the limit but, sorted by
        // area, gives way to larger ones that fit.
        const qint64 longer
            = std::max(TdJson::integer(c, "width"_L1).value_or(0), TdJson::integer(c, "height"_L1).value_or(0));
        if (longer <= 640)
            choice = c;
    }
    return choice ? choice : candidates.first();
}

MediaAttachment TDParse::photoAttachment(const std::optional<QJsonObject> &photo)
{
    MediaAttachment a;
    if (!photo)
        return a;
    const auto sizes = TdJson::objects(*photo, "sizes"_L1);
    if (!sizes || sizes->isEmpty())
        return a;
    const auto miniThumb = decodeMiniThumb(TdJson::obj(*photo, "minithumbnail"_L1));
    const QJsonObject best = bestPhotoSize(*sizes);
    const auto preview = photoThumbnailSize(*sizes, best);
    // The full picture and its smaller preview carry the same mini thumbnail. The width and height
    // below are those of the full picture.
    a.image = fileRef(TdJson::obj(best, "photo"_L1), miniThumb,
                      preview ? fileRef(TdJson::obj(*preview, "photo"_L1), miniThumb) : std::nullopt);
    a.imageWidth = TdJson::integer(best, "width"_L1);
    a.imageHeight = TdJson::integer(best, "height"_L1);
    return a;
}

MediaAttachment TDParse::videoAttachment(const std::optional<QJsonObject> &video, const QJsonObject &enclosing)
{
    if (!video)
        return enclosingOnly(enclosing);
    return movingMedia(*video, "video"_L1, false, false, &enclosing);
}

// Unlike a video, an animation may stand in as its own picture, and its playable file carries the
// mini thumbnail too.
MediaAttachment TDParse::animationAttachment(const std::optional<QJsonObject> &animation, const QJsonObject &enclosing)
{
    if (!animation)
        return enclosingOnly(enclosing);
    return movingMedia(*animation, "animation"_L1, true, true, &enclosing);
}

// Chooses the reader by "@type". An unknown type, or a known one whose inner object is missing,
// gives an empty record, so callers look at the fields to see what was found.
MediaAttachment TDParse::mediaAttachment(const std::optional<QJsonObject> &content)
{
    if (!content)
        return {};
    const QString type = TdText::type(*content);
    if (type == u"messagePhoto")
        return photoAttachment(TdJson::obj(*content, "photo"_L1));
    if (type == u"messageSticker") {
        const auto sticker = TdJson::obj(*content, "sticker"_L1);
        return sticker ? stickerAttachment(*sticker) : MediaAttachment();
    }
    if (type == u"messageAnimatedEmoji") {
        // The sticker sits one level deeper than in messageSticker. It is read the same way, and
        // only the flag tells the two apart.
        const auto sticker = innerObject(TdJson::obj(*content, "animated_emoji"_L1), "sticker"_L1);
        if (!sticker)
            return {};
        MediaAttachment a = stickerAttachment(*sticker);
        a.isAnimatedEmoji = true;
        return a;
    }
    if (type == u"messageAnimation") {
        const auto animation = TdJson::obj(*content, "animation"_L1);
        return animation ? movingMedia(*animation, "animation"_L1, true, true, nullptr) : MediaAttachment();
    }
    if (type == u"messageVideo") {
        const auto video = TdJson::obj(*content, "video"_L1);
        return video ? movingMedia(*video, "video"_L1, false, false, nullptr) : MediaAttachment();
    }
    if (type == u"messageAudio") {
        const auto audio = TdJson::obj(*content, "audio"_L1);
        MediaAttachment a;
        if (audio)
            a.music = musicAttachment(*audio);
        return a;
    }
    if (type == u"messageDocument") {
        const auto document = TdJson::obj(*content, "document"_L1);
        return document ? documentAttachment(*document) : MediaAttachment();
    }
    return {};
}

bool TDParse::_documentExtHasImagePreview(const QString &extension)
{
    static const QStringView kinds[] = {u"PNG", u"JPG", u"JPEG", u"WEBP", u"GIF", u"HEIC", u"HEIF", u"BMP"};
    return std::any_of(std::begin(kinds), std::end(kinds), [&](QStringView k) { return extension == k; });
}

// The voice note object is required, but its parts are not: a missing duration becomes 0, and a
// missing or broken waveform becomes empty bytes, so the note itself is not lost.
std::optional<MessageVoice> TDParse::voiceAttachment(const std::optional<QJsonObject> &content)
{
    if (!content || TdText::type(*content) != u"messageVoiceNote")
        return std::nullopt;
    const auto note = TdJson::obj(*content, "voice_note"_L1);
    if (!note)
        return std::nullopt;
    const QString waveform = note->value("waveform"_L1).toString();
    auto packed = QByteArray::fromBase64Encoding(waveform.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return MessageVoice{fileRef(TdJson::obj(*note, "voice"_L1)), TdJson::integer(*note, "duration"_L1).value_or(0),
                        packed ? *packed : QByteArray()};
}

std::optional<MessageLocation> TDParse::locationAttachment(const std::optional<QJsonObject> &content)
{
    if (!content)
        return std::nullopt;
    const QString type = TdText::type(*content);
    std::optional<QJsonObject> venue;
    std::optional<QJsonObject> location;
    if (type == u"messageLocation") {
        location = TdJson::obj(*content, "location"_L1);
    } else if (type == u"messageVenue") {
        // A venue wraps its location, so the coordinates come from inside it. The venue object is
        // kept because the title and address are read from it later.
        venue = TdJson::obj(*content, "venue"_L1);
        location = innerObject(venue, "location"_L1);
    } else {
        return std::nullopt;
    }
    if (!location)
        return std::nullopt;
    const auto latitude = TdJson::dbl(*location, "latitude"_L1);
    const auto longitude = TdJson::dbl(*location, "longitude"_L1);
    // Both coordinates must be present; half a position gives nothing rather than a point with a
    // made-up 0.
    if (!latitude || !longitude)
        return std::nullopt;
    MessageLocation result{*latitude, *longitude, std::nullopt, std::nullopt};
    if (venue) {
        result.title = TdText::str(*venue, "title"_L1);
        result.address = TdText::str(*venue, "address"_L1);
    }
    return result;
}

// Needs only the right type and a "list" object. A missing title or task list leaves that part
// empty, and the right to mark tasks counts as given when neither the content nor the list states
// it.
std::optional<MessageChecklist> TDParse::checklistAttachment(const std::optional<QJsonObject> &content)
{
    if (!content || TdText::type(*content) != u"messageChecklist")
        return std::nullopt;
    const auto list = TdJson::obj(*content, "list"_L1);
    if (!list)
        return std::nullopt;
    MessageChecklist checklist;
    if (const auto title = TdJson::obj(*list, "title"_L1))
        checklist.title = TdText::strOr(*title, "text"_L1);
    for (const QJsonObject &task : TdJson::objects(*list, "tasks"_L1).value_or(QList<QJsonObject>())) {
        const auto id = TdJson::integer(task, "id"_L1);
        // A task without an id is skipped, and the others are still read.
        if (!id)
            continue;
        MessageChecklistTask t;
        t.id = *id;
        if (const auto text = TdJson::obj(task, "text"_L1))
            t.text = TdText::strOr(*text, "text"_L1);
        // The flag is read as a bool or as a number, where 1 means done and 0 not done. Only when
        // it is neither does the completion date decide, so an explicit false wins over a date.
        const QJsonValue completed = task.value("is_completed"_L1);
        if (completed.isBool())
            t.isCompleted = completed.toBool();
        else if (completed.isDouble())
            t.isCompleted = completed.toDouble() != 0;
        else
            // TDLib marks a completed task by its completion date.
            t.isCompleted = TdJson::integer(task, "completion_date"_L1).value_or(0) > 0;
        checklist.tasks.append(std::move(t));
    }
    // TDLib keeps the right on the checklist itself.
    checklist.canMarkTasksAsDone = TdJson::boolean(*content, "can_mark_tasks_as_done"_L1)
                                       .value_or(TdJson::boolean(*list, "can_mark_tasks_as_done"_L1).value_or(true));
    return checklist;
}

MediaAttachment TDParse::linkPreviewMedia(const std::optional<QJsonObject> &type)
{
    if (!type)
        return {};
    const QString kind = TdText::type(*type);
    const auto is = [&](std::initializer_list<QStringView> names) {
        return std::any_of(names.begin(), names.end(), [&](QStringView n) { return kind == n; });
    };
    if (is({u"linkPreviewTypeArticle", u"linkPreviewTypePhoto"}))
        return photoAttachment(TdJson::obj(*type, "photo"_L1));
    // Backgrounds and themes come as documents: the picture of the document (or of the first
    // theme file that has one), sized by its thumbnail.
    if (kind == u"linkPreviewTypeBackground") {
        const auto document = TdJson::obj(*type, "document"_L1);
        return document ? documentPicture(*document) : MediaAttachment();
    }
    if (kind == u"linkPreviewTypeTheme") {
        // Documents without a picture are passed over; if none has one, the result is empty.
        for (const QJsonObject &document : TdJson::objects(*type, "documents"_L1).value_or(QList<QJsonObject>())) {
            MediaAttachment a = documentPicture(document);
            if (a.image)
                return a;
        }
        return {};
    }
    // The type object itself goes along as the enclosing object, so dimensions and duration given
    // there are used when the video lacks them or is missing.
    if (is({u"linkPreviewTypeVideo", u"linkPreviewTypeEmbeddedVideoPlayer", u"linkPreviewTypeExternalVideo"}))
        return videoAttachment(TdJson::obj(*type, "video"_L1), *type);
    if (is({u"linkPreviewTypeAnimation", u"linkPreviewTypeEmbeddedAnimationPlayer"}))
        return animationAttachment(TdJson::obj(*type, "animation"_L1), *type);
    if (kind == u"linkPreviewTypeAlbum") {
        // An album is represented by its first usable item. The test on image and video is needed
        // because videoAttachment returns dimensions even without a video; such an item must not
        // end the search. Here the item, not the type, is the enclosing object.
        for (const QJsonObject &media : TdJson::objects(*type, "media"_L1).value_or(QList<QJsonObject>())) {
            const QString mediaType = TdText::type(media);
            MediaAttachment a;
            if (mediaType == u"linkPreviewAlbumMediaPhoto")
                a = photoAttachment(TdJson::obj(media, "photo"_L1));
            else if (mediaType == u"linkPreviewAlbumMediaVideo")
                a = videoAttachment(TdJson::obj(media, "video"_L1), media);
            if (a.image || a.video)
                return a;
        }
        return {};
    }
    MediaAttachment a;
    // These kinds contribute only a thumbnail or cover, without dimensions. The empty object in
    // place of a missing one lets thumbnailFile give nothing without a separate check.
    if (kind == u"linkPreviewTypeDocument")
        a.image = fileRef(thumbnailFile(TdJson::obj(*type, "document"_L1).value_or(QJsonObject()), "thumbnail"_L1));
    else if (is({u"linkPreviewTypeAudio", u"linkPreviewTypeEmbeddedAudioPlayer", u"linkPreviewTypeExternalAudio"}))
        a.image = fileRef(
            thumbnailFile(TdJson::obj(*type, "audio"_L1).value_or(QJsonObject()), "album_cover_thumbnail"_L1));
    return a;
}

std::optional<MessageLinkPreview> TDParse::linkPreview(const std::optional<QJsonObject> &preview)
{
    if (!preview)
        return std::nullopt;
    const auto type = TdJson::obj(*preview, "type"_L1);
    // type may be absent; the media is then empty and the preview has to stand on its texts.
    const MediaAttachment media = linkPreviewMedia(type);
    MessageLinkPreview p;
    p.url = TdText::strOr(*preview, "url"_L1);
    p.displayUrl = TdText::strOr(*preview, "display_url"_L1);
    p.siteName = TdText::strOr(*preview, "site_name"_L1);
    p.title = TdText::strOr(*preview, "title"_L1);
    const auto description = TdJson::obj(*preview, "description"_L1);
    if (description)
        p.description = TdText::strOr(*description, "text"_L1);
    // The entities are read from the same formatted text as the description, so that they belong
    // to that string; changing one alone would misplace them.
    p.descriptionEntities = textEntities(description);
    p.image = media.image;
    p.imageWidth = media.imageWidth;
    p.imageHeight = media.imageHeight;
    p.video = media.video;
    p.showLargeMedia = TdJson::boolean(*preview, "show_large_media"_L1).value_or(false);
    p.showMediaAboveDescription = TdJson::boolean(*preview, "show_media_above_description"_L1).value_or(false);
    p.showAboveText = TdJson::boolean(*preview, "show_above_text"_L1).value_or(false);
    p.type = type ? TdText::type(*type) : QString();
    // Checked last, once texts and media are both in place. Dimensions alone do not count as
    // something to show.
    if (!p.hasText() && !p.image && !p.video)
        return std::nullopt;
    return p;
}
