#pragma once

#include "components/confirm_dialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class AppIconController;
class ProxyLinkSheetState;
class QQuickItem;
struct ThemePack;

// The proxy link sheet's answer; none when it was dismissed.
enum class ProxyLinkAction { Cancel = 0, Add = 1 };

// What the view that opened a link supplies: whether it is still shown, its dialogs, its
// toasts, and the appearance a theme pack changes.
class LinkContext {
public:
    virtual ~LinkContext() = default;

    virtual bool isMounted() const = 0;
    // A yes-or-no question; the message is a key or a ready text.
    virtual QCoro::Task<bool> confirm(QString titleKey, ConfirmDialogOptions options) = 0;
    virtual void toast(const QString &key) = 0;
    virtual QCoro::Task<std::optional<ProxyLinkAction>> showProxySheet(ProxyLinkSheetState *state) = 0;
    // Throws when the appearance cannot be changed here.
    virtual QCoro::Task<> applyThemePack(ThemePack pack) = 0;

    // The link came from outside the app (its command line, a later start): whatever it would
    // hand to the system is asked about first.
    bool fromOutside() const { return m_fromOutside; }
    void setFromOutside(bool fromOutside) { m_fromOutside = fromOutside; }

private:
    bool m_fromOutside = false;
};

// The context of a view item: its window's dialogs, toasts and the current theme.
class ItemLinkContext : public LinkContext {
public:
    explicit ItemLinkContext(QQuickItem *item, AppIconController *appIcon = nullptr);
    static std::shared_ptr<LinkContext> of(QQuickItem *item, AppIconController *appIcon = nullptr);

    bool isMounted() const override;
    QCoro::Task<bool> confirm(QString titleKey, ConfirmDialogOptions options) override;
    void toast(const QString &key) override;
    QCoro::Task<std::optional<ProxyLinkAction>> showProxySheet(ProxyLinkSheetState *state) override;
    QCoro::Task<> applyThemePack(ThemePack pack) override;

private:
    QPointer<QQuickItem> m_item;
    QPointer<AppIconController> m_appIcon;
};
