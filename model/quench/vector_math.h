#pragma once
// Elementwise exp and log over a batch of doubles, for the transformation law
// evaluated one formula step at a time across the nodes of a step.
//
// scalar_math() calls std::exp / std::log per element: the results of the
// per-node routines, bit for bit. fast_math() uses glibc's libmvec AVX2
// routines (4 lanes) when the CPU has AVX2 and FMA, and is scalar_math()
// otherwise; libmvec is accurate to a few ulp, so its results differ from the
// scalar ones in the last digits.

namespace varkon {

// Lanes of one vector, and those every batch array holds: the 21 nodes
// rounded up to whole vectors.
inline constexpr int vector_lanes = 4;
inline constexpr int batch_capacity = 24;

struct BatchMath {
    // out[k] = exp(in[k]) (log(in[k])) for k < count. `in` and `out` may be
    // the same array and must hold `count` rounded up to whole vectors of
    // vector_lanes. The lanes past `count` get finite values too: the vector
    // routines compute them (so give them harmless arguments there), the
    // scalar ones repeat the last result.
    void (*exp)(const double* in, double* out, int count);
    void (*log)(const double* in, double* out, int count);
    // Whether the AVX2 step may regroup the law around these routines (in
    // logarithms, by reciprocals), moving results by a few units in the last
    // place: so for routines that move the last digits anyway, never for the
    // exact path.
    bool regroup = false;
};

const BatchMath& scalar_math();
const BatchMath& fast_math();
// Whether fast_math() runs the vector routines on this CPU.
bool vector_math_active();
// Whether `math` is libmvec's routines, which code built for AVX2 may then
// call on its vectors directly (model/quench/vector_routines.h).
bool is_vector_math(const BatchMath& math);

}  // namespace varkon
