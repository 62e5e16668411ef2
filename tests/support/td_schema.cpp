#include "td_schema.h"
#include "tdlib/td_library_flags.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <dlfcn.h>

TdSchema::TdSchema(const QString &realLibraryPath, const QString &declarationsPath)
{
    m_withParser = !realLibraryPath.isEmpty();
    if (!m_withParser) {
        // Declarations only.
    } else if (void *handle = dlopen(QFile::encodeName(realLibraryPath).constData(), kTdLibraryOpenFlags))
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
    static const QRegularExpression outputField(QStringLiteral(R"(^\s*(\w+)(\??):\s*(.+?),\s*(?:/\*.*\*/\s*)?$)"));
    static const QRegularExpression unionStart(QStringLiteral(R"(^\s*export type ([A-Z]\w*) =\s*$)"));
    static const QRegularExpression unionSingle(QStringLiteral(R"(^\s*export type ([A-Z]\w*) = (\w+)\s*$)"));
    static const QRegularExpression unionMember(QStringLiteral(R"(^\s*\|\s*(\w+)\s*$)"));
    QString className;
    QSet<QString> fields;
    QList<Field> outputs;
    bool inBlock = false;
    bool inputBlock = false;
    QString unionName;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        if (!inBlock) {
            if (const auto m = blockStart.match(line); m.hasMatch()) {
                inBlock = true;
                inputBlock = m.hasCaptured(2);
                className.clear();
                fields.clear();
                outputs.clear();
                unionName.clear();
            } else if (const auto single = unionSingle.match(line); single.hasMatch()) {
                m_unions[single.captured(1)] << single.captured(2);
                unionName.clear();
            } else if (const auto u = unionStart.match(line); u.hasMatch()) {
                unionName = u.captured(1);
            } else if (const auto u = unionMember.match(line); u.hasMatch() && !unionName.isEmpty()) {
                m_unions[unionName] << u.captured(1);
            } else if (!line.trimmed().isEmpty()) {
                unionName.clear();
            }
            continue;
        }
        if (line.trimmed() == u'}') {
            if (!className.isEmpty()) {
                m_fields[className].unite(fields);
                if (!inputBlock)
                    m_outputFields.insert(className, outputs);
            }
            inBlock = false;
            continue;
        }
        if (const auto m = typeName.match(line); m.hasMatch()) {
            className = m.captured(1);
            continue;
        }
        if (const auto m = field.match(line); m.hasMatch()) {
            fields.insert(m.captured(1));
            if (!inputBlock) {
                if (const auto o = outputField.match(line); o.hasMatch()) {
                    static const QRegularExpression comment(QStringLiteral(R"(/\*.*?\*/)"));
                    const QString type = o.captured(3).remove(comment).trimmed();
                    outputs << Field{o.captured(1), !o.captured(2).isEmpty(), type};
                }
            }
        }
    }
}

QStringList TdSchema::checkObject(const QJsonObject &object) const
{
    QStringList problems;
    const QString type = object.value(QLatin1StringView("@type")).toString();
    checkOutput(object, type, type, problems);
    return problems;
}

void TdSchema::checkOutput(const QJsonValue &value, const QString &declared, const QString &path,
                           QStringList &problems) const
{
    QString type = declared;
    if (type.endsWith(QLatin1StringView(" | null"))) {
        if (value.isNull())
            return;
        type.chop(7);
    }
    if (type == QLatin1StringView("number")) {
        if (!value.isDouble())
            problems << QStringLiteral("%1: a number expected").arg(path);
        return;
    }
    if (type == QLatin1StringView("string")) {
        if (!value.isString())
            problems << QStringLiteral("%1: a string expected").arg(path);
        return;
    }
    if (type == QLatin1StringView("boolean")) {
        if (!value.isBool())
            problems << QStringLiteral("%1: a boolean expected").arg(path);
        return;
    }
    if (type.startsWith(QLatin1StringView("Array<"))) {
        if (!value.isArray()) {
            problems << QStringLiteral("%1: an array expected").arg(path);
            return;
        }
        const QString inner = type.mid(6, type.size() - 7);
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            checkOutput(array.at(i), inner, path + QStringLiteral("[%1]").arg(i), problems);
        return;
    }
    if (!value.isObject()) {
        problems << QStringLiteral("%1: an object of %2 expected").arg(path, type);
        return;
    }
    const QJsonObject object = value.toObject();
    const QString actual = object.value(QLatin1StringView("@type")).toString();
    if (actual != type && !m_unions.value(type).contains(actual)) {
        problems << QStringLiteral("%1: \"%2\" is not a %3").arg(path, actual, type);
        return;
    }
    const auto fields = m_outputFields.constFind(actual);
    if (fields == m_outputFields.cend()) {
        problems << QStringLiteral("%1: unknown TDLib class \"%2\"").arg(path, actual);
        return;
    }
    QSet<QString> seen;
    for (const Field &f : *fields) {
        seen.insert(f.name);
        const auto it = object.constFind(f.name);
        if (it == object.constEnd() || it->isNull()) {
            if (!f.optional)
                problems << QStringLiteral("%1: class \"%2\" misses field \"%3\"").arg(path, actual, f.name);
            continue;
        }
        checkOutput(*it, f.type, path + u'.' + f.name, problems);
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.key().startsWith(u'@') && !seen.contains(it.key()))
            problems << QStringLiteral("%1: class \"%2\" has no field \"%3\"").arg(path, actual, it.key());
    }
}

QJsonObject TdSchema::complete(const QJsonObject &object) const { return completeObject(object, 0); }

QJsonObject TdSchema::completeObject(QJsonObject object, int depth) const
{
    const auto declared = m_outputFields.constFind(object.value(QLatin1StringView("@type")).toString());
    if (declared == m_outputFields.cend() || depth > 12)
        return object;
    for (const Field &f : *declared) {
        const auto it = object.find(f.name);
        if (it != object.end())
            *it = completeValue(*it, depth + 1);
        else if (!f.optional)
            object.insert(f.name, zeroValue(f, depth + 1));
    }
    return object;
}

QJsonValue TdSchema::completeValue(const QJsonValue &value, int depth) const
{
    if (value.isObject())
        return completeObject(value.toObject(), depth);
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            array[i] = completeValue(array.at(i), depth);
        return array;
    }
    return value;
}

QJsonValue TdSchema::zeroValue(const Field &field, int depth) const
{
    if (field.type == QLatin1StringView("number"))
        return 0;
    if (field.type == QLatin1StringView("boolean"))
        return false;
    if (field.type == QLatin1StringView("string")) {
        // int64 values are strings; their fields are identifiers or orders.
        const bool int64 = field.name == QLatin1StringView("id") || field.name.endsWith(QLatin1StringView("_id"))
            || field.name == QLatin1StringView("order");
        return int64 ? QStringLiteral("0") : QString();
    }
    if (field.type.startsWith(QLatin1StringView("Array<")))
        return QJsonArray();
    QString cls = field.type;
    if (const auto u = m_unions.constFind(cls); u != m_unions.cend() && !u->isEmpty())
        cls = u->first();
    return completeObject(QJsonObject{{QStringLiteral("@type"), cls}}, depth);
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
