/*
 * Keeps the icon choice in step between the stored preference and the host, which is reached over
 * a method channel. initialize() starts from the stored key and then lets the host's answer
 * override it; setVariant() shows the new icon at once and stores it once the host has accepted
 * it. Both are coroutines that may resume after the controller has been destroyed, so they hold a
 * QPointer to themselves and check it before touching members again.
 */
#include "app_icon_controller.h"

#include "platform/method_channel.h"
#include "platform/preferences.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcSettings, "vesk.settings")

namespace {
MethodChannel channel() { return MethodChannel(QStringLiteral("vesk/app_icon")); }

// The QPointer turns null when its controller is destroyed, so current() never hands out a
// dangling pointer.
QPointer<AppIconController> &currentController()
{
    static QPointer<AppIconController> controller;
    return controller;
}
} // namespace

AppIconController::AppIconController(std::shared_ptr<Preferences> prefs, QObject *parent)
    : QObject(parent),
      m_prefs(std::move(prefs))
{
    currentController() = this;
}

AppIconController::~AppIconController() = default;

AppIconController *AppIconController::current() { return currentController().data(); }

QCoro::Task<> AppIconController::initialize()
{
    QPointer<AppIconController> self(this);
    m_variant = AppIconVariant::fromKey(m_prefs->getString(preferenceKey()).value_or(QString()));
    try {
        // Both answers are awaited before a member changes: if either call throws, the stored
        // variant stays and switching is reported as unsupported.
        const QVariant supported = co_await channel().invokeMethod(QStringLiteral("isSupported"));
        const QVariant current = co_await channel().invokeMethod(QStringLiteral("currentIcon"));
        if (!self)
            co_return;
        m_supported = supported.typeId() == QMetaType::Bool && supported.toBool();
        if (current.typeId() == QMetaType::QString && !current.toString().isEmpty())
            m_variant = AppIconVariant::fromKey(current.toString());
        // Written back so that the preference follows the host; a key the table does not know is
        // stored as "default".
        m_prefs->setString(preferenceKey(), AppIconVariant::key(m_variant));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        qCInfo(lcSettings) << "app icon channel unavailable:" << error.what();
        m_supported = false;
    }
    emit changed();
}

QCoro::Task<bool> AppIconController::setVariant(AppIconVariant::Value variant)
{
    if (m_busy || variant == m_variant)
        co_return true;
    QPointer<AppIconController> self(this);
    const AppIconVariant::Value previous = m_variant;
    m_variant = variant;
    // Set before the call suspends, so a second tap meanwhile sends nothing.
    m_busy = true;
    emit changed();
    bool ok = true;
    QVariantMap arguments;
    arguments.insert(QString::fromLatin1("name"), AppIconVariant::key(variant));
    const QString method = QString::fromLatin1("setIcon");
    try {
        co_await channel().invokeMethod(method, arguments);
    } catch (const std::exception &error) {
        qCInfo(lcSettings) << "app icon switch refused:" << error.what();
        ok = false;
    }
    if (!self)
        co_return ok;
    if (ok) {
        m_prefs->setString(preferenceKey(), AppIconVariant::key(variant));
    } else {
        m_variant = previous;
    }
    m_busy = false;
    emit changed();
    co_return ok;
}
