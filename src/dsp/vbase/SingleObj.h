// Owner of one object placed in memory from an aligning allocator (for SIMD working data).
#pragma once

#include "dsp/vbase/AllocAlign.h"

#include <new>

namespace vbase
{

template <typename T, typename A = AllocAlign<T, 16> >
class SingleObj
{
public:
    // Allocates and default-constructs the object.
    SingleObj ()
    : _obj_ptr (_allocator.allocate (1))
    {
        try
        {
            new (_obj_ptr) T ();
        }
        catch (...)
        {
            _allocator.deallocate (_obj_ptr, 1);
            throw;
        }
    }
    // Destroys the object and frees its block.
    virtual ~SingleObj ()
    {
        _obj_ptr->~T ();
        _allocator.deallocate (_obj_ptr, 1);
    }
    SingleObj (const SingleObj&) = delete;
    SingleObj& operator= (const SingleObj&) = delete;

    // The owned object.
    T* get () const noexcept { return _obj_ptr; }
    T* operator-> () const noexcept { return _obj_ptr; }
    T& operator* () const noexcept { return *_obj_ptr; }

private:
    A _allocator;
    T* _obj_ptr;
};

} // namespace vbase
