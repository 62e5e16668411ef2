/*
 * Turns the icon controller's state into rows for the page and passes taps back to it. A
 * controller that was set explicitly wins; otherwise the current one is looked up on each call,
 * and without either the page shows nothing selected, unsupported and idle. The controller's
 * changed signal is relayed as this object's own, which makes the bound properties read again.
 */
#include "app_icon_settings_view_model.h"

#include "app_icon_controller.h"
#include "app_icon_variant.h"

AppIconSettingsViewModel::AppIconSettingsViewModel(QObject *parent) : QObject(parent) { setController(nullptr); }

void AppIconSettingsViewModel::setController(AppIconController *controller)
{
    // The old connection goes first, or a replaced controller would keep refreshing this page.
    disconnect(m_connection);
    m_controller = controller;
    if (AppIconController *c = this->controller())
        m_connection = connect(c, &AppIconController::changed, this, &AppIconSettingsViewModel::changed);
    emit changed();
}

AppIconController *AppIconSettingsViewModel::controller() const
{
    return m_controller ? m_controller.data() : AppIconController::current();
}

void AppIconSettingsViewModel::setPage(QQuickItem *page)
{
    if (page == m_pagePrompts.page())
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

QVariantList AppIconSettingsViewModel::rows() const
{
    const AppIconController *c = controller();
    QVariantList out;
    for (int i = 0; i < AppIconVariant::kCount; ++i) {
        const auto variant = static_cast<AppIconVariant::Value>(i);
        out << QVariantMap{{QStringLiteral("variant"), i},
                           {QStringLiteral("labelKey"), AppIconVariant::labelKey(variant)},
                           {QStringLiteral("assetPath"), AppIconVariant::assetPath(variant)},
                           {QStringLiteral("selected"), c && c->variant() == variant}};
    }
    return out;
}

bool AppIconSettingsViewModel::supported() const { return controller() && controller()->supported(); }

bool AppIconSettingsViewModel::busy() const { return controller() && controller()->busy(); }

void AppIconSettingsViewModel::choose(int variant)
{
    // The range check comes before the cast to the enum, whose value indexes the icon table: with
    // five icons, 0 to 4 pass.
    if (variant < 0 || variant >= AppIconVariant::kCount || busy())
        return;
    switchTo(variant);
}

QCoro::Task<> AppIconSettingsViewModel::switchTo(int variant)
{
    AppIconController *c = controller();
    if (!c)
        co_return;
    // The page can be closed while the host answers; the toast is then dropped.
    QPointer<AppIconSettingsViewModel> self(this);
    const bool ok = co_await c->setVariant(static_cast<AppIconVariant::Value>(variant));
    if (self && !ok)
        self->prompts().toast(QStringLiteral("appIconChangeFailed"));
}
