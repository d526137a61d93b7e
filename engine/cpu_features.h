#pragma once

#include <cstdint>

namespace quelvane
{

// The registers the kernel choice rests on, in the CPU's own bit layout, so any CPU can be described.
struct CpuidReport
{
    std::uint32_t leaf1Ecx = 0;
    std::uint32_t leaf7Ebx = 0; // zero when the CPU has no leaf 7
    std::uint64_t xcr0 = 0; // meaningful only when leaf 1 reports OSXSAVE
};

// The kernels past the baseline, as bits.
enum : unsigned
{
    synthesisAvx2 = 1u << 0,
    synthesisAvx512 = 1u << 1,
};

// This CPU's report; all zero off x86.
CpuidReport readCpuid() noexcept;

// The kernels a CPU may run: it has every feature the kernel was compiled for, and the operating
// system saves the wider registers on a context switch (without that, another thread's values can
// appear in them).
unsigned usableSynthesisTargets (const CpuidReport& cpu) noexcept;

} // namespace quelvane
