/*
 * Keeps the photo of a chat being created and runs its pick: choose a file, then either use it at
 * once or send it to the page's editor, whose answer comes back through takeEditedPhoto. Both ways
 * end in setAvatarFile, which refuses a change while the model is locked.
 */
#include "chat_creation_model.h"

#include "avatar_photo.h"
#include "chat/conversation/chat_request.h"

#include <QPointer>

void ChatCreationModel::setEditsPhotos(bool edits)
{
    if (edits == m_editsPhotos)
        return;
    m_editsPhotos = edits;
    emit editsPhotosChanged();
}

bool ChatCreationModel::setAvatarFile(const QString &path)
{
    if (locked() || !AvatarPhoto::isUsable(path))
        return false;
    // Setting the same path again succeeds without a signal.
    if (path != m_avatarPath) {
        m_avatarPath = path;
        emit avatarPathChanged();
    }
    return true;
}

void ChatCreationModel::pickAvatar()
{
    if (!locked())
        detachTask(pickAvatarAsync());
}

QCoro::Task<> ChatCreationModel::pickAvatarAsync()
{
    QPointer<ChatCreationModel> self(this);
    auto choice = AvatarPhoto::choose();
    const AvatarPhoto::Prepared photo = co_await std::move(choice);
    if (!self) {
        // The model went away while the picker was open, so nobody is left to take over the
        // prepared copy.
        AvatarPhoto::release(photo.path);
        co_return;
    }
    if (!photo.errorKey.isEmpty())
        toast(photo.errorKey);
    else if (photo.path.isEmpty())
        co_return;
    else if (m_editsPhotos)
        emit photoEditRequested(photo.path);
    else
        setAvatarFile(photo.path);
}

void ChatCreationModel::takeEditedPhoto(const QString &editedPath, const QString &preparedPath)
{
    // Equal paths mean the editor returned the prepared file itself, which must then stay.
    if (editedPath != preparedPath)
        AvatarPhoto::release(preparedPath);
    if (!editedPath.isEmpty())
        setAvatarFile(editedPath);
}
