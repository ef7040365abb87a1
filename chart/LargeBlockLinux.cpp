#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <new>

#include "LargeBlock.h"

namespace pidterm {

namespace {

// What the blocks alive hold: malloc's statistics do not see them.
std::atomic<std::size_t> g_mappedBytes{0};

}  // namespace

std::size_t MappedLargeBlockBytes() {
    return g_mappedBytes.load(std::memory_order_relaxed);
}

// Mapped rather than taken from malloc: a freed block goes back to the system at once, and its
// alignment costs address space only (the ends mapped beyond it are unmapped again). From
// malloc, once earlier blocks had been freed, later ones came out of the heap with the memory
// before each aligned start left over, and a month's run measured a third more per point.
std::shared_ptr<double[]> NewLargeBlock(std::size_t count) {
    const std::size_t bytes = count * sizeof(double);
    const std::size_t rounded =
        (bytes + kLargeBlockBytes - 1) / kLargeBlockBytes * kLargeBlockBytes;
    const std::size_t mapped = rounded + kLargeBlockBytes;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kLargeBlockBytes - 1) & ~(kLargeBlockBytes - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const std::uintptr_t end = aligned + rounded;
    if (start + mapped > end) ::munmap(reinterpret_cast<void*>(end), start + mapped - end);
    auto* block = reinterpret_cast<double*>(aligned);
    // Advice only: without huge pages (or with them switched off) the block works as any other.
    (void)::madvise(block, rounded, MADV_HUGEPAGE);
    g_mappedBytes.fetch_add(rounded, std::memory_order_relaxed);
    return std::shared_ptr<double[]>(block, [rounded](double* p) {
        ::munmap(p, rounded);
        g_mappedBytes.fetch_sub(rounded, std::memory_order_relaxed);
    });
}

}  // namespace pidterm
