#include "LargeBlock.h"

namespace pidterm {

std::shared_ptr<double[]> NewLargeBlock(std::size_t count) {
    return std::make_shared_for_overwrite<double[]>(count);
}

}  // namespace pidterm
