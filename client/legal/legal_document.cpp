/*
 * Maps each legal document to its title key and its Markdown resource; a new enum value needs a
 * case in both switches.
 */
#include "legal_document.h"

namespace LegalDocument {

QString titleKey(Document document)
{
    switch (document) {
    case Privacy:
        return QStringLiteral("aboutPrivacyPolicy");
    case Terms:
        return QStringLiteral("aboutTermsOfService");
    case Licenses:
        return QStringLiteral("aboutOpenSourceLicenses");
    }
    // Reached just for a value outside the enum, which gives an empty key.
    return {};
}

QString assetPath(Document document)
{
    switch (document) {
    case Privacy:
        return QStringLiteral(":/assets/legal/privacy_policy.md");
    case Terms:
        return QStringLiteral(":/assets/legal/terms_of_service.md");
    case Licenses:
        return QStringLiteral(":/assets/legal/open_source_licenses.md");
    }
    return {};
}

} // namespace LegalDocument
