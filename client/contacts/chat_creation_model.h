#pragma once

#include "contacts_screen_model.h"

#include <QCoro/QCoroTask>
#include <QString>

// What the new-group and new-channel pages share: the photo. A picked image is prepared
// (at most 1280 pixels wide) and, when the page edits photos, handed to the page's image
// editor before it becomes the photo; a failure keeps the photo there was.
class ChatCreationModel : public ContactsScreenModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A base of the creation pages' models")
    // The chosen photo's file; empty for none.
    Q_PROPERTY(QString avatarPath READ avatarPath NOTIFY avatarPathChanged)
    // The page opens the image editor on photoEditRequested; otherwise a prepared photo is
    // used as it is.
    Q_PROPERTY(bool editsPhotos READ editsPhotos WRITE setEditsPhotos NOTIFY editsPhotosChanged)
public:
    using ContactsScreenModel::ContactsScreenModel;

    QString avatarPath() const { return m_avatarPath; }
    bool editsPhotos() const { return m_editsPhotos; }
    void setEditsPhotos(bool edits);

    // Picks, prepares and (through the page) edits a photo.
    Q_INVOKABLE void pickAvatar();
    // A photo file chosen elsewhere; false (and nothing changes) when it is missing or empty
    // or the page is busy.
    Q_INVOKABLE bool setAvatarFile(const QString &path);
    // The editor's end: the edited copy (empty when it was left) of the prepared one, which
    // is removed.
    Q_INVOKABLE void takeEditedPhoto(const QString &editedPath, const QString &preparedPath);

signals:
    void avatarPathChanged();
    void editsPhotosChanged();
    // The page edits the prepared photo in avatar mode and answers takeEditedPhoto.
    void photoEditRequested(const QString &path);

protected:
    // While true the photo stays as it is.
    virtual bool locked() const = 0;

private:
    QCoro::Task<> pickAvatarAsync();

    QString m_avatarPath;
    bool m_editsPhotos = false;
};
