#pragma once

#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ostrel_test
{
/// What run_where_file_writes_fail gives when the child could not be started or limited, or did
/// not end by itself.
constexpr int kChildFailed = -1;

/// Runs `body` in a forked child in which every file write fails as on a full disk: the file-size
/// limit is 0 and SIGXFSZ is ignored, so each write() answers EFBIG while files can still be
/// created, opened and renamed (root is bound by the limit too). The test process itself is never
/// limited. The body must not use test assertions (they would stay in the child); it reports
/// through its result, 0..253, which is returned. Files the child leaves are seen by the caller.
inline int run_where_file_writes_fail (const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return kChildFailed;
    if (child == 0)
    {
        std::signal (SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        int result = 254;
        if (::getrlimit (RLIMIT_FSIZE, &limit) == 0)
        {
            limit.rlim_cur = 0;
            if (::setrlimit (RLIMIT_FSIZE, &limit) == 0)
                result = body() & 0xff;
        }
        ::_exit (result); // no exit handlers: they belong to the test process
    }
    int status = 0;
    while (::waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return kChildFailed;
    if (! WIFEXITED (status) || WEXITSTATUS (status) >= 254)
        return kChildFailed;
    return WEXITSTATUS (status);
}
} // namespace ostrel_test
