#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace pidterm {

/// Runs this program again, with the same arguments, without malloc's per-thread caches, unless
/// they are off already; returns only when that fails (after saying so as `program`).
///
/// Blocks in those caches count as in use in malloc's statistics, so that the heap a measurement
/// reads would rise and fall by what was freed last, and a part would be charged with what an
/// earlier one gave back.
inline void RunWithoutMallocCaches(char** argv, const char* program) {
    constexpr std::string_view kOff = "glibc.malloc.tcache_count=0";
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables != nullptr && std::string_view(tunables).find(kOff) != std::string_view::npos)
        return;
    std::string value(kOff);
    if (tunables != nullptr && *tunables != '\0') value = std::string(tunables) + ':' + value;
    ::setenv("GLIBC_TUNABLES", value.c_str(), 1);
    ::execv("/proc/self/exe", argv);
    std::fprintf(stderr, "%s: running without malloc's caches: ", program);
    std::perror(nullptr);
}

}  // namespace pidterm
