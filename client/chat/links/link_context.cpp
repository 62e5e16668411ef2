/*
 * Carries out what a link needs from the view it was opened in: dialogs, toasts, the proxy sheet
 * and theme changes. The item is held weakly, so a context may outlive its view; the dialogs,
 * toasts and sheet then do nothing and report no answer. The sheet and its caller communicate
 * through the shared ProxyLinkSheetState.
 */
#include "link_context.h"

#include "proxy_link_sheet_state.h"

#include "components/toast.h"
#include "platform/app_errors.h"
#include "platform/preferences.h"
#include "settings/app_icon_controller.h"
#include "settings/theme_pack.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

// The category itself is defined in link_handler.cpp, so both files log under one name.
Q_DECLARE_LOGGING_CATEGORY(lcLinks)

ItemLinkContext::ItemLinkContext(QQuickItem *item, AppIconController *appIcon) : m_item(item), m_appIcon(appIcon) {}

std::shared_ptr<LinkContext> ItemLinkContext::of(QQuickItem *item, AppIconController *appIcon)
{
    return std::make_shared<ItemLinkContext>(item, appIcon);
}

// The QPointer turns null when the item is deleted; an item that is in no window counts as gone
// too.
bool ItemLinkContext::isMounted() const { return m_item && m_item->window(); }

QCoro::Task<bool> ItemLinkContext::confirm(QString titleKey, ConfirmDialogOptions options)
{
    if (!isMounted())
        co_return false;
    co_return co_await confirmDialog(m_item, titleKey, options);
}

void ItemLinkContext::toast(const QString &key)
{
    if (isMounted())
        showToast(m_item, key);
}

QCoro::Task<std::optional<ProxyLinkAction>> ItemLinkContext::showProxySheet(ProxyLinkSheetState *state)
{
    if (!isMounted())
        co_return std::nullopt;
    QQmlEngine *engine = qmlEngine(m_item);
    if (!engine)
        co_return std::nullopt;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Chat/Links/ProxyLinkSheet.qml")));
    if (!component.isReady()) {
        // Creating from a component that did not load crashes; say why instead.
        qCWarning(lcLinks) << QStringLiteral("proxy link sheet did not load:") << component.errorString();
        co_return std::nullopt;
    }
    QQuickItem *parent = m_item->window()->contentItem();
    // Weak, because the popup may be destroyed while the coroutine waits for the answer.
    QPointer<QObject> popup
        = component.createWithInitialProperties({{QStringLiteral("state"), QVariant::fromValue(state)},
                                                 {QStringLiteral("parent"), QVariant::fromValue(parent)}},
                                                qmlContext(m_item));
    if (!popup) {
        qCWarning(lcLinks) << QStringLiteral("proxy link sheet did not load:") << component.errorString();
        co_return std::nullopt;
    }
    popup->setParent(parent);
    QMetaObject::invokeMethod(popup, "open");
    // The state is asked first: had it been answered while the popup opened, finished would
    // already have been emitted and waiting for it would not end.
    const int answer = state->isAnswered() ? state->answer() : co_await qCoro(state, &ProxyLinkSheetState::finished);
    if (popup)
        popup->deleteLater();
    // Just the two known numbers become actions; any other answer counts as dismissed.
    if (answer == int(ProxyLinkAction::Add))
        co_return ProxyLinkAction::Add;
    if (answer == int(ProxyLinkAction::Cancel))
        co_return ProxyLinkAction::Cancel;
    co_return std::nullopt;
}

QCoro::Task<> ItemLinkContext::applyThemePack(ThemePack pack)
{
    ThemeController *theme = ThemeController::current();
    DisplaySettings *display = DisplaySettings::current();
    if (!theme || !display)
        throw StateError(QStringLiteral("no appearance settings to apply a theme pack to"));
    // Without a controller from the caller, or when that one has been deleted, a temporary one is
    // made. It is declared out here so that it lives until apply() has finished.
    std::unique_ptr<AppIconController> ownIcon;
    AppIconController *icon = m_appIcon;
    if (!icon) {
        ownIcon = std::make_unique<AppIconController>(Preferences::shared());
        icon = ownIcon.get();
    }
    co_await pack.apply(*theme, *display, *icon);
}
