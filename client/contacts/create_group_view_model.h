#pragma once

#include "chat/info/contact_picker_model.h"
#include "chat_creation_model.h"
#include "person_rows.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantList>

// The last step of a new group: its name, its photo and the members picked before. Done
// creates a supergroup, sets its photo and adds the members, then hands the new chat to
// the screen to open. A photo or members that could not be set are named in a toast; a
// creation that fails keeps everything for another try.
class CreateGroupViewModel : public ChatCreationModel {
    Q_OBJECT
    QML_ELEMENT
    // The name field.
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    // The picked members, in the picker's order.
    Q_PROPERTY(PersonRows *members READ members CONSTANT)
    // The group is being created: every control ignores input.
    Q_PROPERTY(bool creating READ creating NOTIFY creatingChanged)
public:
    explicit CreateGroupViewModel(QObject *parent = nullptr);
    explicit CreateGroupViewModel(TdClient *client, QObject *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    PersonRows *members() const { return m_members; }
    bool creating() const { return m_creating; }

    // The members: maps with userId, name and photoFileId.
    Q_INVOKABLE void setMembers(const QVariantList &members);
    // The contacts ticked in the picker, in its order.
    Q_INVOKABLE void takeMembers(ContactPickerModel *picker);
    Q_INVOKABLE void create();

    // The title a name gives: trimmed, else the localised "Group chat".
    static QString titleFor(const QString &name);
    // What to tell after a creation whose photo or some members could not be set; empty
    // when all went well.
    static QString partialNotice(bool photoFailed, int membersNotAdded);

signals:
    void nameChanged();
    void creatingChanged();
    // The group exists: the screen opens its conversation.
    void created(qint64 chatId, const QString &title);

protected:
    bool locked() const override { return m_creating; }

private:
    QCoro::Task<> createAsync();
    void setCreating(bool creating);

    QString m_name;
    PersonRows *m_members;
    bool m_creating = false;
};
