#include "account_switch.h"

#include <vector>

namespace AccountSwitch {

namespace {

std::vector<std::function<void()>> &resets()
{
    static auto *list = new std::vector<std::function<void()>>();
    return *list;
}

} // namespace

void onActiveAccountChanged(std::function<void()> reset)
{
    if (reset)
        resets().push_back(std::move(reset));
}

void activeAccountChanged()
{
    // A reset that registers another runs it from the next change on.
    const std::vector<std::function<void()>> now = resets();
    for (const std::function<void()> &reset : now)
        reset();
}

} // namespace AccountSwitch
