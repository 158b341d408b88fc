#pragma once
// The processor's vector units, asked once at run time: the library is built for any x86-64, and its filter
// kernels take four lanes and fused multiply-adds where the processor has them.

namespace quorvix {

// GCC/Clang vector types: a Pair fills an SSE2 register, a Quad an AVX one. Kernels copy them in and out with
// memcpy and keep them off function boundaries: a Quad may not cross one outside AVX code.
using Pair = double __attribute__((vector_size(16)));
using Quad = double __attribute__((vector_size(32)));

#if defined(__x86_64__)
// Compiles a kernel for AVX2 with FMA; call it only where hasAvx2Fma() holds.
#define QUORVIX_AVX2_FMA __attribute__((target("avx2,fma")))
#else
#define QUORVIX_AVX2_FMA
#endif

// Hides how a value was made from the optimiser, at no cost: in a * b + v the multiply-add then fuses a * b even
// where v is a product too, so a recursion through b waits on one multiply-add alone.
// Clang checks the register of a 256-bit value against the function's own target, not the one it is inlined
// into, so there the barrier stands aside: the results stay within the band tests' bounds either way.
#if defined(__x86_64__) && !defined(__clang__)
#define QUORVIX_OPAQUE(v) asm("" : "+x"(v))
#else
#define QUORVIX_OPAQUE(v) static_cast<void>(v)
#endif

inline bool hasAvx2Fma()
{
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
#else
    return false;
#endif
}

} // namespace quorvix
