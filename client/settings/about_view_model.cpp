/*
 * Supplies the rows of the about screen and turns the id of an activated row into a signal. The
 * addresses start from build-time macros and can be replaced through setLinks, whose signal makes
 * both row lists be read again. The row builders leave out an entry whose address is empty, and
 * activate repeats that test, so ids and conditions have to agree between them.
 */
#include "about_view_model.h"

#include <QDesktopServices>
#include <QUrl>
#include <QVariantMap>

#ifndef VESK_ABOUT_WEBSITE
// A build can define this and the macros below itself; the value must be a string literal, since
// the constructor passes it to QStringLiteral.
#define VESK_ABOUT_WEBSITE ""
#endif
#ifndef VESK_ABOUT_CHANNEL
#define VESK_ABOUT_CHANNEL ""
#endif
#ifndef VESK_ABOUT_REPOSITORY
#define VESK_ABOUT_REPOSITORY ""
#endif
#ifndef VESK_SUPPORT_EMAIL
#define VESK_SUPPORT_EMAIL ""
#endif

namespace {

// The map keys are what QML reads by name, so renaming one here breaks the rows without a compile
// error.
QVariantMap row(const char *id, const QString &titleKey, const QString &value)
{
    return {{QStringLiteral("id"), QString::fromLatin1(id)},
            {QStringLiteral("titleKey"), titleKey},
            {QStringLiteral("value"), value}};
}

} // namespace

AboutViewModel::AboutViewModel(QObject *parent)
    : QObject(parent),
      m_links{QStringLiteral(VESK_ABOUT_WEBSITE), QStringLiteral(VESK_ABOUT_CHANNEL),
              QStringLiteral(VESK_ABOUT_REPOSITORY), QStringLiteral(VESK_SUPPORT_EMAIL)}
{}

void AboutViewModel::setLinks(Links links)
{
    // Unlike setVersion this does not compare first, so setting equal links notifies again.
    m_links = std::move(links);
    emit linksChanged();
}

void AboutViewModel::setVersion(const QString &version)
{
    if (version == m_version)
        return;
    m_version = version;
    emit versionChanged();
}

QVariantList AboutViewModel::linkRows() const
{
    QVariantList out;
    if (!m_links.website.isEmpty())
        out << row("website", QStringLiteral("aboutWebsite"), m_links.website);
    if (!m_links.channel.isEmpty())
        out << row("channel", QStringLiteral("aboutTelegramChannel"), m_links.channel);
    if (!m_links.repository.isEmpty())
        out << row("repository", QStringLiteral("GitHub"), m_links.repository);
    return out;
}

QVariantList AboutViewModel::moreRows() const
{
    // These four rows need no address and carry an empty value; only the contact row depends on a
    // setting.
    QVariantList out{row("review", QStringLiteral("rateAppTitle"), QString()),
                     row("privacy", QStringLiteral("aboutPrivacyPolicy"), QString()),
                     row("terms", QStringLiteral("aboutTermsOfService"), QString()),
                     row("licenses", QStringLiteral("aboutOpenSourceLicenses"), QString())};
    if (!m_links.email.isEmpty())
        out << row("contact", QStringLiteral("aboutContact"), m_links.email);
    return out;
}

void AboutViewModel::activate(const QString &id)
{
    // Addresses are kept without a scheme; one stored with it would get it twice.
    const auto https = [](const QString &address) { return QStringLiteral("https://") + address; };
    // An id that matches no branch, or a link whose address is empty, emits nothing. The document
    // numbers must stay in step with the legal document enumeration.
    if (id == QLatin1String("website") && !m_links.website.isEmpty())
        emit linkRequested(https(m_links.website));
    else if (id == QLatin1String("channel") && !m_links.channel.isEmpty())
        emit linkRequested(https(m_links.channel));
    else if (id == QLatin1String("repository") && !m_links.repository.isEmpty())
        emit linkRequested(https(m_links.repository));
    else if (id == QLatin1String("review"))
        emit reviewRequested();
    else if (id == QLatin1String("privacy"))
        emit documentRequested(0);
    else if (id == QLatin1String("terms"))
        emit documentRequested(1);
    else if (id == QLatin1String("licenses"))
        emit documentRequested(2);
    else if (id == QLatin1String("contact") && !m_links.email.isEmpty()) {
        // Scheme and path are set separately, which gives "mailto:" followed directly by the
        // address, without slashes.
        QUrl url;
        url.setScheme(QStringLiteral("mailto"));
        url.setPath(m_links.email);
        // Emitted before the handler is called, so the signal goes out whether or not opening
        // succeeds.
        emit mailRequested(url.toString());
        // A failure of the mail handler is not shown.
        QDesktopServices::openUrl(url);
    }
}
