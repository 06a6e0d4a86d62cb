// Preloaded into save_once by tst_killedsave: stops the process (SIGSTOP)
// at the point of a save that ZELK_STOP_AT names, the first time it comes,
// so that the test kills it exactly there:
//   before-write  before the first write to a regular file (our flush)
//   after-write   after it: the bytes written, not yet on disk
//   after-sync    after the first fsync or fdatasync, before the commit
//   after-rename  after the first rename: the commit done
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> stopped = false;

bool isPoint(const char *point)
{
    const char *chosen = std::getenv("ZELK_STOP_AT");
    return chosen && std::strcmp(chosen, point) == 0 && !stopped.exchange(true);
}

void stopAt(const char *point)
{
    if (isPoint(point))
        std::raise(SIGSTOP);
}

template<typename Function> Function next(const char *name)
{
    Function function;
    void *symbol = dlsym(RTLD_NEXT, name);
    static_assert(sizeof function == sizeof symbol);
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

bool isRegularFile(int fd)
{
    struct stat status = {};
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

extern "C" {

ssize_t write(int fd, const void *bytes, size_t count)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    const bool regular = isRegularFile(fd);
    if (regular)
        stopAt("before-write");
    const ssize_t written = real(fd, bytes, count);
    if (regular)
        stopAt("after-write");
    return written;
}

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    const int result = real(fd);
    stopAt("after-sync");
    return result;
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    const int result = real(fd);
    stopAt("after-sync");
    return result;
}

int rename(const char *from, const char *to)
{
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    const int result = real(from, to);
    stopAt("after-rename");
    return result;
}
}
