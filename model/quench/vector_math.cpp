// Elementwise exp and log over a batch of doubles: the scalar routines bit for bit, or libmvec's AVX2 ones.

#include "model/quench/vector_math.h"

#include <cmath>

#include "model/quench/vector_routines.h"

namespace varkon {

namespace {

// The lanes past `count` repeat the last result instead of calling the routine again.
void repeat_last(double* out, int count) {
    for (int k = count; k % vector_lanes != 0; ++k) out[k] = out[count - 1];
}
void scalar_exp(const double* in, double* out, int count) {
    for (int k = 0; k < count; ++k) out[k] = std::exp(in[k]);
    if (count > 0) repeat_last(out, count);
}
void scalar_log(const double* in, double* out, int count) {
    for (int k = 0; k < count; ++k) out[k] = std::log(in[k]);
    if (count > 0) repeat_last(out, count);
}

constexpr BatchMath scalar_routines{scalar_exp, scalar_log};

#ifdef VARKON_VECTOR_MATH

template <__m256d (*routine)(__m256d)>
__attribute__((target("avx2,fma"))) void vector_apply(const double* in, double* out, int count) {
    for (int k = 0; k < count; k += vector_lanes) _mm256_storeu_pd(out + k, routine(_mm256_loadu_pd(in + k)));
}

void vector_exp(const double* in, double* out, int count) { vector_apply<_ZGVdN4v_exp>(in, out, count); }
void vector_log(const double* in, double* out, int count) { vector_apply<_ZGVdN4v_log>(in, out, count); }

constexpr BatchMath vector_routines{vector_exp, vector_log, true};

bool cpu_has_vector_math() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

#else

bool cpu_has_vector_math() { return false; }

#endif

}  // namespace

const BatchMath& scalar_math() { return scalar_routines; }

bool vector_math_active() {
    static const bool active = cpu_has_vector_math();
    return active;
}

const BatchMath& fast_math() {
#ifdef VARKON_VECTOR_MATH
    if (vector_math_active()) return vector_routines;
#endif
    return scalar_routines;
}

bool is_vector_math(const BatchMath& math) {
#ifdef VARKON_VECTOR_MATH
    return math.exp == vector_routines.exp && math.log == vector_routines.log;
#else
    return false;
#endif
}

}  // namespace varkon
