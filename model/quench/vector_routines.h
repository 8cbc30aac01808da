#pragma once
// glibc's libmvec AVX2 entry points, for code built for AVX2 that calls them
// directly on its vectors. Declared under their vector ABI names: the header
// route (#pragma omp simd and -ffast-math) would also let the compiler
// reorder the surrounding arithmetic. VARKON_VECTOR_MATH says they are there.

#if defined(VARKON_HAVE_LIBMVEC) && defined(__x86_64__)
#include <immintrin.h>
#define VARKON_VECTOR_MATH 1

// Declared for AVX2 themselves: clang refuses a vector argument's ABI otherwise.
extern "C" [[gnu::target("avx2")]] __m256d _ZGVdN4v_exp(__m256d);
extern "C" [[gnu::target("avx2")]] __m256d _ZGVdN4v_log(__m256d);
#endif
