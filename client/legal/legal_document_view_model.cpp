/*
 * Reads a bundled legal text into memory and reports progress through status signals. Setting the
 * document announces it, so the title is read again, and then loads its asset synchronously:
 * Loading is signalled first, then Loaded or Failed.
 */
#include "legal_document_view_model.h"

#include "l10n/app_strings.h"

#include <QFile>
#include <QLoggingCategory>
#include <QQuickTextDocument>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

Q_LOGGING_CATEGORY(lcLegal, "vesk.legal")

void LegalDocumentViewModel::setDocument(LegalDocument::Document document)
{
    // Privacy is also the initial value, so without the flag a first request for it would count as
    // unchanged and load nothing.
    if (m_loadStarted && document == m_document)
        return;
    m_document = document;
    emit documentChanged();
    loadFrom(LegalDocument::assetPath(document));
}

QString LegalDocumentViewModel::title() const { return AppStrings::t(LegalDocument::titleKey(m_document)); }

void LegalDocumentViewModel::loadFrom(const QString &path)
{
    m_loadStarted = true;
    m_status = Loading;
    m_text.clear();
    m_errorText.clear();
    emit statusChanged();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcLegal) << "legal text not loaded:" << path << file.errorString();
        m_errorText = QStringLiteral("Unable to load asset: ") + path;
        m_status = Failed;
    } else {
        m_text = QString::fromUtf8(file.readAll());
        m_status = Loaded;
    }
    emit statusChanged();
}

void LegalDocumentViewModel::spaceLines(QQuickTextDocument *document) const
{
    QTextDocument *text = document ? document->textDocument() : nullptr;
    if (!text)
        return;
    QTextBlockFormat spaced;
    spaced.setLineHeight(kLineHeightPercent, QTextBlockFormat::ProportionalHeight);
    QTextCursor cursor(text);
    cursor.select(QTextCursor::Document);
    // Merging changes the line height alone and keeps each block's other formatting.
    cursor.mergeBlockFormat(spaced);
}
