#pragma once
// The upper halves of the vector registers (each 256-bit register above its
// 128-bit half) as the tests and the benchmarks see and set them: whether
// the CPU tells if they are in use (XGETBV with ECX = 1), whether they are,
// and a 256-bit write that leaves them in use, as code built with 256-bit
// instructions does when it returns without clearing them.
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif
#include <cstdint>

namespace vorn::testes::registos {

#if defined(__x86_64__) || defined(__i386__)

inline bool temAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}

// Whether emUso() can be asked: the CPU has AVX and reports the components
// of its state that are in use.
inline bool legiveis()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    return temAvx() && __get_cpuid_count(0xD, 1, &a, &b, &c, &d) && (a & (1u << 2)) != 0;
}

// Whether the upper halves are in use (dirty); only where legiveis().
inline bool emUso()
{
    std::uint32_t a = 0, d = 0;
    asm volatile("xgetbv" : "=a"(a), "=d"(d) : "c"(1));
    return (a & (1u << 2)) != 0;
}

// Leaves them in use: every bit of ymm0 to ymm15 set (a comparison that is
// always true), so that the upper halves stay in use whichever registers the
// code after it writes with 128-bit instructions (which clear those of the
// registers they write). Only where temAvx(). Not a function built for AVX:
// the compiler would clear the upper halves again on its way out.
[[gnu::noinline]] inline void suja()
{
    asm volatile("vcmpps $15, %%ymm0, %%ymm0, %%ymm0\n\tvcmpps $15, %%ymm1, %%ymm1, %%ymm1\n\t"
                 "vcmpps $15, %%ymm2, %%ymm2, %%ymm2\n\tvcmpps $15, %%ymm3, %%ymm3, %%ymm3\n\t"
                 "vcmpps $15, %%ymm4, %%ymm4, %%ymm4\n\tvcmpps $15, %%ymm5, %%ymm5, %%ymm5\n\t"
                 "vcmpps $15, %%ymm6, %%ymm6, %%ymm6\n\tvcmpps $15, %%ymm7, %%ymm7, %%ymm7\n\t"
                 "vcmpps $15, %%ymm8, %%ymm8, %%ymm8\n\tvcmpps $15, %%ymm9, %%ymm9, %%ymm9\n\t"
                 "vcmpps $15, %%ymm10, %%ymm10, %%ymm10\n\tvcmpps $15, %%ymm11, %%ymm11, %%ymm11\n\t"
                 "vcmpps $15, %%ymm12, %%ymm12, %%ymm12\n\tvcmpps $15, %%ymm13, %%ymm13, %%ymm13\n\t"
                 "vcmpps $15, %%ymm14, %%ymm14, %%ymm14\n\tvcmpps $15, %%ymm15, %%ymm15, %%ymm15" ::
                     : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
                       "xmm12", "xmm13", "xmm14", "xmm15");
}

#else

inline bool temAvx() { return false; }
inline bool legiveis() { return false; }
inline bool emUso() { return false; }
inline void suja() {}

#endif

} // namespace vorn::testes::registos
