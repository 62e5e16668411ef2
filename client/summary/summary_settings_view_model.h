#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "summary_controller.h"

// The summary settings page: the switch and the three fields, each keystroke saved into the
// controller. The fields keep what the user typed; the controller holds the normalised
// values. The default key is never shown: its field is a read-only mask until tapped.
class SummarySettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The feature switch.
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    // The three fields' texts.
    Q_PROPERTY(QString baseUrlText READ baseUrlText WRITE setBaseUrlText NOTIFY fieldsChanged)
    Q_PROPERTY(QString apiKeyText READ apiKeyText WRITE setApiKeyText NOTIFY fieldsChanged)
    Q_PROPERTY(QString modelText READ modelText WRITE setModelText NOTIFY fieldsChanged)
    // The key field shows the default-key mask (read-only) rather than the user's own key.
    Q_PROPERTY(bool showsBuiltinKey READ showsBuiltinKey NOTIFY fieldsChanged)
    // The deployment's base address, the base field's hint.
    Q_PROPERTY(QString defaultBaseUrl READ defaultBaseUrl CONSTANT)
public:
    // controller: nullptr for the shared one.
    explicit SummarySettingsViewModel(QObject *parent = nullptr);
    explicit SummarySettingsViewModel(SummaryController *controller, QObject *parent = nullptr);

    bool enabled() const;
    void setEnabled(bool on);
    QString baseUrlText() const { return m_baseUrl; }
    QString apiKeyText() const { return m_apiKey; }
    QString modelText() const { return m_model; }
    void setBaseUrlText(const QString &text);
    void setApiKeyText(const QString &text);
    void setModelText(const QString &text);
    bool showsBuiltinKey() const;
    QString defaultBaseUrl() const;

    // A tap on the masked key field: an empty field for the user's own key.
    Q_INVOKABLE void beginCustomKeyEdit();
    Q_INVOKABLE void restoreDefaults();

signals:
    void enabledChanged();
    void fieldsChanged();

private:
    void attach(SummaryController *controller);
    SummaryController &controller() const;
    void save();
    void syncFromController();

    QPointer<SummaryController> m_controller;
    QString m_baseUrl;
    QString m_apiKey;
    QString m_model;
    bool m_editingCustomKey = false;
};
