/*
 * Narrows the registry's signals, which carry the events and errors of every channel, to those of
 * one name. Events published before this object exists are not replayed to it.
 */
#include "event_channel.h"

#include "channel_registry.h"

EventChannel::EventChannel(QString name, QObject *parent) : QObject(parent), m_name(std::move(name))
{
    auto &registry = ChannelRegistry::shared();
    connect(&registry, &ChannelRegistry::eventPublished, this, [this](const QString &channel, const QVariant &value) {
        if (channel == m_name)
            emit event(value);
    });
    connect(&registry, &ChannelRegistry::errorPublished, this,
            [this](const QString &channel, const QString &code, const QString &message) {
                if (channel == m_name)
                    emit error(code, message);
            });
}
