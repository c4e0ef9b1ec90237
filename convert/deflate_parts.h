// One deflate stream made of parts compressed independently, on as many
// threads as there are parts in flight. libdeflate compresses only whole
// buffers into complete streams, each ending in a block marked final; a
// part that is not the last is made joinable by clearing that mark and
// ending it on a byte boundary with an empty stored block (what zlib's
// sync flush writes), so the next part can simply follow it.
#pragma once

#include <libdeflate.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qorv::convert {

// The bit positions in a raw deflate stream of the header of its final
// block and of the end of that block, found by walking the stream's blocks
// and skipping their symbols (nothing is decoded into bytes). Empty when
// the stream is malformed or runs past its end.
struct FinalBlock {
    std::size_t headerBit = 0;
    std::size_t endBit = 0;
};
std::optional<FinalBlock> findFinalBlock(const std::uint8_t *data, std::size_t size);

// Raw deflate data for one part, written to the start of out (grown when
// too small, never shrunk, so that it can be reused): its length, or empty
// on failure. Not last: joinable to the next part as described above.
std::optional<std::size_t> deflatePart(libdeflate_compressor *compressor, const std::uint8_t *data,
                                       std::size_t size, bool last, std::vector<std::uint8_t> &out);

} // namespace qorv::convert
