#pragma once

#if defined(__SSE__) || defined(_M_X64) || defined(_M_IX86)
#include <xmmintrin.h>
#define QUELVANE_HAS_MXCSR 1
#endif

namespace quelvane
{

// Flushes denormals to zero (and treats denormal inputs as zero) for its scope, restoring the
// previous floating-point mode on every exit.
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() noexcept
    {
#if QUELVANE_HAS_MXCSR
        previous = _mm_getcsr();
        _mm_setcsr (previous | 0x8040u); // FTZ | DAZ
#elif defined(__aarch64__)
        asm volatile("mrs %0, fpcr"
                     : "=r"(previous));
        asm volatile("msr fpcr, %0" ::"r"(previous | (1ull << 24)));
#endif
    }

    ~ScopedFlushDenormals()
    {
#if QUELVANE_HAS_MXCSR
        _mm_setcsr (previous);
#elif defined(__aarch64__)
        asm volatile("msr fpcr, %0" ::"r"(previous));
#endif
    }

    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

private:
#if QUELVANE_HAS_MXCSR
    unsigned int previous = 0;
#else
    unsigned long long previous = 0;
#endif
};

} // namespace quelvane
