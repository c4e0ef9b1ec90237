#include "convert/vector_state.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace qorv::convert {
namespace {

// Compiled for AVX on its own: the rest of the program runs on processors
// without it, where this instruction does not exist.
__attribute__((target("avx"))) void zeroUpper()
{
    _mm256_zeroupper();
}

} // namespace

void clearUpperVectorState()
{
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        zeroUpper();
}

} // namespace qorv::convert
#else
namespace qorv::convert {

// Other processors keep no such state between SSE and wider code.
void clearUpperVectorState() {}

} // namespace qorv::convert
#endif
