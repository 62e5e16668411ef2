#pragma once

#include "profile_page_base.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <utility>

// The own profile editor: name, username, birthday, bio, name and profile colours and the
// avatar of the signed-in user, each sent to TDLib at once. A value changes only after TDLib
// accepted it; a refusal leaves the former value with a toast.
class ProfileEditorViewModel : public ProfilePageBase {
    Q_OBJECT
    QML_ELEMENT
    // Until the first load has ended (or run out of time).
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString firstName READ firstName NOTIFY profileChanged)
    Q_PROPERTY(QString lastName READ lastName NOTIFY profileChanged)
    // First and last name joined by a blank.
    Q_PROPERTY(QString displayName READ displayName NOTIFY profileChanged)
    // The editable username without the at sign; empty for none.
    Q_PROPERTY(QString username READ username NOTIFY profileChanged)
    Q_PROPERTY(QString bio READ bio NOTIFY profileChanged)
    // The phone number as shown; empty when none is bound.
    Q_PROPERTY(QString phoneText READ phoneText NOTIFY profileChanged)
    Q_PROPERTY(int accentColorId READ accentColorId NOTIFY profileChanged)
    // -1 for none.
    Q_PROPERTY(int profileAccentColorId READ profileAccentColorId NOTIFY profileChanged)
    // The colours of the two ids; transparent for none.
    Q_PROPERTY(QColor nameColour READ nameColour NOTIFY profileChanged)
    Q_PROPERTY(QColor profileColour READ profileColour NOTIFY profileChanged)
    // The birthday's parts; 0 when not known.
    Q_PROPERTY(int birthDay READ birthDay NOTIFY profileChanged)
    Q_PROPERTY(int birthMonth READ birthMonth NOTIFY profileChanged)
    Q_PROPERTY(int birthYear READ birthYear NOTIFY profileChanged)
    // "4/30", "1990/4/30", or the tap-to-set text.
    Q_PROPERTY(QString birthdayText READ birthdayText NOTIFY profileChanged)
    // The small profile photo.
    Q_PROPERTY(qint64 photoFileId READ photoFileId NOTIFY profileChanged)
    Q_PROPERTY(QByteArray photoMiniThumbnail READ photoMiniThumbnail NOTIFY profileChanged)
    // An avatar is on its way.
    Q_PROPERTY(bool uploading READ uploading NOTIFY uploadingChanged)
public:
    explicit ProfileEditorViewModel(QObject *parent = nullptr);

    // The wait between an uploaded avatar and reading it back; 800 ms unless changed.
    void setReloadDelay(std::chrono::milliseconds delay) { m_reloadDelay = delay; }

    bool loading() const { return m_loading; }
    QString firstName() const { return m_firstName; }
    QString lastName() const { return m_lastName; }
    QString displayName() const;
    QString username() const { return m_username; }
    QString bio() const { return m_bio; }
    QString phoneText() const;
    int accentColorId() const { return m_accent; }
    int profileAccentColorId() const { return m_profileAccent; }
    QColor nameColour() const;
    QColor profileColour() const;
    int birthDay() const { return m_day; }
    int birthMonth() const { return m_month; }
    int birthYear() const { return m_year; }
    QString birthdayText() const;
    qint64 photoFileId() const { return m_photoId; }
    QByteArray photoMiniThumbnail() const { return m_photoMini; }
    bool uploading() const { return m_uploading; }

    Q_INVOKABLE void load();
    // The answers of the editors; each sends its request and stores what TDLib accepted.
    Q_INVOKABLE void saveName(const QString &text);
    Q_INVOKABLE void saveUsername(const QString &text);
    Q_INVOKABLE void saveBio(const QString &text);
    // day 1..31, month 1..12, year 0 for none.
    Q_INVOKABLE void saveBirthday(int day, int month, int year);
    Q_INVOKABLE void clearBirthday();
    Q_INVOKABLE void saveNameColor(int id);
    Q_INVOKABLE void saveProfileColor(int id);
    // A picked picture as the image editor gets it: at most 1280 pixels wide (a scaled copy
    // in the temporary folder when wider); empty, with a toast, when it cannot be read.
    Q_INVOKABLE QString pictureForEditor(const QUrl &image);
    // A still avatar from the image editor's file, or an animated one from a picked video.
    Q_INVOKABLE void setAvatar(const QUrl &file, bool animated);

    // First name and last name of a typed name: split at runs of white space.
    static std::pair<QString, QString> splitName(const QString &text);
    // The picture at most 1280 pixels wide: its own path, or a scaled PNG copy written in
    // the folder; empty when it cannot be read.
    static QString scaledPicture(const QString &path, const QString &folder);

signals:
    void loadingChanged();
    void profileChanged();
    void uploadingChanged();

private:
    QCoro::Task<> doLoad();
    QCoro::Task<> write(QJsonObject request, QString failureKey, std::function<void(ProfileEditorViewModel &)> apply);
    QCoro::Task<> upload(QString path, bool animated);
    void readMe(const QJsonObject &me);

    std::chrono::milliseconds m_reloadDelay{800};
    bool m_loading = true;
    bool m_uploading = false;
    QString m_firstName;
    QString m_lastName;
    QString m_username;
    QString m_bio;
    QString m_phone;
    int m_accent = 0;
    int m_profileAccent = -1;
    int m_day = 0;
    int m_month = 0;
    int m_year = 0;
    qint64 m_photoId = 0;
    QByteArray m_photoMini;
};
