#pragma once

namespace ostrel_test
{
/// Starts counting the heap allocations of the calling thread.
void start_counting_allocations();
/// Stops counting and returns the allocations made since the start.
long stop_counting_allocations();
} // namespace ostrel_test
