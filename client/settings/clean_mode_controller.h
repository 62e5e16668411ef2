#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>

class DisplaySettings;
class KeywordBlocker;
class Preferences;

// Clean mode: one switch that hides the Channels tab, member tags and message meta
// indicators and turns the keyword filter on (with the starter rules when there are none).
// Switching it off puts the three display flags and the user's own keyword-filter choice
// back as they were when it was switched on.
class CleanModeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the app's one controller")
    // Clean mode is on.
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    // The introduction was confirmed once.
    Q_PROPERTY(bool introSeen READ introSeen NOTIFY changed)
public:
    explicit CleanModeController(QObject *parent = nullptr);

    static CleanModeController &shared();
    // The last value set, for code without the controller at hand.
    static bool active() { return s_active; }

    // Reads the switch and binds the display settings; applies nothing.
    void initialize(std::shared_ptr<Preferences> prefs, DisplaySettings *display);
    // The blocker it drives; the shared one unless set.
    void setKeywordBlocker(KeywordBlocker *blocker) { m_blocker = blocker; }

    bool enabled() const { return m_enabled; }
    bool introSeen() const { return m_introSeen; }
    // Does nothing before initialize, or when the value is the current one.
    void setEnabled(bool value);
    Q_INVOKABLE void markIntroSeen();

    static const QString kEnabledKey;
    static const QString kIntroSeenKey;
    static const QString kSnapshotKey;
    static const QString kFilterSnapshotKey;

signals:
    void changed();

private:
    KeywordBlocker &blocker() const;
    void restoreSnapshot();

    std::shared_ptr<Preferences> m_prefs;
    QPointer<DisplaySettings> m_display;
    KeywordBlocker *m_blocker = nullptr;
    bool m_enabled = false;
    bool m_introSeen = false;
    static inline bool s_active = false;
};
