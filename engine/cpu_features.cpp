/*
 * Reads the CPU's feature registers and decides which wider synthesis kernels it may run.
 * readCpuid fills a CpuidReport from CPUID leaves 1 and 7, and from XCR0 when the OS has enabled
 * XGETBV. usableSynthesisTargets then checks that report against fixed masks, so any report can be
 * fed to it. Outside x86 builds with GCC or Clang the report stays all zero and no target passes.
 */
#include "cpu_features.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#define QUELVANE_HAS_CPUID 1
#endif

namespace quelvane
{
namespace
{
    // Leaf 1, ECX.
    constexpr std::uint32_t sse3 = 1u << 0, pclmul = 1u << 1, ssse3 = 1u << 9, fma = 1u << 12, sse41 = 1u << 19,
                            sse42 = 1u << 20, aes = 1u << 25, osxsave = 1u << 27, avx = 1u << 28, f16c = 1u << 29;
    // Leaf 7, EBX.
    constexpr std::uint32_t bmi = 1u << 3, avx2 = 1u << 5, bmi2 = 1u << 8, avx512f = 1u << 16, avx512dq = 1u << 17,
                            avx512bw = 1u << 30, avx512vl = 1u << 31;
    // XCR0: the register state the operating system saves.
    constexpr std::uint64_t xmmState = 1u << 1, ymmState = 1u << 2, opmaskState = 1u << 5, zmmHighState = 1u << 6,
                            zmm16To31State = 1u << 7;

    // Everything Highway compiles its AVX2 and AVX3 targets for (hwy/ops/set_macros-inl.h), as the
    // compiler may use any of it.
    constexpr std::uint32_t avx2Leaf1 = sse3 | ssse3 | sse41 | sse42 | pclmul | aes | avx | fma | f16c;
    constexpr std::uint32_t avx2Leaf7 = avx2 | bmi | bmi2;
    constexpr std::uint32_t avx512Leaf7 = avx2Leaf7 | avx512f | avx512vl | avx512dq | avx512bw;
    constexpr std::uint64_t avxState = xmmState | ymmState;
    constexpr std::uint64_t avx512State = avxState | opmaskState | zmmHighState | zmm16To31State;

    // True only when every wanted bit is set; extra bits make no difference.
    bool hasAll (std::uint64_t bits, std::uint64_t wanted) noexcept { return (bits & wanted) == wanted; }
} // namespace

CpuidReport readCpuid() noexcept
{
    CpuidReport report;
#if QUELVANE_HAS_CPUID
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Leaf 0 reports the highest leaf; below 1 nothing is read and the report stays zero.
    const unsigned maxLeaf = __get_cpuid_max (0, nullptr);
    if (maxLeaf < 1)
        return report;
    __cpuid_count (1, 0, a, b, c, d);
    report.leaf1Ecx = c;
    // Without leaf 7, leaf7Ebx stays zero, so neither wide target can pass.
    if (maxLeaf >= 7)
    {
        __cpuid_count (7, 0, a, b, c, d);
        report.leaf7Ebx = b;
    }
    // XGETBV faults unless the operating system has enabled it, which OSXSAVE says.
    if ((report.leaf1Ecx & osxsave) != 0)
    {
        unsigned low = 0, high = 0;
        asm volatile("xgetbv"
                     : "=a"(low), "=d"(high)
                     : "c"(0u));
        report.xcr0 = (static_cast<std::uint64_t> (high) << 32) | low;
    }
#endif
    return report;
}

unsigned usableSynthesisTargets (const CpuidReport& cpu) noexcept
{
    // XCR0 counts only when OSXSAVE is set, so a report carrying XCR0 bits without OSXSAVE enables
    // nothing.
    const std::uint64_t xcr0 = (cpu.leaf1Ecx & osxsave) != 0 ? cpu.xcr0 : 0;
    const bool avxBase = hasAll (cpu.leaf1Ecx, avx2Leaf1) && hasAll (xcr0, avxState);
    unsigned targets = 0;
    if (avxBase && hasAll (cpu.leaf7Ebx, avx2Leaf7))
        targets |= synthesisAvx2;
    // avx512Leaf7 contains every AVX2 bit, so AVX-512 also needs the whole AVX2 set, plus opmask
    // and both upper ZMM states in XCR0.
    if (avxBase && hasAll (cpu.leaf7Ebx, avx512Leaf7) && hasAll (xcr0, avx512State))
        targets |= synthesisAvx512;
    return targets;
}

} // namespace quelvane
