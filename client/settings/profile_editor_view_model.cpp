/*
 * Reads the signed-in user's profile into plain members and sends edits back one request at a
 * time. load runs getMe and then getUserFullInfo; each save method checks its input, builds a
 * request and hands it to write together with a small function that stores the new value once the
 * request has succeeded. Avatars go their own way through upload, which reads the photo back
 * afterwards. The coroutines run on after the calling method has returned, so after a wait they
 * check a QPointer to the object before touching any member.
 */
#include "profile_editor_view_model.h"

#include "accent_colour_picker_state.h"

#include "l10n/app_strings.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"
#include "tdlib/td_parse.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcProfileEditor, "vesk.settings.profile")

namespace {

// Builds a TDLib request or nested object: the "@type" goes in first, then the given fields.
QJsonObject obj(const char *type, std::initializer_list<QPair<QString, QJsonValue>> fields = {})
{
    QJsonObject o{{QStringLiteral("@type"), QString::fromLatin1(type)}};
    for (const auto &[key, value] : fields)
        o.insert(key, value);
    return o;
}

// A url without the file scheme is passed on as its text, so a plain path stored in a QUrl, such
// as "/tmp/a.png", comes out unchanged.
QString localPath(const QUrl &url) { return url.isLocalFile() ? url.toLocalFile() : url.toString(); }

} // namespace

ProfileEditorViewModel::ProfileEditorViewModel(QObject *parent) : ProfilePageBase(parent) {}

// Trimming drops the blank left over when either name is empty.
QString ProfileEditorViewModel::displayName() const { return (m_firstName + QLatin1Char(' ') + m_lastName).trimmed(); }

QString ProfileEditorViewModel::phoneText() const
{
    return m_phone.isEmpty() ? QString() : TDParse::formatPhone(m_phone);
}

QColor ProfileEditorViewModel::nameColour() const
{
    // An invalid colour is replaced by a transparent one, so a binding gets a valid QColor in
    // either case.
    const QColor c = AccentColourPickerState::colour(m_accent);
    return c.isValid() ? c : QColor(Qt::transparent);
}

QColor ProfileEditorViewModel::profileColour() const
{
    const QColor c = AccentColourPickerState::colour(m_profileAccent);
    return c.isValid() ? c : QColor(Qt::transparent);
}

QString ProfileEditorViewModel::birthdayText() const
{
    // Day and month are both needed; a year alone still gives the tap-to-set text.
    if (m_day <= 0 || m_month <= 0)
        return AppStrings::t(QStringLiteral("editProfileTapToSet"));
    const QString monthDay = AppStrings::t(
        QStringLiteral("profileDetailMonthDayDate"),
        {{QStringLiteral("value1"), QString::number(m_month)}, {QStringLiteral("value2"), QString::number(m_day)}});
    if (m_year <= 0)
        return monthDay;
    // The finished month and day text goes in as the second value: 30 April 1990 passes "1990" and
    // the text made from 4 and 30.
    return AppStrings::t(QStringLiteral("profileDetailYearMonthDate"),
                         {{QStringLiteral("value1"), QString::number(m_year)}, {QStringLiteral("value2"), monthDay}});
}

std::pair<QString, QString> ProfileEditorViewModel::splitName(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Empty parts are skipped, so leading and trailing blanks vanish and text of blanks alone
    // gives two empty names. "one  two three" gives "one" and "two three": what follows the first
    // word becomes the last name, its inner runs of blanks cut to one.
    QStringList parts = text.split(blanks, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    const QString first = parts.takeFirst();
    return {first, parts.join(QLatin1Char(' '))};
}

void ProfileEditorViewModel::readMe(const QJsonObject &me)
{
    m_firstName = me.value(QStringLiteral("first_name")).toString();
    m_lastName = me.value(QStringLiteral("last_name")).toString();
    m_username = me.value(QStringLiteral("usernames")).toObject().value(QStringLiteral("editable_username")).toString();
    m_phone = me.value(QStringLiteral("phone_number")).toString();
    // The fallbacks equal the members' initial values: 0 for the name colour, -1 for no profile
    // colour.
    m_accent = me.value(QStringLiteral("accent_color_id")).toInt(0);
    m_profileAccent = me.value(QStringLiteral("profile_accent_color_id")).toInt(-1);
    // A missing or null photo is passed on as none, which sets the id to 0 and empties the
    // thumbnail, so a removed photo does not linger from an earlier read.
    const QJsonValue photo = me.value(QStringLiteral("profile_photo"));
    const std::optional<TdFileRef> small
        = TDParse::smallPhoto(photo.isObject() ? std::optional(photo.toObject()) : std::nullopt);
    m_photoId = small ? small->id : 0;
    m_photoMini = small && small->miniThumb ? *small->miniThumb : QByteArray();
}

// The task is dropped on purpose of the call: a QCoro coroutine starts at once and keeps running
// without its Task object.
void ProfileEditorViewModel::load() { doLoad(); }

QCoro::Task<> ProfileEditorViewModel::doLoad()
{
    // The page can be closed while TDLib answers. Each co_await is therefore followed by a check
    // of this pointer, and members are reached through it from then on.
    QPointer<ProfileEditorViewModel> self(this);
    try {
        const QJsonObject meRequest = obj("getMe");
        const QJsonObject me = co_await ask(meRequest);
        if (!self)
            co_return;
        self->readMe(me);
        // Signalled before the second request, so name, photo and colours show without waiting for
        // the bio and birthday, and they stay if that request fails.
        emit self->profileChanged();
        const QJsonValue id = me.value(QStringLiteral("id"));
        if (!id.isUndefined()) {
            // The id goes back as the JSON value it came as, with no conversion to a number type
            // in between.
            const QJsonObject fullRequest = obj("getUserFullInfo", {{QStringLiteral("user_id"), id}});
            const QJsonObject full = co_await self->ask(fullRequest);
            if (!self)
                co_return;
            self->m_bio = full.value(QStringLiteral("bio")).toObject().value(QStringLiteral("text")).toString();
            const QJsonObject birth = full.value(QStringLiteral("birthdate")).toObject();
            if (!birth.isEmpty()) {
                self->m_day = birth.value(QStringLiteral("day")).toInt();
                self->m_month = birth.value(QStringLiteral("month")).toInt();
                self->m_year = birth.value(QStringLiteral("year")).toInt();
            }
            emit self->profileChanged();
        }
    } catch (const std::exception &e) {
        qCWarning(lcProfileEditor) << "loading the profile failed:" << failureText(e);
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, so a failed load ends the loading state too; it is
    // logged but shows no toast.
    self->m_loading = false;
    emit self->loadingChanged();
}

// The shared path of the save methods. Request, key and function are taken by value because the
// coroutine outlives the caller's locals. On failure the members stay untouched and the toast for
// failureKey is shown; on success apply changes them and one profileChanged follows.
QCoro::Task<> ProfileEditorViewModel::write(QJsonObject request, QString failureKey,
                                            std::function<void(ProfileEditorViewModel &)> apply)
{
    QPointer<ProfileEditorViewModel> self(this);
    // Read before the request is moved away below; the log line in the handler still needs it.
    const QString type = request.value(QStringLiteral("@type")).toString();
    bool done = false;
    try {
        co_await ask(std::move(request));
        done = true;
    } catch (const std::exception &e) {
        qCWarning(lcProfileEditor) << type << "failed:" << failureText(e);
    }
    // Checked before both outcomes, since the toast and apply both need the living object.
    if (!self)
        co_return;
    if (!done) {
        self->prompts().toast(failureKey);
        co_return;
    }
    apply(*self);
    emit self->profileChanged();
}

void ProfileEditorViewModel::saveName(const QString &text)
{
    const auto names = splitName(text);
    const QString first = names.first;
    const QString last = names.second;
    // A first name is required: blank text sends nothing and shows nothing. A single word is sent
    // with an empty last name, which replaces the former one.
    if (first.isEmpty())
        return;
    write(obj("setName", {{QStringLiteral("first_name"), first}, {QStringLiteral("last_name"), last}}),
          QStringLiteral("editProfileSaveFailed"), [first, last](ProfileEditorViewModel &m) {
              m.m_firstName = first;
              m.m_lastName = last;
          });
}

void ProfileEditorViewModel::saveUsername(const QString &text)
{
    // Empty text is sent too, as a request for no username.
    const QString name = text.trimmed();
    write(obj("setUsername", {{QStringLiteral("username"), name}}), QStringLiteral("editProfileUsernameUnavailable"),
          [name](ProfileEditorViewModel &m) { m.m_username = name; });
}

void ProfileEditorViewModel::saveBio(const QString &text)
{
    const QString bio = text.trimmed();
    write(obj("setBio", {{QStringLiteral("bio"), bio}}), QStringLiteral("editProfileSaveFailed"),
          [bio](ProfileEditorViewModel &m) { m.m_bio = bio; });
}

void ProfileEditorViewModel::saveBirthday(int day, int month, int year)
{
    // The sheet never offers a day the month lacks; a date from elsewhere is checked too.
    const bool valid = year > 0 ? QDate(year, month, day).isValid()
                                : month >= 1 && month <= 12 && day >= 1 && day <= QDate(2000, month, 1).daysInMonth();
    // With a year the full date must exist: 29 February passes for 2024 and fails for 2023.
    // Without one the day is measured against 2000, a leap year, so 29 February passes and 30
    // February fails. The month is tested first, so the length is only asked of a real month.
    if (!valid) {
        prompts().toast(QStringLiteral("editProfileSaveFailed"));
        return;
    }
    // A negative year is sent and stored as 0, which stands for no year.
    const QJsonObject date = obj(
        "birthdate",
        {{QStringLiteral("day"), day}, {QStringLiteral("month"), month}, {QStringLiteral("year"), std::max(0, year)}});
    write(obj("setBirthdate", {{QStringLiteral("birthdate"), date}}), QStringLiteral("editProfileSaveFailed"),
          [day, month, year](ProfileEditorViewModel &m) {
              m.m_day = day;
              m.m_month = month;
              m.m_year = std::max(0, year);
          });
}

void ProfileEditorViewModel::clearBirthday()
{
    // A null birthdate removes the birthday; the zeros stored afterwards bring birthdayText back
    // to its tap-to-set text.
    write(obj("setBirthdate", {{QStringLiteral("birthdate"), QJsonValue::Null}}),
          QStringLiteral("editProfileSaveFailed"), [](ProfileEditorViewModel &m) {
              m.m_day = 0;
              m.m_month = 0;
              m.m_year = 0;
          });
}

void ProfileEditorViewModel::saveNameColor(int id)
{
    // Choosing the present colour again sends nothing. Unlike the profile colour below, the name
    // colour has no "none", so -1 is refused here.
    if (id < 0 || id == m_accent)
        return;
    // The emoji id is a 64-bit number, which TDLib's JSON interface carries as text.
    write(obj("setAccentColor",
              {{QStringLiteral("accent_color_id"), id},
               {QStringLiteral("background_custom_emoji_id"), QStringLiteral("0")}}),
          QStringLiteral("editProfileSaveFailed"), [id](ProfileEditorViewModel &m) { m.m_accent = id; });
}

void ProfileEditorViewModel::saveProfileColor(int id)
{
    // -1 is let through because it stands for no profile colour; only lower ids are refused.
    if (id < -1 || id == m_profileAccent)
        return;
    write(obj("setProfileAccentColor",
              {{QStringLiteral("profile_accent_color_id"), id},
               {QStringLiteral("profile_background_custom_emoji_id"), QStringLiteral("0")}}),
          QStringLiteral("editProfileSaveFailed"), [id](ProfileEditorViewModel &m) { m.m_profileAccent = id; });
}

QString ProfileEditorViewModel::scaledPicture(const QString &path, const QString &folder)
{
    QImageReader reader(path);
    // Applies the orientation stored in the picture when it is read, since the PNG copy is written
    // from the pixels.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || !reader.canRead())
        return QString();
    // A picture that is narrow enough is neither decoded nor copied; the caller gets its own path
    // back.
    if (size.width() <= 1280)
        return path;
    const QImage image = reader.read();
    if (image.isNull())
        return QString();
    // The time in milliseconds keeps copies made one after another apart, so an earlier file is
    // not overwritten.
    const QString out = QDir(folder).filePath(
        QStringLiteral("vesk_avatar_%1.png").arg(QDateTime::currentDateTimeUtc().toMSecsSinceEpoch()));
    // The height follows the width: 2560 by 1920 becomes 1280 by 960. A failed save gives an empty
    // path, like an unreadable picture.
    return image.scaledToWidth(1280, Qt::SmoothTransformation).save(out, "PNG") ? out : QString();
}

QString ProfileEditorViewModel::pictureForEditor(const QUrl &image)
{
    const QString source = localPath(image);
    const QString picture = source.isEmpty()
        ? QString()
        : scaledPicture(source, QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    if (picture.isEmpty())
        prompts().toast(QStringLiteral("editProfileInvalidAvatarFile"));
    return picture;
}

void ProfileEditorViewModel::setAvatar(const QUrl &file, bool animated) { upload(localPath(file), animated); }

QCoro::Task<> ProfileEditorViewModel::upload(QString path, bool animated)
{
    QPointer<ProfileEditorViewModel> self(this);
    const QFileInfo file(path);
    // Missing, empty and non-file paths are turned away before uploading is set, so no
    // uploadingChanged is sent for them.
    if (path.isEmpty() || !file.isFile() || file.size() <= 0) {
        prompts().toast(QStringLiteral("editProfileInvalidAvatarFile"));
        co_return;
    }
    const QJsonObject input = obj("inputFileLocal", {{QStringLiteral("path"), file.absoluteFilePath()}});
    // TDLib takes still and animated avatars as different types, with the file under "photo" or
    // "animation".
    const QJsonObject photo = animated
        ? obj("inputChatPhotoAnimation",
              {{QStringLiteral("animation"), input}, {QStringLiteral("main_frame_timestamp"), 0.0}})
        : obj("inputChatPhotoStatic", {{QStringLiteral("photo"), input}});
    m_uploading = true;
    emit uploadingChanged();
    QString failure;
    try {
        const QJsonObject request
            = obj("setProfilePhoto", {{QStringLiteral("photo"), photo}, {QStringLiteral("is_public"), false}});
        co_await ask(request);
        if (!self)
            co_return;
        self->prompts().toast(QStringLiteral("editProfileAvatarUpdated"));
        // The photo is read back with getMe after this pause, because the answer to
        // setProfilePhoto is not used as its source.
        co_await QCoro::sleepFor(self->m_reloadDelay);
        if (!self)
            co_return;
        const QJsonObject meRequest = obj("getMe");
        const QJsonObject me = co_await self->ask(meRequest);
        if (!self)
            co_return;
        // Only the photo members are taken from this answer; names, colours and the rest stay as
        // they are.
        const QJsonValue shown = me.value(QStringLiteral("profile_photo"));
        const std::optional<TdFileRef> small
            = TDParse::smallPhoto(shown.isObject() ? std::optional(shown.toObject()) : std::nullopt);
        self->m_photoId = small ? small->id : 0;
        self->m_photoMini = small && small->miniThumb ? *small->miniThumb : QByteArray();
        emit self->profileChanged();
    } catch (const std::exception &e) {
        failure = failureText(e);
        qCWarning(lcProfileEditor) << "the avatar failed:" << failure;
    }
    // The flag is cleared here for success and failure alike. The failure toast comes after it and
    // carries the error's text.
    if (!self)
        co_return;
    self->m_uploading = false;
    emit self->uploadingChanged();
    if (!failure.isEmpty())
        self->prompts().toast(
            AppStrings::t(QStringLiteral("editProfileAvatarUpdateFailed"), {{QStringLiteral("value1"), failure}}));
}
