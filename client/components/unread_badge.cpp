#include "unread_badge.h"

#include "theme/app_text_style.h"

#include <QFontMetricsF>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {
double lengthOf(const QPointF &p) { return std::hypot(p.x(), p.y()); }
} // namespace

double UnreadBadgeState::visualWidth(double textWidth, int characters)
{
    return std::max(18.0, textWidth + (characters >= 2 ? 10 : 0));
}

double UnreadBadgeState::bandWidthFor(double distance)
{
    const double t = std::clamp(distance / kThreshold, 0.0, 1.0);
    return (0.72 - 0.36 * t) * 18;
}

QPointF UnreadBadgeState::controlPointFor(const QPointF &anchor, const QPointF &offset)
{
    const double d = lengthOf(offset);
    if (d <= 0)
        return anchor;
    const QPointF normal(-offset.y() / d, offset.x() / d);
    return anchor + offset * 0.5 + normal * std::min(7.0, 0.16 * d);
}

bool UnreadBadgeState::bandVisibleFor(const QPointF &offset)
{
    const double d = lengthOf(offset);
    return d >= 3 && d < kThreshold;
}

bool UnreadBadgeState::detached() const { return lengthOf(m_offset) >= kThreshold; }

double UnreadBadgeState::bandWidth() const { return bandWidthFor(lengthOf(m_offset)); }

void UnreadBadgeState::setClearable(bool on)
{
    if (on == m_clearable)
        return;
    m_clearable = on;
    emit clearableChanged();
}

double UnreadBadgeState::bodyWidth(const QString &text) const
{
    const QFontMetricsF metrics(AppTextStyle::caption({}, 600).font());
    return visualWidth(metrics.horizontalAdvance(text), static_cast<int>(text.size()));
}

void UnreadBadgeState::press()
{
    if (!m_clearable)
        return;
    m_pressed = true;
    emit changed();
}

void UnreadBadgeState::moveBy(double dx, double dy)
{
    if (!m_clearable || m_cleared)
        return;
    m_offset += QPointF(dx, dy);
    emit changed();
}

void UnreadBadgeState::release()
{
    if (!m_clearable)
        return;
    if (lengthOf(m_offset) >= kThreshold) {
        m_pressed = false;
        m_cleared = true;
        emit changed();
        emit clearRequested();
        QPointer<UnreadBadgeState> self(this);
        QTimer::singleShot(kResetMs, this, [self] {
            if (self)
                self->reset();
        });
        return;
    }
    reset();
}

void UnreadBadgeState::reset()
{
    m_pressed = false;
    m_cleared = false;
    m_offset = QPointF();
    emit changed();
}
