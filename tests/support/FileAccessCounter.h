#pragma once

namespace ostrel_test
{
/// Starts counting the calling thread's calls that reach the file system (opening, creating,
/// renaming, deleting, listing or looking up a file).
void start_counting_file_access();
/// Stops counting and returns the calls made since the start.
long stop_counting_file_access();

/// What the calling thread's counted calls did: the file-system calls above, the opens among
/// them, and the bytes that reads of open files (read, pread) returned.
struct FileAccessCount
{
    long calls = 0;
    long opens = 0;
    long bytes_read = 0;
};
/// Stops counting and returns everything counted since the start.
FileAccessCount stop_counting_file_access_detail();
} // namespace ostrel_test
