#include "growth_features_prompt.h"

#include "platform/clock.h"
#include "platform/preferences.h"

#include <QCoroSignal>
#include <QQuickItem>
#include <QTimer>

GrowthFeaturesPrompt &GrowthFeaturesPrompt::instance()
{
    static GrowthFeaturesPrompt *prompt = new GrowthFeaturesPrompt();
    return *prompt;
}

GrowthFeaturesPrompt::GrowthFeaturesPrompt(std::shared_ptr<Preferences> prefs, QObject *parent)
    : QObject(parent),
      m_prefs(std::move(prefs))
{}

Preferences &GrowthFeaturesPrompt::prefs() const { return m_prefs ? *m_prefs : *Preferences::shared(); }

void GrowthFeaturesPrompt::start(QQuickItem *context)
{
    if (m_started)
        return;
    m_started = true;
    m_context = context;
    schedule();
}

QCoro::Task<> GrowthFeaturesPrompt::schedule()
{
    QPointer<GrowthFeaturesPrompt> self(this);
    co_await Clock::shared().sleep(std::chrono::seconds(3));
    if (!self || m_showing || prefs().getBool(QString::fromLatin1(kSeenKey)).value_or(false))
        co_return;
    // Without a main view in a window the sheet waits for the next run.
    if (!m_context || !m_context->window())
        co_return;
    m_showing = true;
    emit sheetShownChanged();
    const QString tile = co_await qCoro(this, &GrowthFeaturesPrompt::sheetClosed);
    if (!self)
        co_return;
    prefs().setBool(QString::fromLatin1(kSeenKey), true);
    m_showing = false;
    emit sheetShownChanged();
    if (!tile.isEmpty()) {
        // After the sheet has gone from the screen.
        QTimer::singleShot(0, this, [self, tile] {
            if (self)
                emit self->pageRequested(tile);
        });
    }
}

void GrowthFeaturesPrompt::closeSheet(const QString &tile)
{
    if (m_showing)
        emit sheetClosed(tile);
}
