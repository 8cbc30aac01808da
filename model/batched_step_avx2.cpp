#include "model/batched_step_avx2.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "model/Vk_calc.h"
#include "model/vector_routines.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace varkon {

#if defined(__x86_64__)

bool cpu_has_avx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

namespace {

// Only functions built for AVX2 use these, and only after the CPU check; all
// of them have internal linkage, so no AVX2 copy of a shared inline function
// can reach the portable code.
#define VARKON_LANES [[gnu::target("avx2"), gnu::always_inline]] inline

using Vec = __m256d;
constexpr int node_vectors = batch_capacity / vector_lanes;
// Four nodes of the 21 past node 0: the interior nodes 1..19 and the surface.
constexpr int interior_vectors = (node_count - 1) / vector_lanes;

VARKON_LANES Vec broadcast(double x) { return _mm256_set1_pd(x); }
VARKON_LANES Vec load(const double* p) { return _mm256_load_pd(p); }
VARKON_LANES Vec load_unaligned(const double* p) { return _mm256_loadu_pd(p); }
VARKON_LANES void store(double* p, Vec v) { _mm256_store_pd(p, v); }
VARKON_LANES void store_unaligned(double* p, Vec v) { _mm256_storeu_pd(p, v); }
// C++'s <, <= and ==: false where either side is NaN.
VARKON_LANES Vec less(Vec a, Vec b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
VARKON_LANES Vec not_above(Vec a, Vec b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
VARKON_LANES Vec equal(Vec a, Vec b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
VARKON_LANES Vec both(Vec a, Vec b) { return _mm256_and_pd(a, b); }
// std::isfinite: |v| < ∞, false for NaN.
VARKON_LANES Vec finite(Vec v) {
    return less(_mm256_andnot_pd(broadcast(-0.0), v), broadcast(std::numeric_limits<double>::infinity()));
}
VARKON_LANES Vec select(Vec mask, Vec yes, Vec no) { return _mm256_blendv_pd(no, yes, mask); }
VARKON_LANES unsigned lanes_of(Vec mask) { return static_cast<unsigned>(_mm256_movemask_pd(mask)); }
VARKON_LANES Vec all_lanes() { return _mm256_castsi256_pd(_mm256_set1_epi64x(-1)); }
// base[items[k]] in lane k (the masked form, whose unused source is given).
// All ones in lane k where bit k of `bits` is set.
VARKON_LANES Vec lanes_in(unsigned bits) {
    const __m256i lane_bits = _mm256_setr_epi64x(1, 2, 4, 8);
    const __m256i set = _mm256_and_si256(_mm256_set1_epi64x(static_cast<long long>(bits & 15u)), lane_bits);
    return _mm256_castsi256_pd(_mm256_cmpeq_epi64(set, lane_bits));
}
VARKON_LANES Vec gather(const double* base, __m128i items) {
    return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), base, items, all_lanes(), 8);
}

// As the per-node routines round a temperature that is a number for a per-degree table.
int degree_of(double T) { return static_cast<int>(std::clamp(std::nearbyint(T), 1.0, 1000.0)); }

const double ln_one_percent = std::log(0.01);

// exp and log through a BatchMath, one formula step of the batch per call.
struct BatchRoutines {
    const BatchMath& math;
    void exp(const double* in, double* out, int count) const { math.exp(in, out, count); }
    void log(const double* in, double* out, int count) const { math.log(in, out, count); }
};

#ifdef VARKON_VECTOR_MATH
// libmvec's routines on the vectors directly: the same results as through
// fast_math(), without the calls through pointers.
struct VectorRoutines {
    VARKON_LANES void exp(const double* in, double* out, int count) const {
        for (int k = 0; k < count; k += vector_lanes) store(out + k, _ZGVdN4v_exp(load(in + k)));
    }
    VARKON_LANES void log(const double* in, double* out, int count) const {
        for (int k = 0; k < count; k += vector_lanes) store(out + k, _ZGVdN4v_log(load(in + k)));
    }
};
#endif

using Lanes = std::array<double, batch_capacity>;

// The nodes that evaluate the law this step, in node order; lanes from
// `count` to the next whole vector repeat the last one, so that they hold a
// real node's values (results never read). Written before read.
struct LawLanes {
    int count = 0;
    alignas(32) Lanes T, X, dt;
    alignas(32) Lanes ratio, start, retained, ln_ratio, ln_start, ln_retained;
    alignas(32) Lanes n, b, u, power, args, results;
    alignas(32) Lanes delta, hardness;  // the increment and its product hardness
};

// diffusional_step's formulas in its order, a formula step across the lanes
// at a time. False when any lane's law is unusable (the per-node law then
// names the fault).
template <class Math>
[[gnu::target("avx2")]] bool evaluate_law(const SimulationState& s, LawLanes& L, const Math& math) {
    const int m = L.count;
    for (int k = m; k % vector_lanes != 0; ++k) {
        L.T[k] = L.T[m - 1];
        L.X[k] = L.X[m - 1];
        L.dt[k] = L.dt[m - 1];
    }
    const int lanes = (m + vector_lanes - 1) / vector_lanes * vector_lanes;
    // Rows run from 725 °C (row 0) to 250 °C (row 19); a row's start time is
    // item 85 + 3·row, its finish the next item, the row below 3 items on.
    const double* table = &s.grade_data.at_unchecked(start_time_column);
    const double* product_hardness = &s.product_hardness_table.at_unchecked(1);
    const Vec divisor = broadcast(s.time_scale_divisor);
    Vec usable = all_lanes();
    for (int k = 0; k < lanes; k += vector_lanes) {
        // Held inside 250..750 °C and rows 0..18 as the per-node lookup holds them.
        const Vec T = _mm256_min_pd(_mm256_max_pd(load(&L.T[k]), broadcast(250.0)), broadcast(750.0));
        const __m128i row = _mm_min_epi32(
            _mm_max_epi32(_mm256_cvttpd_epi32((broadcast(725.0) - T) * broadcast(0.04)), _mm_setzero_si128()),
            _mm_set1_epi32(18));
        const Vec above =
            T - _mm256_cvtepi32_pd(_mm_sub_epi32(_mm_set1_epi32(700), _mm_mullo_epi32(row, _mm_set1_epi32(25))));
        const __m128i item = _mm_mullo_epi32(row, _mm_set1_epi32(3));
        const Vec ts_upper = gather(table, item), ts_lower = gather(table + 3, item);
        const Vec tf_upper = gather(table + 1, item), tf_lower = gather(table + 4, item);
        const Vec ts = (ts_lower + (ts_upper - ts_lower) * broadcast(0.04) * above) * broadcast(11.0) / divisor;
        const Vec tf = (tf_lower + (tf_upper - tf_lower) * broadcast(0.04) * above) * broadcast(11.0) / divisor;
        usable = both(usable, both(both(finite(ts), finite(tf)), both(less(broadcast(0.0), ts), less(ts, tf))));
        store(&L.ratio[k], tf / ts);
        store(&L.start[k], ts);
        store(&L.retained[k], broadcast(1.0) / (broadcast(1.0) - load(&L.X[k])));
    }
    math.log(L.ratio.data(), L.ln_ratio.data(), m);
    math.log(L.start.data(), L.ln_start.data(), m);
    math.log(L.retained.data(), L.ln_retained.data(), m);
    for (int k = 0; k < lanes; k += vector_lanes) {
        const Vec n = broadcast(6.127) / load(&L.ln_ratio[k]);
        store(&L.n[k], n);
        store(&L.args[k], broadcast(ln_one_percent) - n * load(&L.ln_start[k]));
    }
    math.exp(L.args.data(), L.b.data(), m);
    // Additivity: carry X over as the time the law needs at T to reach it.
    for (int k = 0; k < lanes; k += vector_lanes) {
        const Vec u = load(&L.ln_retained[k]) / load(&L.b[k]);
        store(&L.u[k], u);
        store(&L.args[k], select(equal(u, broadcast(0.0)), broadcast(1.0), u));  // log(u) unused where u is 0
    }
    math.log(L.args.data(), L.results.data(), m);
    for (int k = 0; k < lanes; k += vector_lanes) store(&L.args[k], load(&L.results[k]) / load(&L.n[k]));
    math.exp(L.args.data(), L.results.data(), m);
    for (int k = 0; k < lanes; k += vector_lanes) {
        const Vec t_equivalent = select(equal(load(&L.u[k]), broadcast(0.0)), broadcast(0.0), load(&L.results[k]));
        store(&L.args[k], t_equivalent + load(&L.dt[k]));
    }
    math.log(L.args.data(), L.results.data(), m);
    for (int k = 0; k < lanes; k += vector_lanes) store(&L.args[k], load(&L.n[k]) * load(&L.results[k]));
    math.exp(L.args.data(), L.power.data(), m);
    for (int k = 0; k < lanes; k += vector_lanes) store(&L.args[k], -load(&L.b[k]) * load(&L.power[k]));
    math.exp(L.args.data(), L.results.data(), m);
    for (int k = 0; k < lanes; k += vector_lanes) {
        const Vec X_new = broadcast(1.0) - load(&L.results[k]);
        const Vec b = load(&L.b[k]);
        usable = both(usable, both(both(less(broadcast(0.0), b), finite(b)),
                                   both(both(finite(load(&L.u[k])), finite(load(&L.power[k]))), finite(X_new))));
        const Vec delta = X_new - load(&L.X[k]);
        // Law lanes lie between Ms and 725 °C, so their temperatures are numbers.
        const Vec degree = _mm256_min_pd(
            _mm256_max_pd(_mm256_round_pd(load(&L.T[k]), _MM_FROUND_CUR_DIRECTION), broadcast(1.0)),
            broadcast(1000.0));
        const __m128i entry = _mm_sub_epi32(_mm256_cvttpd_epi32(degree), _mm_set1_epi32(1));
        store(&L.delta[k], delta);
        store(&L.hardness[k], delta * gather(product_hardness, entry));
    }
    return lanes_of(usable) == (1u << vector_lanes) - 1;
}

template <class Math>
[[gnu::target("avx2")]] bool avx2_step(SimulationState& s, const Math& math, StepRange& range) {
    const auto& T_old = s.node_temp_old;
    const auto& x = s.node_x;
    const double ms = s.ms_temp, bs = s.bs_temp, top = s.transition_top;
    // Nodes 0 and 20 see the surface before its update, the others after it.
    if (std::isnan(s.node_temp[last_node])) return false;
    const double htc_before = s.quench_htc.at_unchecked(degree_of(s.node_temp[last_node]));
    const double surface_delta = x[last_node] - x[last_node - 1];
    const double fourier_area = surface_fourier * (surface_delta * surface_delta);

    // The padding lanes past node 20 copy it and do not transform (X = 1).
    alignas(32) Lanes T, X, martensite_now, diffusivity, time_step;
    for (int i = 0; i < batch_capacity; ++i) {
        const int node = std::min(i, last_node);
        const NodeState& n = s.node_state[node];
        T[i] = s.node_temp[node];
        X[i] = i == node ? n.diffusional : 1;
        martensite_now[i] = n.martensite;
    }
    unsigned transforming = 0, pearlite = 0, transition = 0, bainite = 0, martensite = 0;
    for (int v = 0; v < node_vectors; ++v) {
        const int k = v * vector_lanes;
        const Vec t = load(&T[k]), t2 = t * t, diffusional = load(&X[k]);
        const Vec below_ms = less(t, broadcast(ms));
        // Below Ms only martensite has changed the structure the heat crosses.
        const Vec w = select(below_ms, load(&martensite_now[k]), diffusional);
        const Vec austenite = broadcast(4.5e-06) - broadcast(1.8e-10) * t + broadcast(1.29e-12) * t2;
        const Vec transformed = broadcast(1.29e-05) - broadcast(1.3e-08) * t + broadcast(1.81e-12) * t2;
        const Vec a = (broadcast(1.0) - w) * austenite + w * transformed;
        store(&diffusivity[k], a);
        store(&time_step[k], broadcast(fourier_area) / a);
        transforming |= lanes_of(less(diffusional, broadcast(0.999))) << k;
        pearlite |= lanes_of(both(less(broadcast(top), t), not_above(t, broadcast(725.0)))) << k;
        transition |= lanes_of(both(less(broadcast(bs), t), not_above(t, broadcast(top)))) << k;
        bainite |= lanes_of(both(not_above(broadcast(ms), t), not_above(t, broadcast(bs)))) << k;
        martensite |= lanes_of(below_ms) << k;
    }
    pearlite &= transforming;
    transition &= transforming;
    bainite &= transforming;
    martensite &= transforming;

    LawLanes law;
    for (unsigned rest = pearlite | transition | bainite; rest != 0; rest &= rest - 1) {
        const int i = std::countr_zero(rest);
        law.T[law.count] = T[i];
        law.X[law.count] = X[i];
        law.dt[law.count] = time_step[i];
        ++law.count;
    }
    if (law.count > 0 && !evaluate_law(s, law, math)) return false;

    // The martensite law's level, 1 − exp(−0.011·(Ms − T)) of what X leaves.
    alignas(32) Lanes martensite_X, martensite_args, martensite_results;
    int martensite_count = 0;
    for (unsigned rest = martensite; rest != 0; rest &= rest - 1) {
        const int i = std::countr_zero(rest);
        martensite_X[martensite_count] = X[i];
        martensite_args[martensite_count] = -0.011 * (ms - T[i]);
        ++martensite_count;
    }
    if (martensite_count > 0) {
        for (int k = martensite_count; k % vector_lanes != 0; ++k) {
            martensite_args[k] = martensite_args[martensite_count - 1];
        }
        math.exp(martensite_args.data(), martensite_results.data(), martensite_count);
    }

    // Conduction from node_temp_old. Padded copies put node k at k + 1, with
    // harmless values around it, so that every node's neighbours load as vectors.
    alignas(32) std::array<double, batch_capacity + 8> Tp, xp;
    for (int k = 0; k < static_cast<int>(Tp.size()); ++k) {
        const int node = std::clamp(k - 1, 0, last_node);
        Tp[k] = T_old[node];
        xp[k] = x[node] + (k - 1 - node);
    }
    // Each interval's gradient, shared by the nodes on either side of it: the
    // same division as each of them makes. gradient[j] spans nodes j − 1 and j.
    alignas(32) std::array<double, batch_capacity + 4> gradient;
    for (int j = 1; j <= node_count; j += vector_lanes) {
        store_unaligned(&gradient[j], (load_unaligned(&Tp[j + 1]) - load_unaligned(&Tp[j])) /
                                          (load_unaligned(&xp[j + 1]) - load_unaligned(&xp[j])));
    }
    const bool plate = s.geometry == Geometry::plate;
    alignas(32) Lanes T_new;
    for (int v = 0; v < interior_vectors; ++v) {
        const int i = 1 + v * vector_lanes;  // nodes i..i + 3; node 20's value is replaced below
        const Vec span = load_unaligned(&xp[i + 2]) - load_unaligned(&xp[i]);
        const Vec second = broadcast(2.0) / span * (load_unaligned(&gradient[i + 1]) - load_unaligned(&gradient[i]));
        const Vec a_dt = load_unaligned(&diffusivity[i]) * load_unaligned(&time_step[i]);
        const Vec here = load_unaligned(&Tp[i + 1]);
        if (plate) {
            store_unaligned(&T_new[i], here + a_dt * second);
        } else {
            const Vec radial = (load_unaligned(&Tp[i + 2]) - load_unaligned(&Tp[i])) / (load_unaligned(&xp[i + 1]) * span);
            store_unaligned(&T_new[i], here + a_dt * (second + radial));
        }
    }
    {
        // Symmetry on the centreline: the radial operator's limit is twice the plate's.
        const double factor = plate ? 2 : 4;
        T_new[0] = T_old[0] + diffusivity[0] * time_step[0] * factor * (T_old[1] - T_old[0]) / (x[1] * x[1]);
    }
    {
        const double a = diffusivity[last_node], dt = time_step[last_node];
        const double h = htc_before, lambda = bar_conductivity, delta = surface_delta, Tq = s.quench_temp;
        // Fictitious node outside the surface carries the convective condition.
        const double G = T_old[19] - 2 * delta * h * (T_old[20] - Tq) / lambda;
        if (plate) {
            T_new[20] = T_old[20] + a * dt * (T_old[19] - 2 * T_old[20] + G) / (delta * delta);
        } else {
            T_new[20] = T_old[20] + a * dt * ((T_old[19] - 2 * T_old[20] + G) / (delta * delta) +
                                              (G - T_old[19]) / (2 * x[20] * delta));
        }
    }
    if (htc_before * surface_delta / bar_conductivity > surface_biot_limit(s.geometry)) return false;
    if (std::isnan(T_new[last_node])) return false;

    // Nothing can fail from here. write_increments' terms for every node, four
    // at a time: the increments of the bands a node lies in, 0 in the others
    // (as the per-node update has them), so that each node only adds its own.
    alignas(32) Lanes law_delta{}, law_hardness{}, level{};
    {
        int k = 0;
        for (unsigned rest = pearlite | transition | bainite; rest != 0; rest &= rest - 1, ++k) {
            const int i = std::countr_zero(rest);
            law_delta[i] = law.delta[k];
            law_hardness[i] = law.hardness[k];
        }
        k = 0;
        for (unsigned rest = martensite; rest != 0; rest &= rest - 1, ++k) {
            level[std::countr_zero(rest)] = (1 - martensite_X[k]) * (1 - martensite_results[k]);
        }
    }
    alignas(32) Lanes pearlite_gain, bainite_gain, transition_gain, hardness_gain;
    for (int k = 0; k < batch_capacity; k += vector_lanes) {
        const Vec t = load(&T[k]), delta = load(&law_delta[k]), hardness = load(&law_hardness[k]);
        const Vec in_pearlite = lanes_in(pearlite >> k), in_transition = lanes_in(transition >> k),
                  in_bainite = lanes_in(bainite >> k);
        const Vec transition_delta = both(in_transition, delta);
        // Position of T in the transition band: its bainite share.
        const Vec w = (transition >> k) & 15u ? both(in_transition, (t - broadcast(bs)) / broadcast(top - bs))
                                              : _mm256_setzero_pd();
        store(&pearlite_gain[k], both(in_pearlite, delta) + transition_delta * (broadcast(1.0) - w));
        store(&bainite_gain[k], both(in_bainite, delta) + transition_delta * w);
        store(&transition_gain[k], transition_delta);
        const Vec product_hardness =
            both(in_pearlite, hardness) + both(in_transition, hardness) + both(in_bainite, hardness);
        store(&hardness_gain[k], both(not_above(broadcast(ms), t), product_hardness));
    }
    s.conductivity = bar_conductivity;
    bool finite_fields = true;
    for (int i = 0; i < node_count; ++i) {
        NodeState& node = s.node_state[i];
        const unsigned bit = 1u << i;
        if (transforming & bit) {
            double delta_martensite = 0;
            if (martensite & bit) {
                delta_martensite = level[i] - node.martensite_level;
                node.martensite_level = level[i];
            }
            node.ferrite_pearlite += pearlite_gain[i];
            node.bainite += bainite_gain[i];
            node.transition += transition_gain[i];
            node.martensite += delta_martensite;
            node.diffusional = node.ferrite_pearlite + node.transition + node.bainite;
            // Adding 0 below Ms leaves the sum as it is: it starts at +0 and never becomes −0.
            node.product_hardness_sum += hardness_gain[i];
        }
        finite_fields = finite_fields && std::isfinite(node.diffusional + node.martensite + node.martensite_level +
                                                       node.product_hardness_sum);
    }
    for (int i = node_count; i < batch_capacity; ++i) T_new[i] = T_new[last_node];
    Vec coldest = load(&T_new[0]), hottest = coldest, finite_temps = finite(coldest);
    for (int k = vector_lanes; k < batch_capacity; k += vector_lanes) {
        const Vec t = load(&T_new[k]);
        coldest = _mm256_min_pd(coldest, t);
        hottest = _mm256_max_pd(hottest, t);
        finite_temps = both(finite_temps, finite(t));
    }
    alignas(32) std::array<double, vector_lanes> low, high;
    store(low.data(), coldest);
    store(high.data(), hottest);
    range.finite = finite_fields && lanes_of(finite_temps) == (1u << vector_lanes) - 1;
    range.coldest = *std::min_element(low.begin(), low.end());
    range.hottest = *std::max_element(high.begin(), high.end());

    for (int i = 0; i < node_count; ++i) s.node_temp[i] = T_new[i];
    s.surface_htc = s.quench_htc.at_unchecked(degree_of(s.node_temp[last_node]));
    s.diffusivity = diffusivity[last_node - 1];
    s.time_step = time_step[last_node - 1];
    return true;
}

}  // namespace

[[gnu::target("avx2")]] bool avx2_conduction_step(SimulationState& s, const BatchMath& math, StepRange& range) {
#ifdef VARKON_VECTOR_MATH
    if (is_vector_math(math)) return avx2_step(s, VectorRoutines{}, range);
#endif
    return avx2_step(s, BatchRoutines{math}, range);
}

#else

bool cpu_has_avx2() { return false; }
bool avx2_conduction_step(SimulationState&, const BatchMath&, StepRange&) { return false; }

#endif

}  // namespace varkon
