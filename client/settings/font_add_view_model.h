#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The add-font page: every installed family and every family of the web-font catalogue,
// filtered by a search. An installed family is picked at once; a catalogue family only once
// its file has loaded, one download at a time.
class FontAddViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // True until the list is built.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The rows the search shows: {label, family, status, isGoogle, downloading, failed}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The search text, trimmed.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)

public:
    struct Candidate {
        QString family;
        bool isGoogle = false;
        bool downloaded = false;
        int priority = 0;
    };

    explicit FontAddViewModel(QObject *parent = nullptr);

    bool loading() const { return !m_candidates; }
    QVariantList rows() const;
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    const std::optional<QList<Candidate>> &candidates() const { return m_candidates; }

    // The rank of an installed family among the popular ones; 21 for the rest.
    static int popularPriority(const QString &family);
    // Installed first, then the catalogue; each by rank, then by name.
    static QList<Candidate> sorted(const QStringList &installed, const QStringList &catalog,
                                   const QSet<QString> &downloaded);

    // Builds the list once; the page calls it when shown.
    Q_INVOKABLE void start();
    // A row of the shown rows.
    Q_INVOKABLE void choose(int row);

signals:
    void changed();
    // The family as the chain stores it: the plain name, or "google:" and the family.
    void picked(const QString &family);

private:
    QList<Candidate> shown() const;
    QCoro::Task<> build();
    QCoro::Task<> download(QString family);

    std::optional<QList<Candidate>> m_candidates;
    QString m_query;
    QString m_loadingFamily;
    QString m_failedFamily;
    bool m_started = false;
};
