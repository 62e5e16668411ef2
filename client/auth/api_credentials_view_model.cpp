/*
 * Holds the credential edits in memory between one read and one write of the stored record. load()
 * fills the fields and ends the loading state that blocks save(); save() writes a trimmed copy
 * and, on success, closes the screen. Both run as coroutines, so after waiting they check that the
 * object still exists and has not closed.
 */
#include "api_credentials_view_model.h"

#include "api_credentials_config.h"
#include "verification_code_rules.h"

#include "l10n/app_strings.h"

#include <QPointer>

namespace {
// A positive decimal id, else 0.
int parsedId(const QString &text)
{
    bool ok = false;
    // Text beyond the int range fails too: "2147483648" gives 0, while "007" gives 7.
    const int id = text.trimmed().toInt(&ok, 10);
    return ok ? id : 0;
}
} // namespace

ApiCredentialsViewModel::ApiCredentialsViewModel(QObject *parent) : QObject(parent) {}

void ApiCredentialsViewModel::setPage(QQuickItem *page)
{
    if (page == m_pagePrompts.page())
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

void ApiCredentialsViewModel::setEnabled(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    emit changed();
}

void ApiCredentialsViewModel::setApiIdText(const QString &text)
{
    const QString digits = filterCode(text, true, 0);
    if (digits == m_apiIdText) {
        // The field may still show the dropped characters.
        if (digits != text)
            emit changed();
        return;
    }
    m_apiIdText = digits;
    emit changed();
}

void ApiCredentialsViewModel::setApiHashText(const QString &text)
{
    if (text == m_apiHashText)
        return;
    m_apiHashText = text;
    emit changed();
}

bool ApiCredentialsViewModel::valid() const
{
    // With the switch off the fields don't matter, so credentials can be turned off while they are
    // empty.
    if (!m_enabled)
        return true;
    return parsedId(m_apiIdText) > 0 && !m_apiHashText.trimmed().isEmpty();
}

QString ApiCredentialsViewModel::apiIdError() const
{
    // An empty field is unfinished rather than wrong, so it shows no error; "0" does.
    if (!m_enabled || m_apiIdText.trimmed().isEmpty() || parsedId(m_apiIdText) > 0)
        return {};
    return AppStrings::t(QStringLiteral("apiCredentialsIdInvalid"));
}

void ApiCredentialsViewModel::load() { runLoad(); }

QCoro::Task<> ApiCredentialsViewModel::runLoad()
{
    QPointer<ApiCredentialsViewModel> self(this);
    const ApiCredentialsConfig config = co_await ApiCredentialsConfig::load(m_prefs);
    if (!self || m_closed)
        co_return;
    // A stored id of 0 becomes an empty field, because "0" would show as an error.
    m_apiIdText = config.apiId > 0 ? QString::number(config.apiId) : QString();
    m_apiHashText = config.apiHash;
    m_enabled = config.enabled;
    m_loading = false;
    emit changed();
}

void ApiCredentialsViewModel::save()
{
    if (!valid() || m_saving || m_loading)
        return;
    runSave();
}

QCoro::Task<> ApiCredentialsViewModel::runSave()
{
    QPointer<ApiCredentialsViewModel> self(this);
    m_saving = true;
    emit changed();
    // The values are copied before the wait, so edits made during the save are not written.
    ApiCredentialsConfig config;
    config.enabled = m_enabled;
    config.apiId = parsedId(m_apiIdText);
    config.apiHash = m_apiHashText.trimmed();
    QString failure;
    try {
        co_await ApiCredentialsConfig::save(config, m_prefs);
    } catch (const std::exception &error) {
        failure = failureText(error);
        if (failure.isEmpty())
            failure = AppStrings::t(QStringLiteral("apiCredentialsSaveFailed"));
    }
    if (!self || m_closed)
        co_return;
    if (!failure.isEmpty()) {
        // The screen stays open with the edits, and Save works again.
        m_saving = false;
        emit changed();
        prompts().toast(failure);
        co_return;
    }
    emit saved();
    // A slot on saved() may have deleted this object.
    if (self)
        close(true);
}

void ApiCredentialsViewModel::back() { close(QVariant()); }

void ApiCredentialsViewModel::close(const QVariant &result)
{
    if (m_closed)
        return;
    // Set before the signal, so a slot that calls back() gets no second close.
    m_closed = true;
    emit closeRequested(result);
}
