// Loaded into a program under test with LD_PRELOAD: the program kills
// itself with SIGKILL (nothing of it runs any more, as when the machine's
// memory runs out or a user kills it) when it is about to rename one of its
// hidden files over another file for the n-th time, n taken from
// SEGMORA_KILL_AT_RENAME. Every other rename goes through as it would.
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

namespace {

bool OneOfOurs(const char *path) {
    const char *leaf = std::strrchr(path, '/');
    return std::strncmp(leaf ? leaf + 1 : path, ".segmora-", 9) == 0;
}

} // namespace

extern "C" int renameat(int fromFolder, const char *from, int toFolder, const char *to) {
    static int left = [] {
        const char *count = std::getenv("SEGMORA_KILL_AT_RENAME");
        return count ? std::atoi(count) : 0;
    }();
    if (left > 0 && OneOfOurs(from) && --left == 0)
        ::kill(::getpid(), SIGKILL);
    using Rename = int (*)(int, const char *, int, const char *);
    static const auto next = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat"));
    return next(fromFolder, from, toFolder, to);
}
