/*
 * Extends the standard world with a chosen number of generated contacts, for tests that need a
 * long and varied contact list. Each person is a copy of one model user with its own id, name and
 * phone number, and is entered in the users, the full infos and the contacts alike. The names come
 * from a fixed table through two index functions, so a test can compute the name it expects for
 * contact i.
 */
#include "contacts_world.h"

#include "world_builder.h"
#include "world_ids.h"

#include <QJsonArray>
#include <QStringList>
#include <stdexcept>

namespace {

// First and last names in many scripts; the first two differ only in case.
const char *const kNames[][2] = {
    {"ama", "Mensah"},
    {"Ama", "Owusu"},
    {"Анна", "Иванова"},
    {"Σοφία", "Παπαδοπούλου"},
    {"محمد", "العلي"},
    {"דוד", "כהן"},
    {"王", "芳"},
    {"さくら", "田中"},
    {"민준", "김"},
    {"प्रिया", "शर्मा"},
    {"สมชาย", "ใจดี"},
    {"Zoë", "🌸 Fleur"},
    {"🦊", "Fox"},
    {"Ngozi", "Okafor"},
    {"Łukasz", "Wiśniewski"},
    {"Ólafur", "Jónsson"},
    {"Ψυχή", "Ανδρέου"},
    {"فاطمة", "الزهراء"},
    {"Ἀθηνᾶ", ""},
    {"Юрий", "Ёлкин"},
    {"ศรี", "สุข"},
    {"அருண்", "குமார்"},
    {"Nguyễn", "Văn An"},
    {"Mehmet", "Yılmaz"},
};
constexpr int kNameCount = int(sizeof(kNames) / sizeof(kNames[0]));

// Ids are compared as integers whether the JSON holds them as numbers or strings. A missing user
// throws, so a changed standard world fails at once instead of yielding empty contacts.
QJsonObject userOf(const QJsonArray &users, qint64 id)
{
    for (const QJsonValue &v : users) {
        if (v[QLatin1StringView("id")].toVariant().toLongLong() == id)
            return v.toObject();
    }
    throw std::runtime_error("the standard world lost a user");
}

} // namespace

QString contactsWorldFirstName(int i) { return QString::fromUtf8(kNames[i % kNameCount][0]); }

QString contactsWorldLastName(int i)
{
    // With 24 names in the table, contact 1 is "Ama Owusu" and contact 25 is "Ama Owusu 1". A
    // negative index is not allowed, since it would read before the table.
    const QString last = QString::fromUtf8(kNames[i % kNameCount][1]);
    // Past the first round the names repeat with a number, so that each person differs.
    return i < kNameCount ? last : last + u' ' + QString::number(i / kNameCount);
}

QJsonObject contactsWorld(int extraContacts)
{
    QJsonObject world = standardWorld();
    // These are value copies, so the additions below reach the world only through the inserts at
    // the end.
    QJsonArray users = world.value(QLatin1StringView("users")).toArray();
    QJsonObject fullInfos = world.value(QLatin1StringView("user_full_infos")).toObject();
    QJsonArray contacts = world.value(QLatin1StringView("contacts")).toArray();
    const QJsonObject model = userOf(users, world::kGus);
    const QJsonValue modelFull = fullInfos.value(QString::number(world::kGus));
    for (int i = 0; i < extraContacts; ++i) {
        const qint64 id = world::kFirstContactsWorldUser + i;
        QJsonObject u = model;
        u.insert(QStringLiteral("id"), id);
        u.insert(QStringLiteral("first_name"), contactsWorldFirstName(i));
        u.insert(QStringLiteral("last_name"), contactsWorldLastName(i));
        // The id makes the number unique: contact 0 has id 200000 and phone number 1666200000.
        u.insert(QStringLiteral("phone_number"), QStringLiteral("1666%1").arg(id));
        users.append(u);
        fullInfos.insert(QString::number(id), modelFull);
        contacts.append(id);
    }
    // A bot among the contacts.
    contacts.append(world::kQuizBot);
    world.insert(QStringLiteral("users"), users);
    world.insert(QStringLiteral("user_full_infos"), fullInfos);
    world.insert(QStringLiteral("contacts"), contacts);
    return world;
}
