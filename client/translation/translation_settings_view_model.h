#pragma once

#include "translation_provider.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class TranslationController;

// The translation settings page: the switch, the service and the target language of the
// app's one translation controller, followed live. The host is asked once per page which
// on-device services it has; until it answers the picker lists the others.
class TranslationSettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Translation is offered in the conversation.
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    // The string key of the current service's label.
    Q_PROPERTY(QString providerLabelKey READ providerLabelKey NOTIFY changed)
    // The string key of the target language's label.
    Q_PROPERTY(QString targetLabelKey READ targetLabelKey NOTIFY changed)
    // The service picker's rows: {key, labelKey, selected}.
    Q_PROPERTY(QVariantList providers READ providers NOTIFY providersChanged)
    // The target picker's rows: {code, labelKey, selected}.
    Q_PROPERTY(QVariantList languages READ languages NOTIFY changed)
public:
    // controller: nullptr for the shared one.
    explicit TranslationSettingsViewModel(QObject *parent = nullptr);
    explicit TranslationSettingsViewModel(TranslationController *controller, QObject *parent = nullptr);

    bool enabled() const;
    void setEnabled(bool on);
    QString providerLabelKey() const;
    QString targetLabelKey() const;
    QVariantList providers() const;
    QVariantList languages() const;

    // Asks the host for its on-device services, once for the life of the page.
    Q_INVOKABLE void loadProviders();
    // A picker row's choice (its key or code).
    Q_INVOKABLE void pickProvider(const QString &key);
    Q_INVOKABLE void pickLanguage(const QString &code);

    // The providers the picker lists given the host's on-device services.
    static QList<TranslationProvider> listed(const QList<TranslationProvider> &available);

signals:
    void changed();
    void providersChanged();

private:
    void attach(TranslationController *controller);
    TranslationController &controller() const;
    QCoro::Task<> fetchAvailable();

    QPointer<TranslationController> m_controller;
    std::optional<QList<TranslationProvider>> m_available;
    bool m_asked = false;
};
