#pragma once

#include <QObject>

// Whether the app was opened with the decoy PIN: every view of chats, messages, media,
// counts and notifications shows nothing while it is. The app lock implements it; readers
// are given one, or take the installed one.
class DecoyState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool decoyActive() const = 0;

    // The app's state, installed at start; nullptr until then (nothing is hidden).
    static DecoyState *installed();
    static void install(DecoyState *state);
    // Whether a reader given this state (nullptr: none) hides its content now.
    static bool hides(const DecoyState *state) { return state && state->decoyActive(); }

signals:
    // decoyActive changed.
    void decoyActiveChanged();
};
