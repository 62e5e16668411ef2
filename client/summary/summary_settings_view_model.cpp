/*
 * Keeps editable copies of the controller's address, model and key, and writes them back after
 * each edit. attach() fills the copies once; a setter then stores the new text, emits
 * fieldsChanged() and calls save(). m_editingCustomKey decides whether the key copy is live, so
 * the built-in key is neither loaded into the field nor saved from it.
 */
#include "summary_settings_view_model.h"

#include "summary_controller.h"

SummarySettingsViewModel::SummarySettingsViewModel(QObject *parent) : QObject(parent)
{
    attach(&SummaryController::shared());
}

SummarySettingsViewModel::SummarySettingsViewModel(SummaryController *controller, QObject *parent) : QObject(parent)
{
    attach(controller ? controller : &SummaryController::shared());
}

void SummarySettingsViewModel::attach(SummaryController *controller)
{
    m_controller = controller;
    m_baseUrl = controller->baseUrl();
    m_model = controller->model();
    m_editingCustomKey = !controller->isUsingBuiltinApiKey();
    m_apiKey = m_editingCustomKey ? controller->apiKey().value_or(QString()) : QString();
    // Only the signals are relayed. The copies are not read again, so the controller's form of a
    // value does not replace the text while it is being typed.
    connect(controller, &SummaryController::changed, this, [this] {
        emit enabledChanged();
        emit fieldsChanged();
    });
}

SummaryController &SummarySettingsViewModel::controller() const
{
    // The QPointer turns null if the controller is destroyed, and the shared one then takes over.
    return m_controller ? *m_controller : SummaryController::shared();
}

bool SummarySettingsViewModel::enabled() const { return controller().enabled(); }

void SummarySettingsViewModel::setEnabled(bool on) { controller().setEnabled(on); }

bool SummarySettingsViewModel::showsBuiltinKey() const
{
    return controller().isUsingBuiltinApiKey() && !m_editingCustomKey;
}

QString SummarySettingsViewModel::defaultBaseUrl() const { return controller().defaultBaseUrl(); }

void SummarySettingsViewModel::setBaseUrlText(const QString &text)
{
    if (text == m_baseUrl)
        return;
    m_baseUrl = text;
    emit fieldsChanged();
    save();
}

void SummarySettingsViewModel::setApiKeyText(const QString &text)
{
    // The mask takes no typing until tapped.
    if (text == m_apiKey || showsBuiltinKey())
        return;
    m_apiKey = text;
    emit fieldsChanged();
    save();
}

void SummarySettingsViewModel::setModelText(const QString &text)
{
    if (text == m_model)
        return;
    m_model = text;
    emit fieldsChanged();
    save();
}

void SummarySettingsViewModel::save()
{
    SummaryController &c = controller();
    c.setBaseUrl(m_baseUrl);
    c.setModel(m_model);
    // An empty key field keeps the stored key; only restoring the defaults drops it.
    if (m_editingCustomKey && !m_apiKey.trimmed().isEmpty())
        c.setApiKey(m_apiKey.trimmed());
    // An edit that leaves the controller configured also switches the feature on.
    if (c.isConfigured())
        c.setEnabled(true);
}

void SummarySettingsViewModel::beginCustomKeyEdit()
{
    if (!showsBuiltinKey())
        return;
    // Nothing is saved yet: the controller goes on using the built-in key until a non-blank key is
    // typed.
    m_editingCustomKey = true;
    m_apiKey.clear();
    emit fieldsChanged();
}

void SummarySettingsViewModel::restoreDefaults()
{
    // The controller has to be reset first, since the copies are then reloaded from it.
    controller().restoreDefaults();
    syncFromController();
}

void SummarySettingsViewModel::syncFromController()
{
    SummaryController &c = controller();
    m_baseUrl = c.baseUrl();
    m_model = c.model();
    m_editingCustomKey = !c.isUsingBuiltinApiKey();
    m_apiKey = m_editingCustomKey ? c.apiKey().value_or(QString()) : QString();
    emit fieldsChanged();
    emit enabledChanged();
}
