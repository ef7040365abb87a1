#include "LargeBlock.h"

namespace pidterm {

std::shared_ptr<double[]> NewLargeBlock(std::size_t count) {
    return std::make_shared_for_overwrite<double[]>(count);
}

// From the heap: malloc's statistics count them already.
std::size_t MappedLargeBlockBytes() {
    return 0;
}

}  // namespace pidterm
