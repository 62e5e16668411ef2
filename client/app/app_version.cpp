/*
 * Builds the version identity from macros fixed at compile time, so repeated reads agree; load()
 * offers the same value to callers that await it.
 */
#include "app_version.h"

#include <QStringList>

AppVersion AppVersion::current()
{
    return AppVersion(QStringLiteral(VESK_VERSION_NAME), buildNumberConstant(), commitConstant());
}

QCoro::Task<AppVersion> AppVersion::load() { co_return current(); }

QString AppVersion::buildNumberConstant() { return QStringLiteral(VESK_BUILD_NUMBER); }

QString AppVersion::commitConstant() { return QStringLiteral(VESK_GIT_COMMIT); }

QString AppVersion::display() const
{
    // Empty parts are skipped so that no stray plus appears: 1.2, 45 and abc give 1.2+45+abc, and
    // without a build number 1.2+abc.
    QStringList parts{m_versionName};
    if (!m_buildNumber.isEmpty())
        parts << m_buildNumber;
    if (!m_commit.isEmpty())
        parts << m_commit;
    return parts.join(u'+');
}

QVariantMap AppVersion::analyticsParameters() const
{
    return {
        {QStringLiteral("app_display_version"), display()},
        {QStringLiteral("app_version_name"), m_versionName},
        {QStringLiteral("app_build_number"), m_buildNumber},
        {QStringLiteral("git_commit"), m_commit},
    };
}
