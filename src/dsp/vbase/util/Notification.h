// Observer and change-flag classes: a parameter's observable notifies group flags, which set
// themselves and forward to the unit's master flag. Observers are referred to, never owned.
#pragma once

#include <vector>

namespace vbase
{
namespace util
{

class ObservableInterface;

class ObserverInterface
{
public:
    ObserverInterface () = default;
    ObserverInterface (const ObserverInterface&) = default;
    ObserverInterface (ObserverInterface&&) = default;
    virtual ~ObserverInterface () = default;
    virtual ObserverInterface& operator= (const ObserverInterface&) = default;
    virtual ObserverInterface& operator= (ObserverInterface&&) = default;

    // Called by an observable this observer is registered with.
    void update (ObservableInterface& subject) { do_update (subject); }

protected:
    virtual void do_update (ObservableInterface& subject) = 0;
};

class NotificationFlagInterface : public ObserverInterface
{
public:
    // True when the flag is set.
    bool get_state () const { return do_get_state (); }
    // Clears the flag.
    void reset () { do_reset (); }
    // Sets the flag.
    void set () { do_set (); }

protected:
    virtual bool do_get_state () const = 0;
    virtual void do_reset () = 0;
    virtual void do_set () = 0;
};

class NotificationFlag : public NotificationFlagInterface
{
protected:
    void do_update (ObservableInterface& subject) override;
    bool do_get_state () const override;
    void do_reset () override;
    void do_set () override;

private:
    bool _flag = false;
};

class ObservableInterface
{
public:
    ObservableInterface () = default;
    ObservableInterface (const ObservableInterface&) = default;
    ObservableInterface (ObservableInterface&&) = default;
    virtual ~ObservableInterface () = default;
    virtual ObservableInterface& operator= (const ObservableInterface&) = default;
    virtual ObservableInterface& operator= (ObservableInterface&&) = default;

    // Registers an observer (it must outlive this observable's use of it).
    void add_observer (ObserverInterface& observer) { do_add_observer (observer); }
    // Unregisters an observer.
    void remove_observer (ObserverInterface& observer) { do_remove_observer (observer); }
    // Calls update on the registered observers.
    void notify_observers () { do_notify_observers (); }

protected:
    virtual void do_add_observer (ObserverInterface& observer) = 0;
    virtual void do_remove_observer (ObserverInterface& observer) = 0;
    virtual void do_notify_observers () = 0;
};

class ObservableSingleMixin : public virtual ObservableInterface
{
public:
    // The current observer, or null.
    ObserverInterface* get_observer () const { return _observer_ptr; }

protected:
    void do_add_observer (ObserverInterface& observer) override;
    void do_remove_observer (ObserverInterface& observer) override;
    void do_notify_observers () override;

private:
    ObserverInterface* _observer_ptr = nullptr;
};

class ObservableMultiMixin : public virtual ObservableInterface
{
public:
    // Number of registered observers.
    int get_nbr_observers () const { return int (_observer_list.size ()); }

protected:
    void do_add_observer (ObserverInterface& observer) override;
    void do_remove_observer (ObserverInterface& observer) override;
    void do_notify_observers () override;

private:
    std::vector<ObserverInterface*> _observer_list;
};

class NotificationFlagCascadeMixin : public NotificationFlagInterface, public virtual ObservableInterface
{
protected:
    void do_update (ObservableInterface& subject) override;
    bool do_get_state () const override;
    void do_reset () override;
    void do_set () override;

private:
    bool _flag = false;
};

class NotificationFlagCascadeSingle : public NotificationFlagCascadeMixin, public virtual ObservableSingleMixin
{
public:
    // Observers refer to it by address: not copyable.
    NotificationFlagCascadeSingle () = default;
    NotificationFlagCascadeSingle (const NotificationFlagCascadeSingle&) = delete;
    NotificationFlagCascadeSingle& operator= (const NotificationFlagCascadeSingle&) = delete;
};

class NotificationFlagCascadeMulti : public NotificationFlagCascadeMixin, public virtual ObservableMultiMixin
{
public:
    // Observers refer to it by address: not copyable.
    NotificationFlagCascadeMulti () = default;
    NotificationFlagCascadeMulti (const NotificationFlagCascadeMulti&) = delete;
    NotificationFlagCascadeMulti& operator= (const NotificationFlagCascadeMulti&) = delete;
};

} // namespace util
} // namespace vbase
