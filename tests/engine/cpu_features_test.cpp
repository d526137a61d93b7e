/*
 * Feeds usableSynthesisTargets hand-built CPUID and OS state reports and checks which synthesis
 * kernels it allows. The constants set the leaf-1 and leaf-7 feature bits of an AVX2 and an
 * AVX-512 processor, plus the mask of register state the OS saves. Each case clears a bit or two
 * to show that one missing feature or unsaved register set withdraws the kernel needing it. The
 * AVX2 kernel survives the loss of any AVX-512 piece. The parameterised suite runs one test per
 * case, named after its description.
 */
#include "cpu_features.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>

using namespace quelvane;

namespace
{
// Bit positions as the processor manuals give them.
constexpr std::uint32_t osxsave = 1u << 27, fma = 1u << 12, f16c = 1u << 29;
constexpr std::uint32_t leaf1Avx2 = (1u << 0) | (1u << 1) | (1u << 9) | fma | (1u << 19) | (1u << 20) | (1u << 25) | osxsave
                                    | (1u << 28) | f16c; // SSE3, PCLMULQDQ, SSSE3, FMA, SSE4.1/4.2, AES, OSXSAVE, AVX, F16C
constexpr std::uint32_t bmi2 = 1u << 8;
constexpr std::uint32_t leaf7Avx2 = (1u << 3) | (1u << 5) | bmi2; // BMI1, AVX2, BMI2
constexpr std::uint32_t avx512f = 1u << 16, avx512dq = 1u << 17, avx512cd = 1u << 28, avx512bw = 1u << 30, avx512vl = 1u << 31;
constexpr std::uint32_t leaf7Avx512 = leaf7Avx2 | avx512f | avx512dq | avx512cd | avx512bw | avx512vl;
constexpr std::uint64_t xmmYmm = 0x7; // x87, SSE, AVX state
constexpr std::uint64_t xmmYmmZmm = 0xe7; // and opmask, ZMM 0-15 upper halves, ZMM 16-31

struct Case
{
    const char* cpu;
    // Filled in order as leaf-1 feature bits, leaf-7 feature bits and the OS-saved state mask.
    CpuidReport report;
    // Bitmask of synthesisAvx2 and synthesisAvx512 expected back; 0 means neither is usable.
    unsigned expected;
};

// Lets gtest print a failing case by its description.
std::ostream& operator<< (std::ostream& os, const Case& c)
{
    return os << c.cpu;
}

class CpuFeatures : public ::testing::TestWithParam<Case>
{
};

// With OSXSAVE cleared the state mask is ignored even when it reports full ZMM state, so both such
// cases expect 0.
const Case cases[] = {
    { "plain SSE2", { 0, 0, 0 }, 0 },
    { "AVX2 machine", { leaf1Avx2, leaf7Avx2, xmmYmm }, synthesisAvx2 },
    { "AVX2 without FMA", { leaf1Avx2 & ~fma, leaf7Avx2, xmmYmm }, 0 },
    { "AVX2 without F16C", { leaf1Avx2 & ~f16c, leaf7Avx2, xmmYmm }, 0 },
    { "AVX2 without BMI2 (some virtual machines)", { leaf1Avx2, leaf7Avx2 & ~bmi2, xmmYmm }, 0 },
    { "AVX2, OS saves no YMM state", { leaf1Avx2, leaf7Avx2, 0x3 }, 0 },
    { "AVX2, OS without XSAVE (XCR0 unread)", { leaf1Avx2 & ~osxsave, leaf7Avx2, xmmYmmZmm }, 0 },
    { "AVX-512 machine", { leaf1Avx2, leaf7Avx512, xmmYmmZmm }, synthesisAvx2 | synthesisAvx512 },
    { "AVX-512, OS saves no ZMM state", { leaf1Avx2, leaf7Avx512, xmmYmm }, synthesisAvx2 },
    { "AVX-512, OS saves no opmask", { leaf1Avx2, leaf7Avx512, xmmYmmZmm & ~0x20u }, synthesisAvx2 },
    { "AVX-512, OS saves no ZMM 16-31", { leaf1Avx2, leaf7Avx512, xmmYmmZmm & ~0x80u }, synthesisAvx2 },
    { "AVX-512 F and CD only", { leaf1Avx2, leaf7Avx2 | avx512f | avx512cd, xmmYmmZmm }, synthesisAvx2 },
    { "AVX-512 without VL", { leaf1Avx2, leaf7Avx512 & ~avx512vl, xmmYmmZmm }, synthesisAvx2 },
    { "AVX-512, OS without XSAVE", { leaf1Avx2 & ~osxsave, leaf7Avx512, xmmYmmZmm }, 0 },
};
} // namespace

// Each kernel needs every feature it was compiled for and the OS saving its registers.
TEST_P (CpuFeatures, ChoosesTheKernelsTheCpuAndOsCanRun)
{
    EXPECT_EQ (usableSynthesisTargets (GetParam().report), GetParam().expected);
}

// Parameterised test names may hold only letters, digits and underscores, so every other character
// becomes '_': "AVX2 without FMA" turns into AVX2_without_FMA.
INSTANTIATE_TEST_SUITE_P (Cpus, CpuFeatures, ::testing::ValuesIn (cases), [] (const ::testing::TestParamInfo<Case>& c) {
    std::string name;
    for (const char* p = c.param.cpu; *p != '\0'; ++p)
        name += std::isalnum (static_cast<unsigned char> (*p)) ? *p : '_';
    return name;
});
