/*
 * The function runs at most once, since it is cleared after running.
 */
#include "ScopedAction.h"

ScopedAction::ScopedAction (std::function<void()> actionToRun)
    : action (std::move (actionToRun))
{
    jassert (action != nullptr);
}

ScopedAction::~ScopedAction()
{
    if (action != nullptr)
        action();

    action = nullptr;
}
