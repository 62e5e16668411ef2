/*
 * Reads the account's default auto-delete time from TDLib and writes back the one picked. load
 * fetches it, and choose is ignored until that has succeeded; choose then checks the new option at
 * once and leaves the request to write, which undoes the choice if the request fails. Both
 * requests are coroutines that may outlive the object, so they look at a QPointer after the wait.
 */
#include "auto_delete_view_model.h"

#include "tdlib/td_error.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcAutoDelete, "vesk.settings.autodelete")

namespace {
// In seconds: off, 1 day, 7 days and 30 days. kLabels is matched to this by index, so both need
// the same order and length.
constexpr int kChoices[] = {0, 86400, 604800, 2592000};
constexpr const char *kLabels[]
    = {"chatInfoAutoDeleteOff", "autoDeleteAfterOneDay", "autoDeleteAfterOneWeek", "autoDeleteAfterOneMonth"};
bool offered(int seconds) { return std::find(std::begin(kChoices), std::end(kChoices), seconds) != std::end(kChoices); }
} // namespace

AutoDeleteViewModel::AutoDeleteViewModel(QObject *parent) : ProfilePageBase(parent) {}

QVariantList AutoDeleteViewModel::options() const
{
    QVariantList out;
    for (int i = 0; i < int(std::size(kChoices)); ++i)
        out << QVariantMap{{QStringLiteral("labelKey"), QString::fromLatin1(kLabels[i])},
                           {QStringLiteral("seconds"), kChoices[i]}};
    return out;
}

void AutoDeleteViewModel::load() { doLoad(); }

QCoro::Task<> AutoDeleteViewModel::doLoad()
{
    QPointer<AutoDeleteViewModel> self(this);
    m_loading = true;
    m_loadFailed = false;
    emit changed();
    std::optional<int> time;
    try {
        const QJsonObject request{{QStringLiteral("@type"), QStringLiteral("getDefaultMessageAutoDeleteTime")}};
        const QJsonObject answer = co_await ask(request);
        // The time is taken from the top level or, failing that, from a nested
        // message_auto_delete_time object; a value that is no number reads as 0, which is off.
        QJsonValue v = answer.value(QStringLiteral("time"));
        if (v.isUndefined())
            v = answer.value(QStringLiteral("message_auto_delete_time")).toObject().value(QStringLiteral("time"));
        time = v.toInt(0);
    } catch (const std::exception &e) {
        qCWarning(lcAutoDelete) << "reading the default auto-delete time failed:" << failureText(e);
    }
    if (!self)
        co_return;
    self->m_loading = false;
    self->m_loadFailed = !time;
    // A stored time outside the choices, such as 172800 (two days), is a successful load with
    // nothing checked.
    self->m_selected = time && offered(*time) ? *time : -1;
    emit self->changed();
}

void AutoDeleteViewModel::choose(int seconds)
{
    if (m_loading || m_loadFailed || !offered(seconds) || seconds == m_selected)
        return;
    const int previous = m_selected;
    m_selected = seconds;
    emit changed();
    write(seconds, previous);
}

QCoro::Task<> AutoDeleteViewModel::write(int seconds, int previous)
{
    QPointer<AutoDeleteViewModel> self(this);
    bool done = false;
    try {
        const QJsonObject time{{QStringLiteral("@type"), QStringLiteral("messageAutoDeleteTime")},
                               {QStringLiteral("time"), seconds}};
        const QJsonObject request{{QStringLiteral("@type"), QStringLiteral("setDefaultMessageAutoDeleteTime")},
                                  {QStringLiteral("message_auto_delete_time"), time}};
        co_await ask(request);
        done = true;
    } catch (const std::exception &e) {
        qCWarning(lcAutoDelete) << "storing the default auto-delete time failed:" << failureText(e);
    }
    if (!self || done)
        co_return;
    // A later choice stays: if a week is refused after a month was picked, m_selected is no longer
    // the week and is left alone.
    if (self->m_selected == seconds)
        self->m_selected = previous;
    self->prompts().toast(QStringLiteral("editProfileSaveFailed"));
    emit self->changed();
}
