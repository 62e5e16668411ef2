/*
 * Serves the settings hub: a fixed table supplies its rows, routes are mapped to QML pages held
 * here or to target names for the shell, and the size of the area decides between a single and a
 * split layout. Both size setters end in relayout, which drops the dragged width and the selection
 * when the layout flips. The route lookups are static and read only constant tables. Logging out
 * asks for confirmation and then merely emits a signal.
 */
#include "settings_split_state.h"

#include <QHash>
#include <QPointer>
#include <QVariantMap>
#include <algorithm>

namespace {

struct HubRow {
    int card;
    const char *route;
    const char *titleKey;
    // The title comes through the TDLib language pack.
    bool telegramText;
    const char *color;
    const char *icon;
    // The page in this component; empty: the shell opens it.
    const char *page;
};

// The order here is the order that rows hands to the hub. An empty page does not settle the matter
// alone: edit_profile and notifications get theirs from accountPage.
constexpr HubRow kRows[] = {
    {1, "edit_profile", "editProfileTitle", false, "#3C8CF0", "pencil", ""},
    {2, "notifications", "notificationTitle", false, "#F5A623", "alert", ""},
    {2, "privacy", "privacySecurityTitle", false, "#16B05A", "lock", "PrivacySecurityView.qml"},
    {3, "general", "generalTitle", false, "#8E8E93", "more", "GeneralSettingsView.qml"},
    {3, "language", "languageTitle", false, "#34A2DF", "comment", "LanguageSettingsView.qml"},
    {3, "feature", "featureTitle", false, "#3C8CF0", "sticker", "FeatureSettingsView.qml"},
    {3, "appearance", "appearanceTitle", false, "#8E7BFF", "image", ""},
    {3, "display", "appearanceDisplay", false, "#34A2DF", "eye", ""},
    {3, "translation", "messageActionTranslate", true, "#34A2DF", "chat", ""},
    {3, "summary", "summarySettingsTitle", false, "#AF52DE", "file", ""},
    {3, "proxy", "proxyTitle", false, "#34A2DF", "share", "ProxyView.qml"},
    {3, "about", "settingsAboutVesk", false, "#8E8E93", "info", "AboutView.qml"},
};

// The profile and account pages of this component, by route; nullptr for another route.
const char *accountPage(const QString &route)
{
    static const QHash<QString, const char *> pages{{QStringLiteral("edit_profile"), "ProfileEditorView.qml"},
                                                    {QStringLiteral("notifications"), "NotificationSettingsView.qml"},
                                                    {QStringLiteral("sessions"), "SessionsView.qml"},
                                                    {QStringLiteral("blocked"), "BlockedUsersView.qml"},
                                                    {QStringLiteral("auto_delete"), "AutoDeleteView.qml"}};
    return pages.value(route, nullptr);
}

} // namespace

SettingsSplitState::SettingsSplitState(QObject *parent) : QObject(parent) {}

void SettingsSplitState::setWidth(qreal width)
{
    if (width == m_width)
        return;
    m_width = width;
    relayout();
}

void SettingsSplitState::setHeight(qreal height)
{
    if (height == m_height)
        return;
    m_height = height;
    relayout();
}

void SettingsSplitState::relayout()
{
    // Width and height arrive one at a time, so the layout is judged on each step: width 1000 with
    // height still 0 is not split, and the following height 700 makes it so.
    const bool split = usesSplit(m_width, m_height);
    if (split != m_split) {
        m_split = split;
        m_chosen = -1;
        if (!m_selected.isEmpty()) {
            m_selected.clear();
            emit selectedRouteChanged();
        }
    }
    // Sent even without a flip, since masterWidth depends on the width too.
    emit layoutChanged();
}

bool SettingsSplitState::usesSplit(qreal width, qreal height)
{
    // A square area is not split: 900 by 600 is, 900 by 599 and 700 by 700 are not.
    return width > height && std::min(width, height) >= 600;
}

// Width 900 gives 288, raised to 320; 1200 gives 384; 1400 gives 448, cut to 420.
qreal SettingsSplitState::defaultMasterWidth(qreal width) { return std::clamp(width * 0.32, kMinMaster, kMaxMaster); }

qreal SettingsSplitState::masterWidth() const
{
    // A dragged width is clamped again here without changing m_chosen. With 420 chosen, a window
    // 700 wide shows 385, which is 55 percent, and widening it to 1000 brings 420 back.
    const qreal wanted = m_chosen >= 0 ? m_chosen : defaultMasterWidth(m_width);
    // The upper bound never falls below the lower one, so a narrow window keeps 320.
    return std::clamp(wanted, kMinMaster, std::max(kMinMaster, std::min(kMaxMaster, m_width * 0.55)));
}

void SettingsSplitState::dragBy(qreal dx)
{
    if (!m_split || dx == 0)
        return;
    // The first drag starts from the default width. The clamped sum is stored, so dragging past a
    // limit does not add up: at 420 in a wide window, +50 stays 420 and a following -10 gives 410.
    const qreal from = m_chosen >= 0 ? m_chosen : defaultMasterWidth(m_width);
    m_chosen = std::clamp(from + dx, kMinMaster, std::max(kMinMaster, std::min(kMaxMaster, m_width * 0.55)));
    emit layoutChanged();
}

bool SettingsSplitState::select(const QString &route)
{
    if (route == m_selected)
        return false;
    m_selected = route;
    emit selectedRouteChanged();
    return true;
}

QVariantList SettingsSplitState::rows() const
{
    QVariantList out;
    for (const HubRow &row : kRows) {
        out << QVariantMap{{QStringLiteral("route"), QString::fromLatin1(row.route)},
                           {QStringLiteral("titleKey"), QString::fromLatin1(row.titleKey)},
                           {QStringLiteral("telegramText"), row.telegramText},
                           {QStringLiteral("color"), QString::fromLatin1(row.color)},
                           {QStringLiteral("icon"), QString::fromLatin1(row.icon)},
                           {QStringLiteral("card"), row.card}};
    }
    return out;
}

QString SettingsSplitState::pageUrl(const QString &route)
{
    // Later matches override earlier ones, so the order of the lookups matters: edit_profile finds
    // an empty page in the table and then gets ProfileEditorView.qml from accountPage. page is
    // never null, as *page at the end needs; appearance stays empty and yields an empty URL.
    const char *page = "";
    for (const HubRow &row : kRows) {
        if (route == QLatin1String(row.route))
            page = row.page;
    }
    // Pages that the settings pages open besides the hub's.
    if (route == QLatin1String("network_rescue"))
        page = "NetworkRescueWizard.qml";
    if (route == QLatin1String("app_lock"))
        page = "AppLockView.qml";
    if (route == QLatin1String("keyword_blocker"))
        page = "KeywordBlockerView.qml";
    // The profile and account pages.
    if (const char *account = accountPage(route))
        page = account;
    return *page ? QStringLiteral("qrc:/qt/qml/Vesk/Settings/") + QString::fromLatin1(page) : QString();
}

void SettingsSplitState::setPage(QQuickItem *page)
{
    if (page == m_pagePrompts.page())
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

void SettingsSplitState::logOut() { askLogOut(); }

QCoro::Task<> SettingsSplitState::askLogOut()
{
    QPointer<SettingsSplitState> self(this);
    ConfirmDialogOptions options;
    options.message = QStringLiteral("settingsLogOutConfirm");
    options.confirmText = QStringLiteral("settingsLogOut");
    options.destructive = true;
    // Prompts set from outside take precedence over those of the hub page.
    ScreenPrompts &prompts = m_prompts ? *m_prompts : m_pagePrompts;
    const QString title = QStringLiteral("settingsLogOut");
    const bool confirmed = co_await prompts.confirm(title, options);
    if (self && confirmed)
        emit self->logOutConfirmed();
}

namespace {

const QHash<QString, QString> &routeTargets()
{
    static const QHash<QString, QString> targets{
        {QStringLiteral("edit_profile"), QStringLiteral("ProfileEditor")},
        {QStringLiteral("notifications"), QStringLiteral("NotificationSettings")},
        {QStringLiteral("appearance"), QStringLiteral("AppearanceSettings")},
        {QStringLiteral("display"), QStringLiteral("DisplayOptions")},
        {QStringLiteral("translation"), QStringLiteral("TranslationSettings")},
        {QStringLiteral("summary"), QStringLiteral("SummarySettings")},
        {QStringLiteral("sessions"), QStringLiteral("ActiveSessions")},
        {QStringLiteral("blocked"), QStringLiteral("BlockedUsers")},
        {QStringLiteral("app_lock"), QStringLiteral("AppLockSettings")},
        {QStringLiteral("backup"), QStringLiteral("AccountBackup")},
        {QStringLiteral("keyword_blocker"), QStringLiteral("KeywordBlockerSettings")},
        {QStringLiteral("auto_delete"), QStringLiteral("AutoDeleteSettings")},
        {QStringLiteral("api_credentials"), QStringLiteral("ApiCredentials")},
        {QStringLiteral("review"), QStringLiteral("ReviewPrompt")},
        {QStringLiteral("clean_mode"), QStringLiteral("CleanModeSettings")},
        // What the profile and account pages open elsewhere.
        {QStringLiteral("avatar_editor"), QStringLiteral("AvatarEditor")},
        {QStringLiteral("login_qr"), QStringLiteral("LoginQrScanner")},
    };
    return targets;
}

} // namespace

// value gives an empty string for a route without a target, such as general.
QString SettingsSplitState::targetName(const QString &route) { return routeTargets().value(route); }

QStringList SettingsSplitState::routes()
{
    QStringList out;
    for (const HubRow &row : kRows)
        out << QString::fromLatin1(row.route);
    // pageUrl and accountPage cannot be listed from here, so their extra routes are repeated by
    // hand; a page added there must be added here too.
    out << QStringLiteral("network_rescue") << QStringLiteral("app_lock") << QStringLiteral("keyword_blocker")
        << QStringLiteral("edit_profile") << QStringLiteral("notifications") << QStringLiteral("sessions")
        << QStringLiteral("blocked") << QStringLiteral("auto_delete");
    out << routeTargets().keys();
    // Some routes come from several sources, edit_profile from all three, and the keys of a QHash
    // have no fixed order. Removing duplicates and sorting makes the result the same each time.
    out.removeDuplicates();
    out.sort();
    return out;
}
