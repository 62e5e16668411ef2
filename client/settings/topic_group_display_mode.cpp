/*
 * Translates the two modes to stored text and back through one key, with the process-wide store
 * standing in for a null one.
 */
#include "topic_group_display_mode.h"

#include "platform/preferences.h"

namespace TopicGroupDisplayPreference {

void set(TopicGroupDisplayMode mode, std::shared_ptr<Preferences> store)
{
    if (!store)
        store = Preferences::shared();
    store->setString(kKey, mode == TopicGroupDisplayMode::Chat ? QStringLiteral("chat") : QStringLiteral("channel"));
}

TopicGroupDisplayMode load(std::shared_ptr<Preferences> store)
{
    if (!store)
        store = Preferences::shared();
    // An exact, case-sensitive comparison, so "Chat" loads as Channel.
    return store->getString(kKey) == QStringLiteral("chat") ? TopicGroupDisplayMode::Chat
                                                            : TopicGroupDisplayMode::Channel;
}

} // namespace TopicGroupDisplayPreference
