#pragma once

namespace ostrel_test
{
/// Starts counting the calling thread's calls that reach the file system (opening, creating,
/// renaming, deleting, listing or looking up a file).
void start_counting_file_access();
/// Stops counting and returns the calls made since the start.
long stop_counting_file_access();
} // namespace ostrel_test
