#pragma once

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <stdexcept>

// Hand-made TDLib 1.8.65 objects under tests/tdlib/fixtures/: each file maps a case name
// to one object.
inline QJsonObject tdFixtureFile(const QString &file)
{
    static QHash<QString, QJsonObject> cache;
    if (auto it = cache.constFind(file); it != cache.constEnd())
        return *it;
    QFile f(QStringLiteral(VESK_TD_FIXTURES_DIR "/") + file);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture file " + file.toStdString());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (!doc.isObject())
        throw std::runtime_error("bad fixture file " + file.toStdString() + ": " + error.errorString().toStdString());
    cache.insert(file, doc.object());
    return doc.object();
}

inline QJsonObject tdFixture(const QString &file, const QString &name)
{
    const QJsonValue v = tdFixtureFile(file).value(name);
    if (!v.isObject())
        throw std::runtime_error("missing fixture " + name.toStdString() + " in " + file.toStdString());
    return v.toObject();
}

inline QJsonObject messageFixture(const QString &name) { return tdFixture(QStringLiteral("messages.json"), name); }
inline QJsonObject serviceFixture(const QString &name)
{
    return tdFixture(QStringLiteral("service_messages.json"), name);
}
inline QJsonObject detailFixture(const QString &name)
{
    return tdFixture(QStringLiteral("message_details.json"), name);
}
inline QJsonObject chatFixture(const QString &name) { return tdFixture(QStringLiteral("chats.json"), name); }
inline QJsonObject userFixture(const QString &name) { return tdFixture(QStringLiteral("users.json"), name); }

// Parses JSON text written in a test.
inline QJsonObject tdObject(const char *json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json));
    if (!doc.isObject())
        throw std::runtime_error(std::string("bad JSON in test: ") + json);
    return doc.object();
}
