#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

class Preferences;

// Ghost mode: while it is on no read receipt ("viewMessages") reaches TDLib; the app's own
// unread counters still clear locally. Kept in "vesk.ghostMode.enabled".
class GhostModeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the app's one controller")
    // Read receipts are withheld.
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
public:
    explicit GhostModeController(QObject *parent = nullptr);

    static GhostModeController &shared();
    // What the conversation and the chat list ask before marking messages read.
    static bool suppressReadReceipts() { return shared().enabled(); }

    // Reads the switch; does not notify.
    void initialize(std::shared_ptr<Preferences> prefs);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool value);

    static const QString kKey;

signals:
    void changed();

private:
    std::shared_ptr<Preferences> m_prefs;
    bool m_enabled = false;
};
