#include "batched_kinetics.h"

#include <algorithm>
#include <cmath>

#include "Vk_calc.h"
#include "number_text.h"

namespace varkon {

namespace {

// As the per-node routines round a temperature for a per-degree table.
int degree_index(double T) {
    const double k = std::nearbyint(T);
    if (std::isnan(k)) throw RunError("The calculation met a temperature that is not a number.");
    return static_cast<int>(std::clamp(k, 1.0, 1000.0));
}

double austenite_diffusivity(double T) { return 4.5e-06 - 1.8e-10 * T + 1.29e-12 * (T * T); }
double transformed_diffusivity(double T) { return 1.29e-05 - 1.3e-08 * T + 1.81e-12 * (T * T); }

struct Bands {
    bool pearlite = false, transition = false, bainite = false, martensite = false;
    bool diffusional() const { return pearlite || transition || bainite; }
};

Bands bands_at(const SimulationState& s, double T) {
    Bands b;
    b.pearlite = s.transition_top < T && T <= 725;
    b.transition = s.bs_temp < T && T <= s.transition_top;
    b.bainite = s.ms_temp <= T && T <= s.bs_temp;
    b.martensite = T < s.ms_temp;
    return b;
}

// The bands are disjoint except pearlite with bainite, which share one
// increment, so a node needs at most one evaluation of the law per step.
void add_increments(const SimulationState& s, NodeState& node, double T, Bands bands,
                    const DiffusionalIncrement& increment, double martensite_level) {
    DiffusionalIncrement pearlite, transition, bainite;
    if (bands.pearlite) pearlite = increment;
    if (bands.transition) transition = increment;
    if (bands.bainite) bainite = increment;
    double delta_martensite = 0;
    if (bands.martensite) {
        delta_martensite = martensite_level - node.martensite_level;
        node.martensite_level = martensite_level;
    }
    const double w = bands.transition ? (T - s.bs_temp) / (s.transition_top - s.bs_temp) : 0;
    node.ferrite_pearlite += pearlite.delta + transition.delta * (1 - w);
    node.bainite += bainite.delta + transition.delta * w;
    node.transition += transition.delta;
    node.martensite += delta_martensite;
    node.diffusional = node.ferrite_pearlite + node.transition + node.bainite;
    if (T >= s.ms_temp) node.hardness += pearlite.hardness + transition.hardness + bainite.hardness;
}

// Structure of arrays over the nodes that evaluate the law this step.
struct LawBatch {
    int count = 0;
    alignas(32) std::array<int, batch_capacity> node{};
    alignas(32) std::array<double, batch_capacity> T{}, X{}, dt{};
    alignas(32) std::array<double, batch_capacity> n{}, b{}, u{}, power{}, X_new{};
    alignas(32) std::array<bool, batch_capacity> usable{};
    // Three arguments side by side (tf/ts, ts, 1/(1 − X)) so that one call takes them all.
    alignas(32) std::array<double, 3 * batch_capacity> first_args{}, first_logs{};
    alignas(32) std::array<double, batch_capacity> args{}, results{};
};

struct MartensiteBatch {
    int count = 0;
    alignas(32) std::array<double, batch_capacity> X{}, args{}, results{};
};

// The Avrami law with additivity, diffusional_step's formulas in its order.
void evaluate_law(const SimulationState& s, LawBatch& L, const BatchMath& math) {
    static const double ln_one_percent = std::log(0.01);
    const int m = L.count;
    if (m == 0) return;
    const double divisor = s.time_scale_divisor;
    double* ratio = L.first_args.data();
    double* start = ratio + m;
    double* retained = start + m;
    for (int k = 0; k < m; ++k) {
        // Rows run from 725 °C (row 0) to 250 °C (row 19), held inside as the per-node lookup holds them.
        const double T = std::clamp(L.T[k], 250.0, 750.0);
        const int row = std::clamp(static_cast<int>((725 - T) * 0.04), 0, 18);
        const double above = T - (700 - 25 * row);
        const int upper = start_time_column + 3 * row;  // inside 85..142 by the clamps
        const double ts_upper = s.grade_data.at_unchecked(upper);
        const double ts_lower = s.grade_data.at_unchecked(upper + 3);
        const double tf_upper = s.grade_data.at_unchecked(upper + 1);
        const double tf_lower = s.grade_data.at_unchecked(upper + 4);
        const double ts = (ts_lower + (ts_upper - ts_lower) * 0.04 * above) * 11 / divisor;
        const double tf = (tf_lower + (tf_upper - tf_lower) * 0.04 * above) * 11 / divisor;
        L.usable[k] = std::isfinite(ts) && std::isfinite(tf) && ts > 0 && tf > ts;
        ratio[k] = tf / ts;
        start[k] = ts;
        retained[k] = 1 / (1 - L.X[k]);
    }
    math.log(L.first_args.data(), L.first_logs.data(), 3 * m);
    const double* ln_ratio = L.first_logs.data();
    const double* ln_start = ln_ratio + m;
    const double* ln_retained = ln_start + m;

    for (int k = 0; k < m; ++k) {
        L.n[k] = 6.127 / ln_ratio[k];
        L.args[k] = ln_one_percent - L.n[k] * ln_start[k];
    }
    math.exp(L.args.data(), L.b.data(), m);
    // Additivity: carry X over as the time the law needs at T to reach it.
    for (int k = 0; k < m; ++k) {
        L.u[k] = ln_retained[k] / L.b[k];
        L.args[k] = L.u[k] == 0 ? 1 : L.u[k];  // log(u) is not needed where u is 0
    }
    math.log(L.args.data(), L.results.data(), m);
    for (int k = 0; k < m; ++k) L.args[k] = L.results[k] / L.n[k];
    math.exp(L.args.data(), L.results.data(), m);
    for (int k = 0; k < m; ++k) {
        const double t_equivalent = L.u[k] == 0 ? 0 : L.results[k];
        L.args[k] = t_equivalent + L.dt[k];
    }
    math.log(L.args.data(), L.results.data(), m);
    for (int k = 0; k < m; ++k) L.args[k] = L.n[k] * L.results[k];
    math.exp(L.args.data(), L.power.data(), m);
    for (int k = 0; k < m; ++k) L.args[k] = -L.b[k] * L.power[k];
    math.exp(L.args.data(), L.results.data(), m);
    for (int k = 0; k < m; ++k) {
        L.X_new[k] = 1 - L.results[k];
        const double b = L.b[k];
        L.usable[k] = L.usable[k] && b > 0 && std::isfinite(b) && std::isfinite(L.u[k]) &&
                      std::isfinite(L.power[k]) && std::isfinite(L.X_new[k]);
    }
}

void refuse_unstable_surface(const SimulationState& s, double biot) {
    const double limit = surface_biot_limit(s.geometry);
    if (biot > limit) {
        throw RunError("The calculation is unstable for this radius and quenchant (h·Δr/k = " + fixed_text(biot, 1) +
                       " at " + fixed_text(std::nearbyint(s.node_temp_old[last_node]), 0) + " °C exceeds " +
                       fixed_text(limit, 2) + "): use a smaller radius.");
    }
}

}  // namespace

void batched_conduction_step(SimulationState& s, const BatchMath& math) {
    s.conductivity = 20.0;
    const auto& T = s.node_temp_old;
    const auto& x = s.node_x;
    const bool plate = s.geometry == Geometry::plate;
    const double surface_interval = x[last_node] - x[last_node - 1];
    const double fourier_area = surface_fourier * (surface_interval * surface_interval);
    // Nodes 0 and 20 see the surface before its update, the others after it.
    const double htc_before = s.quench_htc.at_unchecked(degree_index(s.node_temp[last_node]));

    std::array<double, node_count> diffusivity{}, time_step{}, martensite_level{};
    std::array<Bands, node_count> bands{};
    std::array<bool, node_count> transforming{};
    std::array<int, node_count> law_lane{};
    LawBatch law;
    MartensiteBatch martensite;
    std::array<int, node_count> martensite_lane{};

    for (int i = 0; i < node_count; ++i) {
        const double Ti = s.node_temp[i];
        const NodeState& node = s.node_state[i];
        // Below Ms only martensite has changed the structure the heat crosses.
        const double w = Ti < s.ms_temp ? node.martensite : node.diffusional;
        diffusivity[i] = (1 - w) * austenite_diffusivity(Ti) + w * transformed_diffusivity(Ti);
        time_step[i] = fourier_area / diffusivity[i];
        transforming[i] = node.diffusional < 0.999;
        if (!transforming[i]) continue;
        bands[i] = bands_at(s, Ti);
        if (bands[i].diffusional()) {
            const int k = law.count++;
            law_lane[i] = k;
            law.node[k] = i;
            law.T[k] = Ti;
            law.X[k] = node.diffusional;
            law.dt[k] = time_step[i];
        }
        if (bands[i].martensite) {
            const int k = martensite.count++;
            martensite_lane[i] = k;
            martensite.X[k] = node.diffusional;
            martensite.args[k] = -0.011 * (s.ms_temp - Ti);
        }
    }
    evaluate_law(s, law, math);
    math.exp(martensite.args.data(), martensite.results.data(), martensite.count);
    for (int i = 0; i < node_count; ++i) {
        if (transforming[i] && bands[i].martensite) {
            const int k = martensite_lane[i];
            martensite_level[i] = (1 - martensite.X[k]) * (1 - martensite.results[k]);
        }
    }

    const auto transform = [&](int i) {
        s.diffusivity = diffusivity[i];
        s.time_step = time_step[i];
        if (!transforming[i]) return;
        const double Ti = s.node_temp[i];
        DiffusionalIncrement increment;
        if (bands[i].diffusional()) {
            const int k = law_lane[i];
            if (law.usable[k]) {
                increment.delta = law.X_new[k] - law.X[k];
                increment.hardness = increment.delta * s.product_hardness_table.at_unchecked(degree_index(Ti));
            } else {
                // The per-node law names the fault, or gives the value where only the batch's last digits failed.
                TransformWork work;
                work.T = Ti;
                work.X = law.X[k];
                work.dt = time_step[i];
                work.node = i;
                increment = diffusional_step(s, work);
            }
        }
        add_increments(s, s.node_state[i], Ti, bands[i], increment, martensite_level[i]);
    };

    s.surface_htc = htc_before;
    transform(0);
    {
        const double a = diffusivity[0], dt = time_step[0];
        // Symmetry on the centreline: the radial operator's limit is twice the plate's.
        const double factor = plate ? 2 : 4;
        s.node_temp[0] = T[0] + a * dt * factor * (T[1] - T[0]) / (x[1] * x[1]);
    }

    transform(last_node);
    {
        const double a = diffusivity[last_node], dt = time_step[last_node];
        const double h = htc_before, lambda = s.conductivity, Tq = s.quench_temp;
        const double delta = x[20] - x[19];
        refuse_unstable_surface(s, h * delta / lambda);
        // Fictitious node outside the surface carries the convective condition.
        const double G = T[19] - 2 * delta * h * (T[20] - Tq) / lambda;
        if (plate) {
            s.node_temp[20] = T[20] + a * dt * (T[19] - 2 * T[20] + G) / (delta * delta);
        } else {
            s.node_temp[20] = T[20] + a * dt * ((T[19] - 2 * T[20] + G) / (delta * delta) +
                                                 (G - T[19]) / (2 * x[20] * delta));
        }
    }

    s.surface_htc = s.quench_htc.at_unchecked(degree_index(s.node_temp[last_node]));
    for (int i = 1; i < last_node; ++i) {
        transform(i);
        const double a = diffusivity[i], dt = time_step[i];
        const double second = 2 / (x[i + 1] - x[i - 1]) *
                              ((T[i + 1] - T[i]) / (x[i + 1] - x[i]) - (T[i] - T[i - 1]) / (x[i] - x[i - 1]));
        if (plate) {
            s.node_temp[i] = T[i] + a * dt * second;
        } else {
            s.node_temp[i] = T[i] + a * dt * (second + (T[i + 1] - T[i - 1]) / (x[i] * (x[i + 1] - x[i - 1])));
        }
    }
}

DegreeMartensiteLaw::DegreeMartensiteLaw(double ms) : ms_(ms), top_(lowest - 1) {
    for (int theta = lowest; theta < lowest + capacity && theta < ms; ++theta) {
        factor_[static_cast<std::size_t>(theta - lowest)] = 1 - std::exp(-0.011 * (ms - theta));
        top_ = theta;
    }
}

double DegreeMartensiteLaw::factor(int theta) const {
    if (theta >= lowest && theta <= top_) return factor_[static_cast<std::size_t>(theta - lowest)];
    return 1 - std::exp(-0.011 * (ms_ - theta));
}

const DegreeMartensiteLaw& degree_martensite_law(double ms) {
    thread_local DegreeMartensiteLaw law(ms);
    if (!(law.ms() == ms)) law = DegreeMartensiteLaw(ms);
    return law;
}

void transform_node_at_degree(const SimulationState& s, NodeState& node, int theta, double dt, int index,
                              const DegreeMartensiteLaw& law) {
    if (node.diffusional >= 0.999) return;
    const double T = theta;
    const Bands bands = bands_at(s, T);
    DiffusionalIncrement increment;
    if (bands.diffusional()) {
        TransformWork work;
        work.T = T;
        work.X = node.diffusional;
        work.dt = dt;
        work.node = index;
        increment = diffusional_step(s, work);
    }
    const double level = bands.martensite ? (1 - node.diffusional) * law.factor(theta) : 0;
    add_increments(s, node, T, bands, increment, level);
}

}  // namespace varkon
