#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>

class Preferences;
class QQuickItem;

// Shows, once per installation and 3 seconds after the main view is made, a small sheet
// that points to three of the app's own features. The sheet itself is a view of the main
// view, shown while `sheetShown`.
class GrowthFeaturesPrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the main tab view model hands it out")
    // The sheet is on screen.
    Q_PROPERTY(bool sheetShown READ sheetShown NOTIFY sheetShownChanged)
public:
    static inline const char *const kSeenKey = "growthFeatures.promptSeen";

    static GrowthFeaturesPrompt &instance();
    // prefs: nullptr reads the shared store when it is needed.
    explicit GrowthFeaturesPrompt(std::shared_ptr<Preferences> prefs = nullptr, QObject *parent = nullptr);

    // Idempotent; the sheet is tried once per run, over the context's window.
    void start(QQuickItem *context);
    bool isStarted() const { return m_started; }
    bool sheetShown() const { return m_showing; }

    // The sheet closed; a tile key ("cleanMode", "proxy", "summary") or empty for "Not now".
    // The tile's page is asked for after the sheet has gone.
    Q_INVOKABLE void closeSheet(const QString &tile);

signals:
    void sheetShownChanged();
    void sheetClosed(const QString &tile);
    // Open the page of a tile on the shown navigator.
    void pageRequested(const QString &tile);

private:
    QCoro::Task<> schedule();
    Preferences &prefs() const;

    std::shared_ptr<Preferences> m_prefs;
    QPointer<QQuickItem> m_context;
    bool m_started = false;
    bool m_showing = false;
};
