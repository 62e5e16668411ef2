#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The about screen: the version line and the link rows. Addresses are deployment settings;
// a row whose address is not set is not shown.
class AboutViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The version text; empty until known.
    Q_PROPERTY(QString version READ version WRITE setVersion NOTIFY versionChanged)
    // The first card's rows: {id, titleKey, value}.
    Q_PROPERTY(QVariantList linkRows READ linkRows NOTIFY linksChanged)
    // The second card's rows: review, the three legal documents, the contact address.
    Q_PROPERTY(QVariantList moreRows READ moreRows NOTIFY linksChanged)
public:
    struct Links {
        QString website; // host, no scheme
        QString channel; // public link, no scheme
        QString repository; // address, no scheme
        QString email;
    };

    explicit AboutViewModel(QObject *parent = nullptr);

    void setLinks(Links links);
    QString version() const { return m_version; }
    void setVersion(const QString &version);
    QVariantList linkRows() const;
    QVariantList moreRows() const;

    // A row's action: a link opens through linkRequested, the contact row the mail handler,
    // the review row reviewRequested, a document documentRequested.
    Q_INVOKABLE void activate(const QString &id);

signals:
    void versionChanged();
    void linksChanged();
    void linkRequested(const QString &url);
    void mailRequested(const QString &url);
    void reviewRequested();
    // 0 privacy, 1 terms, 2 licences (the legal document enumeration).
    void documentRequested(int document);

private:
    Links m_links;
    QString m_version;
};
