/*
 * Saves the user's display flags and keyword filter choice, overrides them, and puts them back
 * later. initialize only loads the stored state and has to run before setEnabled can do anything.
 * setEnabled does the switching in both directions, with restoreSnapshot as the last part of
 * switching off. The snapshots live in the preferences rather than in members, so the old choices
 * can be restored after a restart. s_active mirrors the state for callers of the static active().
 */
#include "clean_mode_controller.h"

#include "keyword_blocker.h"
#include "platform/preferences.h"
#include "theme/display_settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcCleanMode, "vesk.settings.cleanmode")

const QString CleanModeController::kEnabledKey = u"cleanModeEnabled"_s;
const QString CleanModeController::kIntroSeenKey = u"cleanModeIntroSeen"_s;
const QString CleanModeController::kSnapshotKey = u"cleanModeSnapshot"_s;
// The keyword filter's own switch at the moment clean mode went on, kept beside the
// snapshot of the display flags.
const QString CleanModeController::kFilterSnapshotKey = u"cleanModeKeywordFilterSnapshot"_s;

CleanModeController::CleanModeController(QObject *parent) : QObject(parent) {}

CleanModeController &CleanModeController::shared()
{
    // Created on first use and never deleted, so it is not destroyed among the static objects at
    // exit.
    static auto *instance = new CleanModeController;
    return *instance;
}

KeywordBlocker &CleanModeController::blocker() const { return m_blocker ? *m_blocker : KeywordBlocker::shared(); }

void CleanModeController::initialize(std::shared_ptr<Preferences> prefs, DisplaySettings *display)
{
    m_prefs = std::move(prefs);
    m_display = display;
    // A missing store or a missing key counts as off.
    m_enabled = m_prefs ? m_prefs->getBool(kEnabledKey).value_or(false) : false;
    m_introSeen = m_prefs ? m_prefs->getBool(kIntroSeenKey).value_or(false) : false;
    s_active = m_enabled;
}

void CleanModeController::markIntroSeen()
{
    m_introSeen = true;
    if (m_prefs)
        m_prefs->setBool(kIntroSeenKey, true);
}

void CleanModeController::setEnabled(bool value)
{
    // The equality test protects the snapshot: switching on twice would save the overridden flags
    // over the user's own.
    if (value == m_enabled || !m_prefs || !m_display)
        return;
    KeywordBlocker &keywords = blocker();
    if (value) {
        // The flags are written in this order; QJsonObject would sort them.
        const QString snapshot = QStringLiteral(R"({"showChannelsTab":%1,"showMemberTags":%2,)"
                                                R"("showMessageMetaIndicators":%3})")
                                     .arg(m_display->showChannelsTab() ? u"true"_s : u"false"_s,
                                          m_display->showMemberTags() ? u"true"_s : u"false"_s,
                                          m_display->showMessageMetaIndicators() ? u"true"_s : u"false"_s);
        // Both snapshots are stored before the first override, since later they would record clean
        // mode's values. Tags hidden and the other two shown gives "showChannelsTab":true,
        // "showMemberTags":false, "showMessageMetaIndicators":true.
        m_prefs->setString(kSnapshotKey, snapshot);
        m_prefs->setBool(kFilterSnapshotKey, keywords.filteringEnabled());
        // Comes before the filter is turned on, so that it has rules to work with from the start.
        keywords.ensureStarterKeywords();
        keywords.setFilteringEnabled(true);
        m_display->setShowChannelsTab(false);
        m_display->setShowMemberTags(false);
        m_display->setShowMessageMetaIndicators(false);
        s_active = true;
    } else {
        // The user's own choice from before clean mode; off when none was kept.
        keywords.setFilteringEnabled(m_prefs->getBool(kFilterSnapshotKey).value_or(false));
        // Cleared before the display flags return, so code that reads active() in response to
        // those changes already finds it false.
        s_active = false;
        restoreSnapshot();
    }
    // The state, its key and the signal come last; whoever handles changed finds the filter and
    // the display flags already switched.
    m_enabled = value;
    m_prefs->setBool(kEnabledKey, value);
    emit changed();
}

void CleanModeController::restoreSnapshot()
{
    const QString text = m_prefs->getString(kSnapshotKey).value_or(QString());
    // With no snapshot the display flags stay as they are.
    if (text.isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Unreadable text changes no flag and is only logged; setEnabled still goes on to switch the
    // mode off.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCDebug(lcCleanMode).noquote() << "CleanMode restore failed: "
                                       << (error.error != QJsonParseError::NoError ? error.errorString()
                                                                                   : u"not an object"_s);
        return;
    }
    const QJsonObject flags = doc.object();
    // Each flag is tested on its own, so one that is missing or not a boolean leaves its setting
    // alone: {"showMemberTags":true} changes the member tags and nothing else.
    if (const QJsonValue v = flags.value(u"showChannelsTab"_s); v.isBool())
        m_display->setShowChannelsTab(v.toBool());
    if (const QJsonValue v = flags.value(u"showMemberTags"_s); v.isBool())
        m_display->setShowMemberTags(v.toBool());
    if (const QJsonValue v = flags.value(u"showMessageMetaIndicators"_s); v.isBool())
        m_display->setShowMessageMetaIndicators(v.toBool());
}
