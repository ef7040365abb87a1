#include <sys/mman.h>

#include <cstdlib>
#include <new>

#include "LargeBlock.h"

namespace pidterm {

std::shared_ptr<double[]> NewLargeBlock(std::size_t count) {
    const std::size_t bytes = count * sizeof(double);
    const std::size_t rounded =
        (bytes + kLargeBlockBytes - 1) / kLargeBlockBytes * kLargeBlockBytes;
    void* memory = nullptr;
    if (::posix_memalign(&memory, kLargeBlockBytes, rounded) != 0) throw std::bad_alloc();
    // Advice only: without huge pages (or with them switched off) the block works as any other.
    (void)::madvise(memory, rounded, MADV_HUGEPAGE);
    return std::shared_ptr<double[]>(static_cast<double*>(memory), [](double* p) { std::free(p); });
}

}  // namespace pidterm
