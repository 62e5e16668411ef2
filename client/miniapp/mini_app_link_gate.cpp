#include "mini_app_link_gate.h"

void MiniAppLinkGate::noteInput(qint64 nowMs)
{
    m_inputAt = nowMs;
    m_hasInput = true;
}

bool MiniAppLinkGate::admit(const QString &url, qint64 nowMs)
{
    // A clock that went back counts as no time at all.
    const auto since = [nowMs](qint64 at) { return nowMs >= at ? nowMs - at : 0; };
    if (!m_hasInput || since(m_inputAt) > kGestureWindowMs)
        return false;
    if (!m_lastUrl.isEmpty() && url == m_lastUrl && since(m_lastAt) <= kRepeatWindowMs)
        return false;
    m_hasInput = false;
    m_lastUrl = url;
    m_lastAt = nowMs;
    return true;
}
