#pragma once

#include "theme/appearance_options.h"
#include "theme/theme_controller.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The code-font page: three built-in choices, the monospaced families of the web-font
// catalogue and the installed families that look monospaced, the current one checked. A
// tap is stored at once; a catalogue family then loads with its progress and failure shown.
class MonospaceFontPickerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // {label, family, status, selected, downloading, failed}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    struct Candidate {
        QString label;
        QString family;
        // "appearanceSystem" or "Google".
        QString source;
        std::optional<AppMonospaceFontChoice::Value> choice;
        bool isGoogle = false;
        bool downloaded = false;
        int priority = 0;
        // "choice:<name>", "google:<family>" or "system:<family>".
        QString selectionKey() const;
    };

    explicit MonospaceFontPickerViewModel(QObject *parent = nullptr);

    void setTheme(ThemeController *theme);

    bool loading() const { return !m_candidates; }
    QVariantList rows() const;
    const std::optional<QList<Candidate>> &candidates() const { return m_candidates; }
    QString loadingFamily() const { return m_loadingFamily; }
    QString failedFamily() const { return m_failedFamily; }

    static bool isSystemMonospaceFamily(const QString &family);
    static int systemMonospacePriority(const QString &family);
    // The list as the page shows it.
    static QList<Candidate> build(const QStringList &installed, const QStringList &catalog,
                                  const QSet<QString> &downloaded);
    // The key of the current choice.
    QString selectedKey() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void choose(int row);

signals:
    void changed();

private:
    ThemeController *theme() const;
    QCoro::Task<> buildList();
    QCoro::Task<> track(QString family);

    QPointer<ThemeController> m_theme;
    QMetaObject::Connection m_connection;
    std::optional<QList<Candidate>> m_candidates;
    QString m_loadingFamily;
    QString m_failedFamily;
    bool m_started = false;
};
