#pragma once

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

// The standard world with many more contacts: extraContacts people whose names cycle
// through many scripts (right-to-left ones, emoji, names that differ only in case), and the
// never-started bot as a contact. Their ids start at kFirstContactsWorldUser.
namespace world {
constexpr qint64 kFirstContactsWorldUser = 200000;
}

QJsonObject contactsWorld(int extraContacts);
// The first and last name of the extra contact i.
QString contactsWorldFirstName(int i);
QString contactsWorldLastName(int i);
