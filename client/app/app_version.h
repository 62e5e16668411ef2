#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>

// The build identity: version name, build number and source commit.
class AppVersion {
public:
    AppVersion(QString versionName, QString buildNumber, QString commit)
        : m_versionName(std::move(versionName)),
          m_buildNumber(std::move(buildNumber)),
          m_commit(std::move(commit))
    {}

    // This build's identity.
    static AppVersion current();
    static QCoro::Task<AppVersion> load();

    // The build's constants.
    static QString buildNumberConstant();
    static QString commitConstant();

    const QString &versionName() const { return m_versionName; }
    const QString &buildNumber() const { return m_buildNumber; }
    const QString &commit() const { return m_commit; }

    // Version name, then the non-empty build number and commit, joined with "+".
    QString display() const;
    QVariantMap analyticsParameters() const;

private:
    QString m_versionName;
    QString m_buildNumber;
    QString m_commit;
};
