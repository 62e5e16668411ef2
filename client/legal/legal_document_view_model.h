#pragma once

#include "legal_document.h"

#include <QObject>
#include <QQuickTextDocument>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One legal document as its page shows it: the title and the text, loaded once.
class LegalDocumentViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The document to show.
    Q_PROPERTY(LegalDocument::Document document READ document WRITE setDocument NOTIFY documentChanged)
    // The localised title.
    Q_PROPERTY(QString title READ title NOTIFY documentChanged)
    // Loading, Loaded or Failed.
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The document's text as stored (Markdown source, not rendered).
    Q_PROPERTY(QString text READ text NOTIFY statusChanged)
    // Why loading failed.
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
public:
    enum Status { Loading, Loaded, Failed };
    Q_ENUM(Status)

    explicit LegalDocumentViewModel(QObject *parent = nullptr) : QObject(parent) {}

    LegalDocument::Document document() const { return m_document; }
    void setDocument(LegalDocument::Document document);
    QString title() const;
    Status status() const { return m_status; }
    const QString &text() const { return m_text; }
    const QString &errorText() const { return m_errorText; }

    // Loads the text of a file; the document setter calls it with the document's asset.
    void loadFrom(const QString &path);

    static constexpr int kLineHeightPercent = 145;
    // Spaces the lines of the page's text 1.45 apart; again after every new text.
    Q_INVOKABLE void spaceLines(QQuickTextDocument *document) const;

signals:
    void documentChanged();
    void statusChanged();

private:
    LegalDocument::Document m_document = LegalDocument::Privacy;
    bool m_loadStarted = false;
    Status m_status = Loading;
    QString m_text;
    QString m_errorText;
};
