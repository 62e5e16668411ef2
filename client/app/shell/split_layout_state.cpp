/*
 * Decides whether a window shows a split layout and how wide its sidebar is. The chosen width is
 * loaded from preferences, changed by dragging and saved by endDrag(); shownWidth() fits it to the
 * current window. A drag must start with beginDrag(), which fixes the width that dragBy() adds to.
 */
#include "split_layout_state.h"

#include "platform/preferences.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcSplitLayout, "vesk.app.split")

SplitLayoutState::SplitLayoutState(std::shared_ptr<Preferences> prefs, QObject *parent)
    : QObject(parent),
      m_prefs(std::move(prefs))
{
    load();
}

bool SplitLayoutState::usesSplit(double width, double height)
{
    return width > height && std::min(width, height) >= kMinShorterSide;
}

// A width of 1000 gives 320, 1200 gives 384, and 1400 gives 448, cut to 420.
double SplitLayoutState::defaultWidth(double windowWidth) { return std::clamp(0.32 * windowWidth, 320.0, 420.0); }

double SplitLayoutState::shownWidth(std::optional<double> chosen, double windowWidth)
{
    // On a window too narrow for the minimum the minimum wins.
    const double upper = std::max(kMinWidth, std::min(kMaxWidth, 0.55 * windowWidth));
    // The upper bound is never below the minimum, as std::clamp requires.
    return std::clamp(chosen.value_or(defaultWidth(windowWidth)), kMinWidth, upper);
}

void SplitLayoutState::load()
{
    if (!m_prefs)
        return;
    const std::optional<double> stored = m_prefs->getDouble(QString::fromLatin1(kPreferenceKey));
    if (!stored)
        return;
    if (!std::isfinite(*stored)) {
        qCWarning(lcSplitLayout) << "stored sidebar width is not a number; the default is used";
        return;
    }
    m_chosen = std::clamp(*stored, kMinWidth, kMaxWidth);
}

void SplitLayoutState::update(double width, double height)
{
    // The old results are read before the fields change, so each signal fires only on a real
    // difference.
    const bool wasSplit = isSplit();
    const double oldShown = sidebarWidth();
    const bool sized = width != m_width || height != m_height;
    m_width = width;
    m_height = height;
    if (sized)
        emit sizeChanged();
    if (wasSplit != isSplit())
        emit splitChanged();
    if (oldShown != sidebarWidth())
        emit sidebarWidthChanged();
}

void SplitLayoutState::setWindowWidth(double width) { update(width, m_height); }

void SplitLayoutState::setWindowHeight(double height) { update(m_width, height); }

void SplitLayoutState::beginDrag() { m_dragStart = m_chosen.value_or(defaultWidth(m_width)); }

void SplitLayoutState::dragBy(double dx)
{
    if (!std::isfinite(dx))
        return;
    // dx counts from the start of the drag, not from the previous call.
    const double next = shownWidth(m_dragStart + dx, m_width);
    if (m_chosen == next)
        return;
    m_chosen = next;
    emit sidebarWidthChanged();
}

void SplitLayoutState::endDrag()
{
    if (m_chosen && m_prefs)
        m_prefs->setDouble(QString::fromLatin1(kPreferenceKey), *m_chosen);
}
