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
    TdSchema(const QString &realLibraryPath, const QString &declarationsPath);

    bool isLoaded() const { return m_parserExecute && !m_fields.isEmpty(); }
    QString loadError() const { return m_loadError; }
    // Problems found in the request; empty when it passes.
    QStringList check(const QJsonObject &request) const;

private:
    void checkFields(const QJsonObject &object, const QString &path, QStringList &problems) const;
    void checkValue(const QJsonValue &value, const QString &path, QStringList &problems) const;

    using ExecuteFn = const char *(*)(const char *);
    ExecuteFn m_parserExecute = nullptr;
    QHash<QString, QSet<QString>> m_fields;
    QString m_loadError;
};
