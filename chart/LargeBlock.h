#pragma once

#include <cstddef>
#include <memory>

namespace pidterm {

/// Room for `count` doubles, not zeroed, for data that grows into all of it. On Linux the block
/// is aligned to 2 MiB and the kernel is asked to back it with huge pages: filling it then takes
/// one page fault per 2 MiB instead of one per 4 KiB, which is most of the cost of taking in
/// millions of points at once. Elsewhere it is an ordinary allocation.
std::shared_ptr<double[]> NewLargeBlock(std::size_t count);

/// Bytes held now in NewLargeBlock's blocks that malloc does not count (its statistics do not see
/// them): on Linux all of them, elsewhere none. For measuring the process's memory.
std::size_t MappedLargeBlockBytes();

/// The size that NewLargeBlock's blocks are best made in: one huge page.
inline constexpr std::size_t kLargeBlockBytes = std::size_t{2} << 20;

}  // namespace pidterm
