#pragma once

#include "components/screen_prompts.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The settings hub's rows and the split shell's layout: whether the hub shows as a master
// list beside a detail pane, the master list's width (dragged, clamped, not stored) and the
// route whose page the pane shows. Width and selection start afresh whenever the layout
// switches.
class SettingsSplitState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The size of the area the settings are shown in.
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal height READ height WRITE setHeight NOTIFY layoutChanged)
    // Master list and detail pane side by side.
    Q_PROPERTY(bool split READ split NOTIFY layoutChanged)
    // The master list's width in the split layout.
    Q_PROPERTY(qreal masterWidth READ masterWidth NOTIFY layoutChanged)
    // The route whose page the detail pane shows; empty for none.
    Q_PROPERTY(QString selectedRoute READ selectedRoute NOTIFY selectedRouteChanged)
    // The hub's rows in display order: {route, titleKey, telegramText, color, icon, card}.
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
    // The hub page, for the log-out question.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
public:
    explicit SettingsSplitState(QObject *parent = nullptr);

    static constexpr qreal kMinMaster = 320;
    static constexpr qreal kMaxMaster = 420;

    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);

    qreal width() const { return m_width; }
    void setWidth(qreal width);
    qreal height() const { return m_height; }
    void setHeight(qreal height);
    bool split() const { return m_split; }
    qreal masterWidth() const;
    QString selectedRoute() const { return m_selected; }
    QVariantList rows() const;

    // The one rule for a split layout: wider than high, the shorter side at least 600.
    Q_INVOKABLE static bool usesSplit(qreal width, qreal height);
    // The master width before any drag: a third of the width within 320..420.
    static qreal defaultMasterWidth(qreal width);

    // A horizontal drag of the divider by dx.
    Q_INVOKABLE void dragBy(qreal dx);
    // The row chosen in the split layout; true when the pane gets a new page (another
    // route), false when the route was already shown and the pane keeps its pages.
    Q_INVOKABLE bool select(const QString &route);

    // The page of a route that the settings hold themselves, else empty: the shell's
    // opener shows the page (or its fallback).
    Q_INVOKABLE static QString pageUrl(const QString &route);
    // The shell's opener target of a route ("AccountBackup"); empty for none. A route the
    // settings do not hold always has one; a held page has one when entries from outside the
    // settings open it too.
    Q_INVOKABLE static QString targetName(const QString &route);
    // Every route the settings know: the hub's rows, the pages those open and the routes
    // that go to the shell's targets.
    static QStringList routes();

    // Asks first, saying that the account's local data on this computer goes, then
    // reports logOutConfirmed.
    Q_INVOKABLE void logOut();

signals:
    void pageChanged();
    void logOutConfirmed();
    void layoutChanged();
    void selectedRouteChanged();

private:
    void relayout();
    QCoro::Task<> askLogOut();

    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;

    qreal m_width = 0;
    qreal m_height = 0;
    bool m_split = false;
    // The dragged width; negative for the default.
    qreal m_chosen = -1;
    QString m_selected;
};
