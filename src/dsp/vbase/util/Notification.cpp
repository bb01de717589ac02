/*
 * Carries change notices from observables to flags: notifying calls update on the registered
 * observers, and a flag's update sets it. A cascading flag then notifies its own observers, so one
 * change climbs the whole chain within the same call. A reset clears just the flag it is called
 * on.
 */
#include "dsp/vbase/util/Notification.h"

#include <algorithm>

namespace vbase
{
namespace util
{

void NotificationFlag::do_update (ObservableInterface& /*subject*/)
{
    do_set ();
}

bool NotificationFlag::do_get_state () const
{
    return _flag;
}

void NotificationFlag::do_reset ()
{
    _flag = false;
}

void NotificationFlag::do_set ()
{
    _flag = true;
}

void ObservableSingleMixin::do_add_observer (ObserverInterface& observer)
{
    // A second observer replaces the first without notice.
    _observer_ptr = &observer;
}

void ObservableSingleMixin::do_remove_observer (ObserverInterface& observer)
{
    // Removing an observer that was already replaced leaves the current one registered.
    if (_observer_ptr == &observer)
    {
        _observer_ptr = nullptr;
    }
}

void ObservableSingleMixin::do_notify_observers ()
{
    if (_observer_ptr != nullptr)
    {
        _observer_ptr->update (*this);
    }
}

void ObservableMultiMixin::do_add_observer (ObserverInterface& observer)
{
    // Adding an observer twice keeps one entry, so it gets one update per notice and one removal
    // suffices.
    if (std::find (_observer_list.begin (), _observer_list.end (), &observer) == _observer_list.end ())
    {
        _observer_list.push_back (&observer);
    }
}

void ObservableMultiMixin::do_remove_observer (ObserverInterface& observer)
{
    const auto it = std::find (_observer_list.begin (), _observer_list.end (), &observer);
    if (it != _observer_list.end ())
    {
        _observer_list.erase (it);
    }
}

void ObservableMultiMixin::do_notify_observers ()
{
    // An update must not add or remove observers on this list, as that can invalidate the loop's
    // iterators.
    for (ObserverInterface* obs : _observer_list)
    {
        obs->update (*this);
    }
}

void NotificationFlagCascadeMixin::do_update (ObservableInterface& /*subject*/)
{
    do_set ();
}

bool NotificationFlagCascadeMixin::do_get_state () const
{
    return _flag;
}

void NotificationFlagCascadeMixin::do_reset ()
{
    _flag = false;
}

void NotificationFlagCascadeMixin::do_set ()
{
    // Forwarded every time, also when the flag was already set.
    _flag = true;
    // Cascades must not form a loop, or this call would recurse endlessly.
    do_notify_observers ();
}

} // namespace util
} // namespace vbase
