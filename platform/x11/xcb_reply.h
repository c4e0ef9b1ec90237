#pragma once
// xcb hands replies over as malloc'd memory that the caller frees.
#include <cstdlib>
#include <memory>

namespace qorv::platform {

struct XcbFree {
    void operator()(void *p) const { std::free(p); }
};

template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

} // namespace qorv::platform
