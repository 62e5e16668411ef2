#include "td_schema.h"
#include "tdlib/td_library_flags.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <dlfcn.h>

TdSchema::TdSchema(const QString &realLibraryPath, const QString &declarationsPath)
{
    if (void *handle = dlopen(QFile::encodeName(realLibraryPath).constData(), kTdLibraryOpenFlags))
        m_parserExecute = reinterpret_cast<ExecuteFn>(dlsym(handle, "td_execute"));
    else
        m_loadError = QStringLiteral("cannot load TDLib at %1: %2").arg(realLibraryPath, QString::fromUtf8(dlerror()));

    QFile file(declarationsPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_loadError = QStringLiteral("cannot read %1").arg(declarationsPath);
        return;
    }
    static const QRegularExpression blockStart(QStringLiteral(R"(^\s*export type (\w+?)(\$Input)? = \{\s*$)"));
    static const QRegularExpression field(QStringLiteral(R"(^\s*(?:readonly\s+)?(\w+)\??:)"));
    static const QRegularExpression typeName(QStringLiteral(R"(^\s*(?:readonly\s+)?_:\s*'(\w+)')"));
    QString className;
    QSet<QString> fields;
    bool inBlock = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        if (!inBlock) {
            if (blockStart.match(line).hasMatch()) {
                inBlock = true;
                className.clear();
                fields.clear();
            }
            continue;
        }
        if (line.trimmed() == u'}') {
            if (!className.isEmpty())
                m_fields[className].unite(fields);
            inBlock = false;
            continue;
        }
        if (const auto m = typeName.match(line); m.hasMatch()) {
            className = m.captured(1);
            continue;
        }
        if (const auto m = field.match(line); m.hasMatch())
            fields.insert(m.captured(1));
    }
}

QStringList TdSchema::check(const QJsonObject &request) const
{
    QStringList problems;
    if (m_parserExecute) {
        const QByteArray text = QJsonDocument(request).toJson(QJsonDocument::Compact);
        if (const char *answer = m_parserExecute(text.constData())) {
            const QJsonObject reply = QJsonDocument::fromJson(answer).object();
            const QString message = reply.value(QLatin1StringView("message")).toString();
            if (reply.value(QLatin1StringView("@type")).toString() == QLatin1StringView("error")
                && message.contains(QLatin1StringView("Failed to parse JSON object as TDLib request")))
                problems << QStringLiteral("TDLib rejects %1: %2").arg(QString::fromUtf8(text), message);
        }
    }
    checkFields(request, request.value(QLatin1StringView("@type")).toString(), problems);
    return problems;
}

void TdSchema::checkFields(const QJsonObject &object, const QString &path, QStringList &problems) const
{
    const QString type = object.value(QLatin1StringView("@type")).toString();
    if (type.isEmpty()) {
        problems << QStringLiteral("%1: object without \"@type\"").arg(path);
        return;
    }
    const auto known = m_fields.constFind(type);
    if (known == m_fields.cend()) {
        problems << QStringLiteral("%1: unknown TDLib class \"%2\"").arg(path, type);
        return;
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key().startsWith(u'@'))
            continue;
        if (!known->contains(it.key()))
            problems << QStringLiteral("%1: class \"%2\" has no field \"%3\"").arg(path, type, it.key());
        checkValue(it.value(), path + u'.' + it.key(), problems);
    }
}

void TdSchema::checkValue(const QJsonValue &value, const QString &path, QStringList &problems) const
{
    if (value.isObject()) {
        checkFields(value.toObject(), path, problems);
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            checkValue(array.at(i), path + QStringLiteral("[%1]").arg(i), problems);
    }
}
