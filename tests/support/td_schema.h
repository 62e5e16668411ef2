#pragma once

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

// Checks TDLib requests against TDLib itself: the real library's parser (td_execute) and
// the field names of the installed TypeScript declarations.
class TdSchema {
public:
    // Without the parser (an empty library path) only the declarations are read: requests
    // are checked by field names alone.
    TdSchema(const QString &realLibraryPath, const QString &declarationsPath);

    bool isLoaded() const { return (m_parserExecute || !m_withParser) && !m_fields.isEmpty(); }
    QString loadError() const { return m_loadError; }
    // Problems found in the request; empty when it passes.
    QStringList check(const QJsonObject &request) const;

    // Checks an object as TDLib sends it (an update or an answer) against the declared
    // output types: every field declared, every required field present, values of the
    // declared kind (int64 values are strings), abstract fields holding one of their classes.
    QStringList checkObject(const QJsonObject &object) const;
    // The object with every missing required field filled with TDLib's zero value, nested
    // objects included ("0" for int64 identifiers, the first class of an abstract field).
    QJsonObject complete(const QJsonObject &object) const;

private:
    struct Field {
        QString name;
        bool optional = false;
        QString type; // number, string, boolean, Array<...>, a class or an abstract type
    };
    void checkOutput(const QJsonValue &value, const QString &declared, const QString &path,
                     QStringList &problems) const;
    QJsonValue zeroValue(const Field &field, int depth) const;
    QJsonObject completeObject(QJsonObject object, int depth) const;
    QJsonValue completeValue(const QJsonValue &value, int depth) const;

    void checkFields(const QJsonObject &object, const QString &path, QStringList &problems) const;
    void checkValue(const QJsonValue &value, const QString &path, QStringList &problems) const;

    using ExecuteFn = const char *(*)(const char *);
    ExecuteFn m_parserExecute = nullptr;
    bool m_withParser = true;
    QHash<QString, QSet<QString>> m_fields;
    QHash<QString, QList<Field>> m_outputFields;
    QHash<QString, QStringList> m_unions;
    QString m_loadError;
};
