#pragma once

#include <QString>
#include <QtGlobal>

// Lets a mini app's page open a link only in answer to the user: each press or key in the
// web view allows one link within a short time, and the same link again soon after is dropped.
class MiniAppLinkGate {
public:
    // How long an input stays an answer, and how soon the same link counts as a repeat.
    static constexpr qint64 kGestureWindowMs = 2000;
    static constexpr qint64 kRepeatWindowMs = 3000;

    // The user pressed or typed in the web view.
    void noteInput(qint64 nowMs);
    // Whether the link may go out now; an admitted link uses up the input that allowed it.
    bool admit(const QString &url, qint64 nowMs);

private:
    qint64 m_inputAt = 0;
    bool m_hasInput = false;
    QString m_lastUrl;
    qint64 m_lastAt = 0;
};
