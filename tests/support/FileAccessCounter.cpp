// Counts the calling thread's file-system calls (and the bytes its reads return) while counting is
// switched on. The C library's
// entry points are replaced here and forward to the next definition (the sanitizer runtime's or
// the C library's own), found once by name. No system header declares them in this file, so the
// definitions take exactly the library's symbols.

#include "FileAccessCounter.h"

#include <dlfcn.h>

#include <cstdarg>

// Incomplete types are enough because the replacements only pass pointers through and never look
// inside.
struct stat;
struct stat64;
struct _IO_FILE;
struct __dirstream;

namespace
{
// Thread-local, so file work on other threads neither disturbs a count nor appears in it. Counting
// is off in each thread until that thread calls start_counting_file_access.
thread_local bool file_access_counting = false;
thread_local long file_access_calls = 0;
thread_local long file_access_opens = 0;
thread_local long file_access_bytes = 0;

inline void note_file_access()
{
    if (file_access_counting)
        ++file_access_calls;
}

// An open raises both counters, so opens are a subset of calls: one fopen and one stat give 2
// calls and 1 open.
inline void note_file_open()
{
    if (file_access_counting)
    {
        ++file_access_calls;
        ++file_access_opens;
    }
}

// Returns its argument unchanged so that a read wrapper can wrap the forwarded call in it. End of
// file (0) and errors (-1) add nothing: reads returning 100, 0 and -1 leave the total at 100.
inline long note_bytes_read (long got)
{
    if (file_access_counting && got > 0)
        file_access_bytes += got;
    return got;
}

// RTLD_NEXT searches the objects loaded after the one holding this code, so the lookup does not
// find the replacement itself, which would recurse without end. Function must match the real
// signature, as the cast is unchecked.
template <typename Function>
Function file_access_next (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

// Opening flags that carry a mode argument (O_CREAT, O_TMPFILE on Linux).
constexpr int kFileAccessCreate = 0100;
constexpr int kFileAccessTemporary = 020000000 | 0200000;

inline bool file_access_takes_mode (int flags)
{
    // The temporary-file value spans two bits, and both must be set. Flags of 0200000 alone, for
    // example, match only one of them and so carry no mode, which is why a plain nonzero test
    // would be wrong here.
    return (flags & kFileAccessCreate) != 0 || (flags & kFileAccessTemporary) == kFileAccessTemporary;
}
} // namespace

namespace ostrel_test
{
// Clears the totals before switching counting on. A second start on the same thread discards what
// was counted so far, so counted sections cannot be nested.
void start_counting_file_access()
{
    file_access_calls = 0;
    file_access_opens = 0;
    file_access_bytes = 0;
    file_access_counting = true;
}

// Leaves the totals in place; they are cleared by the next start, so the detailed variant may
// still be called afterwards for the same section.
long stop_counting_file_access()
{
    file_access_counting = false;
    return file_access_calls;
}

FileAccessCount stop_counting_file_access_detail()
{
    file_access_counting = false;
    // The order must match the fields of FileAccessCount: calls, opens, bytes_read.
    return { file_access_calls, file_access_opens, file_access_bytes };
}
} // namespace ostrel_test

// Reads the mode argument that an open call takes only with O_CREAT or O_TMPFILE into `mode`
// (va_start must run in the open call itself, hence a macro).
#define FILE_ACCESS_READ_MODE(flags, mode)                                                           \
    unsigned mode = 0;                                                                               \
    if (file_access_takes_mode (flags))                                                              \
    {                                                                                                \
        va_list list;                                                                                \
        va_start (list, flags);                                                                      \
        mode = va_arg (list, unsigned);                                                              \
        va_end (list);                                                                               \
    }

// C linkage gives these definitions the unmangled names that callers of the C library link
// against; with C++ names they would replace nothing.
extern "C"
{
int open (const char* path, int flags, ...)
{
    // Counted before forwarding, so an attempt that fails, such as opening a missing file, counts
    // as well.
    note_file_open();
    FILE_ACCESS_READ_MODE (flags, mode)
    static const auto next = file_access_next<int (*) (const char*, int, ...)> ("open");
    // When the flags call for no mode, the 0 set by the macro is passed on and the real function
    // ignores it.
    return next (path, flags, mode);
}

// Replaced separately from open because it is a distinct symbol; callers built with large-file
// support bind to this name.
int open64 (const char* path, int flags, ...)
{
    note_file_open();
    FILE_ACCESS_READ_MODE (flags, mode)
    static const auto next = file_access_next<int (*) (const char*, int, ...)> ("open64");
    return next (path, flags, mode);
}

int openat (int folder, const char* path, int flags, ...)
{
    note_file_open();
    FILE_ACCESS_READ_MODE (flags, mode)
    static const auto next = file_access_next<int (*) (int, const char*, int, ...)> ("openat");
    return next (folder, path, flags, mode);
}

_IO_FILE* fopen (const char* path, const char* mode)
{
    note_file_open();
    // The function-local static is resolved on the first call and then reused, with initialisation
    // that is thread-safe in C++.
    static const auto next = file_access_next<_IO_FILE* (*) (const char*, const char*)> ("fopen");
    return next (path, mode);
}

_IO_FILE* fopen64 (const char* path, const char* mode)
{
    note_file_open();
    static const auto next = file_access_next<_IO_FILE* (*) (const char*, const char*)> ("fopen64");
    return next (path, mode);
}

__dirstream* opendir (const char* path)
{
    // Listing a folder counts as a call but not as an open, although it opens a directory
    // underneath.
    note_file_access();
    static const auto next = file_access_next<__dirstream* (*) (const char*)> ("opendir");
    return next (path);
}

int stat (const char* path, struct stat* result)
{
    note_file_access();
    static const auto next = file_access_next<int (*) (const char*, struct stat*)> ("stat");
    return next (path, result);
}

int stat64 (const char* path, struct stat64* result)
{
    note_file_access();
    static const auto next = file_access_next<int (*) (const char*, struct stat64*)> ("stat64");
    return next (path, result);
}

int lstat64 (const char* path, struct stat64* result)
{
    note_file_access();
    static const auto next = file_access_next<int (*) (const char*, struct stat64*)> ("lstat64");
    return next (path, result);
}

int rename (const char* from, const char* to)
{
    // One call is counted, although two paths are involved.
    note_file_access();
    static const auto next = file_access_next<int (*) (const char*, const char*)> ("rename");
    return next (from, to);
}

int unlink (const char* path)
{
    note_file_access();
    static const auto next = file_access_next<int (*) (const char*)> ("unlink");
    return next (path);
}

int access (const char* path, int mode)
{
    note_file_access();
    static const auto next = file_access_next<int (*) (const char*, int)> ("access");
    return next (path, mode);
}

// Reads add only their returned bytes, not a file-system call, since they work on a descriptor
// that is already open. The bytes are those actually delivered, so a short read counts less than
// the requested count.
long read (int fd, void* buffer, unsigned long count)
{
    static const auto next = file_access_next<long (*) (int, void*, unsigned long)> ("read");
    return note_bytes_read (next (fd, buffer, count));
}

// Takes its position from offset, yet its bytes join the same total as those of read.
long pread (int fd, void* buffer, unsigned long count, long offset)
{
    static const auto next = file_access_next<long (*) (int, void*, unsigned long, long)> ("pread");
    return note_bytes_read (next (fd, buffer, count, offset));
}

long pread64 (int fd, void* buffer, unsigned long count, long offset)
{
    static const auto next = file_access_next<long (*) (int, void*, unsigned long, long)> ("pread64");
    return note_bytes_read (next (fd, buffer, count, offset));
}
}
