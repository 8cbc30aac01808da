// The conduction step with the transformation law evaluated one formula step at a time across all nodes.

#include "model/quench/batched_kinetics.h"

#include <algorithm>
#include <cmath>

#include "model/quench/Vk_calc.h"
#include "model/quench/batched_step_avx2.h"
#include "model/quench/node_formulas.h"
#include "model/core/number_text.h"
#include "model/kinetics/table_kinetics.h"

namespace varkon {

namespace {

// Lanes from `count` up to the next whole vector repeat the last lane, so
// that every lane of a vector holds values like a real node's (no stale
// numbers that would send the vector routines down a slow path); their
// results are never read.
[[gnu::always_inline]] inline void pad_lanes(double* lanes, int count) {
    for (int k = count; k % vector_lanes != 0; ++k) lanes[k] = lanes[count - 1];
}

// `count` rounded up to whole vectors.
constexpr int whole_vectors(int count) { return (count + vector_lanes - 1) / vector_lanes * vector_lanes; }

// Structure of arrays over the nodes that evaluate the law this step. Only
// the lanes in use (and their padding) are written and read: the arrays are
// left uninitialised, since clearing them every step cost more than the law.
struct LawBatch {
    int count = 0;
    alignas(32) std::array<double, batch_capacity> T, X, dt;
    alignas(32) std::array<double, batch_capacity> above, ts_upper, ts_lower, tf_upper, tf_lower;
    alignas(32) std::array<int, batch_capacity> row;
    alignas(32) std::array<double, batch_capacity> ratio, start, retained, ln_ratio, ln_start, ln_retained;
    alignas(32) std::array<double, batch_capacity> n, b, u, power, X_new;
    alignas(32) std::array<bool, batch_capacity> usable;
    alignas(32) std::array<double, batch_capacity> args, results;
};

struct MartensiteBatch {
    int count = 0;
    alignas(32) std::array<double, batch_capacity> X, args, results;
};

// Per node of the step; entries are written before they are read (bands,
// lanes and levels only where the node transforms).
struct NodeWork {
    alignas(32) std::array<double, batch_capacity> T, diffusional, martensite;
    alignas(32) std::array<double, batch_capacity> diffusivity, time_step, new_temp, martensite_level;
    std::array<TableBands, node_count> bands;
    std::array<bool, node_count> transforming;
    std::array<int, node_count> law_lane, martensite_lane;
};

// The Avrami law with additivity, diffusional_step's formulas in its order.
// Loops run over whole vectors (lanes past `count` repeat the last one) in
// blocks of vector_lanes, so that they vectorise without tails or checks.
[[gnu::always_inline]] inline void evaluate_law(const SimulationState& s, LawBatch& L, const BatchMath& math) {
    static const double ln_one_percent = std::log(0.01);
    const int m = L.count;
    if (m == 0) return;
    pad_lanes(L.T.data(), m);
    pad_lanes(L.X.data(), m);
    pad_lanes(L.dt.data(), m);
    const int lanes = whole_vectors(m);
    const double divisor = s.time_scale_divisor;
#define VARKON_EACH_LANE(k)                                   \
    for (int block = 0; block < lanes; block += vector_lanes) \
        for (int k = block; k < block + vector_lanes; ++k)
    VARKON_EACH_LANE(k) {
        // Rows run from 725 °C (row 0) to 250 °C (row 19), held inside as the per-node lookup holds them.
        const double T = std::clamp(L.T[k], 250.0, 750.0);
        L.row[k] = std::clamp(static_cast<int>((725 - T) * 0.04), 0, 18);
        L.above[k] = T - (700 - 25 * L.row[k]);
    }
    for (int k = 0; k < lanes; ++k) {
        const int upper = start_time_column + 3 * L.row[k];  // inside 85..142 by the clamps
        L.ts_upper[k] = s.grade_data.at_unchecked(upper);
        L.ts_lower[k] = s.grade_data.at_unchecked(upper + 3);
        L.tf_upper[k] = s.grade_data.at_unchecked(upper + 1);
        L.tf_lower[k] = s.grade_data.at_unchecked(upper + 4);
    }
    VARKON_EACH_LANE(k) {
        const double ts =
            scaled_table_time(L.ts_lower[k] + (L.ts_upper[k] - L.ts_lower[k]) * 0.04 * L.above[k], divisor);
        const double tf =
            scaled_table_time(L.tf_lower[k] + (L.tf_upper[k] - L.tf_lower[k]) * 0.04 * L.above[k], divisor);
        L.usable[k] = std::isfinite(ts) && std::isfinite(tf) && ts > 0 && tf > ts;
        L.ratio[k] = tf / ts;
        L.start[k] = ts;
        L.retained[k] = 1 / (1 - L.X[k]);
    }
    math.log(L.ratio.data(), L.ln_ratio.data(), m);
    math.log(L.start.data(), L.ln_start.data(), m);
    math.log(L.retained.data(), L.ln_retained.data(), m);
    VARKON_EACH_LANE(k) {
        L.n[k] = 6.127 / L.ln_ratio[k];
        L.args[k] = ln_one_percent - L.n[k] * L.ln_start[k];
    }
    math.exp(L.args.data(), L.b.data(), m);
    // Additivity: carry X over as the time the law needs at T to reach it.
    VARKON_EACH_LANE(k) {
        L.u[k] = L.ln_retained[k] / L.b[k];
        L.args[k] = L.u[k] == 0 ? 1 : L.u[k];  // log(u) is not needed where u is 0
    }
    math.log(L.args.data(), L.results.data(), m);
    VARKON_EACH_LANE(k) L.args[k] = L.results[k] / L.n[k];
    math.exp(L.args.data(), L.results.data(), m);
    VARKON_EACH_LANE(k) {
        const double t_equivalent = L.u[k] == 0 ? 0 : L.results[k];
        L.args[k] = t_equivalent + L.dt[k];
    }
    math.log(L.args.data(), L.results.data(), m);
    VARKON_EACH_LANE(k) L.args[k] = L.n[k] * L.results[k];
    math.exp(L.args.data(), L.power.data(), m);
    VARKON_EACH_LANE(k) L.args[k] = -L.b[k] * L.power[k];
    math.exp(L.args.data(), L.results.data(), m);
    VARKON_EACH_LANE(k) {
        L.X_new[k] = 1 - L.results[k];
        const double b = L.b[k];
        L.usable[k] = L.usable[k] && b > 0 && std::isfinite(b) && std::isfinite(L.u[k]) && std::isfinite(L.power[k]) &&
                      std::isfinite(L.X_new[k]);
    }
#undef VARKON_EACH_LANE
}

void refuse_unstable_surface(const SimulationState& s, const ConvectiveSurface& surface, double biot) {
    const double limit = surface.biot_limit;
    if (biot > limit) {
        throw RunError("The calculation is unstable for this radius and quenchant (h·Δr/k = " + fixed_text(biot, 1) +
                       " at " + fixed_text(std::nearbyint(s.node_temp_old[last_node]), 0) + " °C exceeds " +
                       fixed_text(limit, 2) + "): use a smaller radius or the refined conduction.");
    }
}

// The increment of node i from its lane of the batch; where the batch found
// the law unusable, the per-node law names the fault (or gives the value,
// where only the batch's last digits left the range).
DiffusionalIncrement lane_increment(const SimulationState& s, const LawBatch& law, int k, int i, double T, double dt) {
    DiffusionalIncrement increment;
    if (law.usable[k]) {
        increment.delta = law.X_new[k] - law.X[k];
        increment.hardness = increment.delta * s.product_hardness_table.at_unchecked(checked_table_degree(T));
        return increment;
    }
    TransformWork work;
    work.T = T;
    work.X = law.X[k];
    work.dt = dt;
    work.node = i;
    return diffusional_step(s, work);
}

// Everything but the side effects is computed first, across the nodes, in
// loops the compiler can vectorise; the side effects follow in step order.
[[gnu::always_inline]] inline void conduction_step_body(SimulationState& s, const CrossSection& section,
                                                        const BatchMath& math) {
    const auto& T = s.node_temp_old;
    const double ms = s.ms_temp;
    const double fourier_area = section.fourier_area;
    // Nodes 0 and 20 see the surface before its update, the others after it.
    const double htc_before = s.quench_htc.at_unchecked(checked_table_degree(s.node_temp[last_node]));

    NodeWork W;
    for (int i = 0; i < node_count; ++i) {
        W.T[i] = s.node_temp[i];
        W.diffusional[i] = s.node_state[i].diffusional;
        W.martensite[i] = s.node_state[i].martensite;
    }
    for (int i = 0; i < node_count; ++i) {
        const double Ti = W.T[i];
        // Below Ms only martensite has changed the structure the heat crosses.
        const double w = Ti < ms ? W.martensite[i] : W.diffusional[i];
        W.diffusivity[i] = node_diffusivity(Ti, w);
        W.time_step[i] = fourier_area / W.diffusivity[i];
    }

    LawBatch law;
    MartensiteBatch martensite;
    for (int i = 0; i < node_count; ++i) {
        W.transforming[i] = W.diffusional[i] < 0.999;
        if (!W.transforming[i]) continue;
        const double Ti = W.T[i];
        W.bands[i] = table_bands_at(s, Ti);
        if (W.bands[i].diffusional()) {
            const int k = law.count++;
            W.law_lane[i] = k;
            law.T[k] = Ti;
            law.X[k] = W.diffusional[i];
            law.dt[k] = W.time_step[i];
        }
        if (W.bands[i].martensite) {
            const int k = martensite.count++;
            W.martensite_lane[i] = k;
            martensite.X[k] = W.diffusional[i];
            martensite.args[k] = -0.011 * (ms - Ti);
        }
    }
    evaluate_law(s, law, math);
    if (martensite.count > 0) {
        pad_lanes(martensite.args.data(), martensite.count);
        math.exp(martensite.args.data(), martensite.results.data(), martensite.count);
        for (int i = 0; i < node_count; ++i) {
            if (W.transforming[i] && W.bands[i].martensite) {
                const int k = W.martensite_lane[i];
                W.martensite_level[i] = (1 - martensite.X[k]) * (1 - martensite.results[k]);
            }
        }
    }

    W.new_temp[0] = centreline_update(T[0], T[1], W.diffusivity[0], W.time_step[0], section.centre);
    const double surface_lambda = bar_conductivity;
    const double surface_delta = section.surface.interval;
    W.new_temp[20] = surface_update(T[19], T[20], s.quench_temp, W.diffusivity[last_node], W.time_step[last_node],
                                    htc_before, section.surface);
    for (int i = 1; i < last_node; ++i) {
        const double a = W.diffusivity[i], dt = W.time_step[i];
        const double second = section.two_over_span[i] * ((T[i + 1] - T[i]) / section.interval_above[i] -
                                                          (T[i] - T[i - 1]) / section.interval_above[i - 1]);
        W.new_temp[i] = T[i] + a * dt * (second + (T[i + 1] - T[i - 1]) / section.radial_divisor[i]);
    }

    // Where nothing can fail, the nodes' side effects do not depend on one
    // another's order; only the fields of `s` that the step leaves matter.
    bool every_lane_usable = true;
    for (int k = 0; k < law.count; ++k) every_lane_usable = every_lane_usable && law.usable[k];
    const double surface_biot = htc_before * surface_delta / surface_lambda;
    if (every_lane_usable && !(surface_biot > section.surface.biot_limit) && !std::isnan(W.new_temp[last_node])) {
        for (int i = 0; i < node_count; ++i) {
            if (!W.transforming[i]) continue;
            DiffusionalIncrement increment;
            if (W.bands[i].diffusional()) {
                const int k = W.law_lane[i];
                increment.delta = law.X_new[k] - law.X[k];
                increment.hardness =
                    increment.delta * s.product_hardness_table.at_unchecked(checked_table_degree(W.T[i]));
            }
            add_increments(s, s.node_state[i], W.T[i], W.bands[i], increment, W.martensite_level[i]);
        }
        for (int i = 0; i < node_count; ++i) s.node_temp[i] = W.new_temp[i];
        s.surface_htc = s.quench_htc.at_unchecked(checked_table_degree(s.node_temp[last_node]));
        s.diffusivity = W.diffusivity[last_node - 1];
        s.time_step = W.time_step[last_node - 1];
        return;
    }

    // Side effects node by node: 0, 20, then 1..19, each node's law before its
    // update, so that the first fault in that order is the one reported.
    const auto commit = [&](int i) {
        s.diffusivity = W.diffusivity[i];
        s.time_step = W.time_step[i];
        if (W.transforming[i]) {
            const double Ti = W.T[i];
            const DiffusionalIncrement increment = W.bands[i].diffusional()
                                                       ? lane_increment(s, law, W.law_lane[i], i, Ti, W.time_step[i])
                                                       : DiffusionalIncrement{};
            add_increments(s, s.node_state[i], Ti, W.bands[i], increment, W.martensite_level[i]);
        }
    };
    s.surface_htc = htc_before;
    commit(0);
    s.node_temp[0] = W.new_temp[0];
    commit(last_node);
    refuse_unstable_surface(s, section.surface, htc_before * surface_delta / surface_lambda);
    s.node_temp[last_node] = W.new_temp[last_node];
    s.surface_htc = s.quench_htc.at_unchecked(checked_table_degree(s.node_temp[last_node]));
    for (int i = 1; i < last_node; ++i) {
        commit(i);
        s.node_temp[i] = W.new_temp[i];
    }
}

StepRange range_of(const SimulationState& s) {
    StepRange range;
    range.coldest = range.hottest = s.node_temp[0];
    for (int i = 0; i < node_count; ++i) {
        const double T = s.node_temp[i];
        const NodeState& n = s.node_state[i];
        range.finite = range.finite && std::isfinite(T) &&
                       std::isfinite(n.diffusional + n.martensite + n.martensite_level + n.product_hardness_sum);
        range.coldest = std::min(range.coldest, T);
        range.hottest = std::max(range.hottest, T);
    }
    return range;
}

}  // namespace

void load_step_lanes(const SimulationState& s, StepLanes& lanes) {
    for (int i = 0; i < batch_capacity; ++i) {
        const bool node = i < node_count;
        const int held = std::min(i, last_node);
        lanes.temp[i] = s.node_temp[held];
        lanes.temp_old[i] = s.node_temp_old[held];
        const NodeState n = node ? s.node_state[i] : NodeState{};
        lanes.diffusional[i] = node ? n.diffusional : 1;
        lanes.ferrite_pearlite[i] = n.ferrite_pearlite;
        lanes.transition[i] = n.transition;
        lanes.bainite[i] = n.bainite;
        lanes.martensite[i] = n.martensite;
        lanes.martensite_level[i] = n.martensite_level;
        lanes.product_hardness_sum[i] = n.product_hardness_sum;
    }
    lanes.lane_row.fill(-1);
    for (int row = 0; row < static_cast<int>(lanes.table_rows.size()); ++row) {
        const int upper = start_time_column + 3 * row;
        const double ts_upper = s.grade_data.at_unchecked(upper), ts_lower = s.grade_data.at_unchecked(upper + 3);
        const double tf_upper = s.grade_data.at_unchecked(upper + 1), tf_lower = s.grade_data.at_unchecked(upper + 4);
        lanes.table_rows[static_cast<std::size_t>(row)] = {ts_lower, (ts_upper - ts_lower) * 0.04, tf_lower,
                                                           (tf_upper - tf_lower) * 0.04};
    }
}

// Every field but the hardness, which the hardness step sets after the run.
void store_node_lanes(const StepLanes& lanes, SimulationState& s) {
    for (int i = 0; i < node_count; ++i) {
        NodeState& n = s.node_state[i];
        n.diffusional = lanes.diffusional[i];
        n.ferrite_pearlite = lanes.ferrite_pearlite[i];
        n.transition = lanes.transition[i];
        n.bainite = lanes.bainite[i];
        n.martensite = lanes.martensite[i];
        n.martensite_level = lanes.martensite_level[i];
        n.product_hardness_sum = lanes.product_hardness_sum[i];
    }
}

BatchedSteps::BatchedSteps(SimulationState& s, const BatchMath& math, StepBuild build)
    : s_(s),
      section_(cross_section_of(s)),
      math_(math),
      avx2_step_(build == StepBuild::automatic ? avx2_step_for(math) : nullptr) {}

StepRange BatchedSteps::first_step(bool carried) {
    if (!avx2_step_) {
        conduction_step_body(s_, section_, math_);
        return range_of(s_);
    }
    load_step_lanes(s_, lanes_);
    lanes_loaded_ = true;
    StepRange range;
    if (avx2_step_(s_, section_, math_, lanes_, range, carried)) {
        lanes_ahead_ = true;
        return range;
    }
    return portable_step();
}

StepRange BatchedSteps::portable_step() {
    write_back();
    lanes_loaded_ = false;
    conduction_step_body(s_, section_, math_);
    return range_of(s_);
}

void BatchedSteps::write_back() {
    if (!lanes_ahead_) return;
    store_node_lanes(lanes_, s_);
    lanes_ahead_ = false;
}

StepRange batched_conduction_step(SimulationState& s, const BatchMath& math, StepBuild build) {
    BatchedSteps steps(s, math, build);
    return steps.step();
}

}  // namespace varkon
