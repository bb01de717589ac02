#include "engine/chain/KnobFeedPayloads.h"

#include "modulation/FixedBlockPool.h"

namespace
{
// One animation record rides with each knob post (kPostKnobUpdate) in flight: the command pool's size.
using KALB_ANIMATION_POOL = KALB_FIXED_BLOCK_POOL<sizeof (KALB_KNOB_ANIMATION), 16384>;

KALB_ANIMATION_POOL& animation_pool()
{
    static KALB_ANIMATION_POOL pool;
    return pool;
}
} // namespace

void* KALB_KNOB_ANIMATION::operator new (std::size_t size)
{
    if (size != sizeof (KALB_KNOB_ANIMATION))
        return ::operator new (size);
    return animation_pool().take();
}

void KALB_KNOB_ANIMATION::operator delete (void* p) noexcept
{
    animation_pool().give_back (p);
}

int64_t KALB_KNOB_ANIMATION::get_heap_fallback_count()
{
    return animation_pool().get_heap_fallback_count();
}

void KALB_KNOB_ANIMATION::prepare_pool()
{
    animation_pool();
}
