#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The legal documents that the app carries.
namespace LegalDocument {
Q_NAMESPACE
QML_ELEMENT

enum Document { Privacy, Terms, Licenses };
Q_ENUM_NS(Document)

// String-table key of the document's title.
QString titleKey(Document document);
// The document's text file among the app's resources.
QString assetPath(Document document);

} // namespace LegalDocument
