#pragma once

#include "first_launch_terms_gate_view_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

class Preferences;

// The root view's state for the whole run: makes the app-wide controllers, starts them in
// their order and hands them to the view tree.
class VeskAppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app runner")
    // The first-launch terms gate over the content.
    Q_PROPERTY(FirstLaunchTermsGateViewModel *termsGate READ termsGate CONSTANT)
public:
    explicit VeskAppState(std::shared_ptr<Preferences> prefs, QObject *parent = nullptr);

    const std::shared_ptr<Preferences> &preferences() const { return m_prefs; }
    FirstLaunchTermsGateViewModel *termsGate() const { return m_termsGate; }

    // Starts the app-wide controllers in order; none of them is awaited.
    void start();
    bool isStarted() const { return m_started; }

private:
    std::shared_ptr<Preferences> m_prefs;
    FirstLaunchTermsGateViewModel *m_termsGate;
    bool m_started = false;
};
