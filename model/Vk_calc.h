#pragma once
// The numerical routines of the quench model: conduction, critical
// temperatures, transformation kinetics and hardness. Each works on the state
// it is given and leaves its results there.

#include <algorithm>

#include "model/cross_section.h"
#include "model/glob_var.h"

namespace varkon {

// --- Heat conduction -------------------------------------------------------

// Sets surface_htc (from node 20's temperature rounded half to even, clamped
// to the table's 1..1000 °C), diffusivity and time_step for node i.
void node_properties(SimulationState& s, int i);

// Every node's update uses a·dt = surface_fourier · Δr², Δr the surface interval.
inline constexpr double surface_fourier = 0.05;

// One explicit step: nodes 0, 20, then 1..19. Neighbour values come from
// node_temp_old; transform_node runs for each node before its update. Leaves
// node 19's step length in time_step. The cross-section of s.geometry on
// s.node_x (cross_section.h). Throws RunError, before the surface update, when
// the coefficient at the surface temperature exceeds surface_biot_limit. The
// law runs batched across the nodes (batched_kinetics.h), with vector exp and
// log unless s.exact_math.
void conduction_step(SimulationState& s);

// --- Critical temperatures -------------------------------------------------

struct CriticalTemps {
    double a1 = 0, a3 = 0, bs = 0, ms = 0;  // °C, whole numbers
};
// The four critical temperatures of a composition, each truncated.
CriticalTemps critical_temps(const Composition& c);
// a1_temp, a3_temp, bs_temp, ms_temp from composition.
void calc_critical_temps(SimulationState& s);
// transition_top from composition, not truncated.
void calc_transition_top(SimulationState& s);

// --- Transformation kinetics -----------------------------------------------

inline constexpr int start_time_column = 85;
inline constexpr int finish_time_column = 86;
inline constexpr int product_hardness_column = 87;
// The item of `column` in table row `row` (0 at 725 °C down to 19 at 250 °C).
inline constexpr int table_item(int column, int row) { return column + 3 * row; }

// Linear interpolation of one column (85, 86 or 87) of the transformation
// table at T. T is held inside 250..750 °C and the row inside 0..18, so
// outside the table the nearest row (or the value extrapolated at 750 °C) holds.
double grade_lookup(const SimulationState& s, int column, double T);
// A tabulated time as the kinetics use it: × 11 / time_scale_divisor. The
// per-node and the batched law both scale through it, in this order.
inline constexpr double scaled_table_time(double tabulated, double time_scale_divisor) {
    return tabulated * 11 / time_scale_divisor;
}
// product_hardness_table for every whole degree 1..1000.
void fill_product_hardness(SimulationState& s);

// The table's top row and the top of every diffusional band: nothing forms
// above it. A composition of almost no carbon or alloy gives a Bs above it
// (and above A1), where bainite cannot form and the table holds no data.
inline constexpr double highest_band_temp = 725;
// The bainite band runs from Ms up to this: Bs, held at highest_band_temp.
inline double bainite_band_top(const SimulationState& s) { return std::min(s.bs_temp, highest_band_temp); }

// Working values shared by one node update and its steps.
struct TransformWork {
    double T = 0;       // node temperature, °C
    double X = 0;       // kinetic total (diffusional) at the start of the update
    double dt = 0;      // time step, s
    int node = -1;      // for messages
};
struct DiffusionalIncrement {
    double delta = 0;    // fraction transformed in this step
    double hardness = 0; // delta × product hardness at T, HV
};

// Where the ferrite-pearlite and bainite bands overlap (Bs above the
// transition top), the law's one increment from X grows both products. The
// bainite takes no more than the austenite the ferrite-pearlite leaves,
// 1 − X − its increment (never below 0), and its product hardness in
// proportion; elsewhere (an increment of the bainite alone, or two that fit)
// it keeps the increment as it is. Without this a step that nearly completes
// the node would count its increment twice and take the products above 1.
[[gnu::always_inline]] inline DiffusionalIncrement bainite_within_austenite(double X,
                                                                            const DiffusionalIncrement& pearlite,
                                                                            const DiffusionalIncrement& bainite) {
    const double left = 1 - X - pearlite.delta;
    const double austenite_left = left > 0 ? left : 0.0;
    if (!(bainite.delta > austenite_left)) return bainite;
    return {austenite_left, bainite.hardness * (austenite_left / bainite.delta)};
}

// The write-back of one node update at T, in the model's order: the three
// diffusional increments (the transition one shared between ferrite-pearlite
// and bainite by its position in the band, the bainite one within the
// austenite left), the martensite increment, the kinetic total, and the
// product hardness sum above Ms. Inline: the batched step calls it for every
// node of every step.
[[gnu::always_inline]] inline void write_increments(const SimulationState& s, NodeState& node, double T,
                                                    bool transition_band, const DiffusionalIncrement& pearlite,
                                                    const DiffusionalIncrement& transition,
                                                    const DiffusionalIncrement& bainite_law, double delta_martensite) {
    const DiffusionalIncrement bainite = bainite_within_austenite(node.diffusional, pearlite, bainite_law);
    // Position of T in the transition band: its bainite share.
    const double w = transition_band ? (T - s.bs_temp) / (s.transition_top - s.bs_temp) : 0;
    node.ferrite_pearlite += pearlite.delta + transition.delta * (1 - w);
    node.bainite += bainite.delta + transition.delta * w;
    node.transition += transition.delta;
    node.martensite += delta_martensite;
    node.diffusional = node.ferrite_pearlite + node.transition + node.bainite;
    if (T >= s.ms_temp) node.product_hardness_sum += pearlite.hardness + transition.hardness + bainite.hardness;
}

// Avrami law with additivity from X over dt at T. Throws RunError naming the
// temperature when the table times there are unusable, and "Invalid floating
// point operation" naming the node and temperature when a term of the law
// (rate constant, equivalent time, power) leaves the range of a double.
DiffusionalIncrement diffusional_step(const SimulationState& s, const TransformWork& w);
// Martensite level reached at T from what X leaves.
double martensite_step(const SimulationState& s, const TransformWork& w);
// Advances one node's microstructure by dt at temperature T: the bands, the
// additivity and the martensite law of a run, for nodes kept outside `s`
// (other node counts). `s` gives the grade's table and critical temperatures;
// `index` names the node in messages.
void transform_node_state(const SimulationState& s, NodeState& node, double T, double dt, int index);
// Advances node i by one time_step at its current temperature.
void transform_node(SimulationState& s, int i);

// --- Hardness ---------------------------------------------------------------

// The Vickers-to-Rockwell C conversion of the diffusional products, the
// parabola −0.00013533·HV² + 0.208·HV − 20.8. It crosses 0 HRC at 107.5 HV
// and peaks at 768.5 HV; outside that span it would make a soft product
// (nearly pure ferrite, 80–105 HV) negative and a harder one softer, which no
// reading can be. A product below 107.5 HV counts as 0 HRC (far below the
// Rockwell C scale, whose tables start at 20 HRC), one above 768.5 HV as the
// peak, 59.1 HRC. A parabola that leaves the range of a double (a product
// above about 1e154 HV) is returned as it is, for the caller's check.
inline constexpr double zero_rockwell_c_vickers = 107.52;  // HV, the parabola's lower root 107.5218
inline constexpr double vickers_of_hardest_rockwell_c = 0.208 / (2 * 0.00013533);
inline constexpr double hardest_rockwell_c =
    -0.00013533 * (vickers_of_hardest_rockwell_c * vickers_of_hardest_rockwell_c) +
    0.208 * vickers_of_hardest_rockwell_c - 20.8;
double rockwell_c_of_vickers(double hv);
// Martensite hardness in HRC, 60 √C + 20. Throws RunError for a negative carbon content.
double martensite_hardness(double carbon);
// Cools one node from `temp` one degree per dt down to 20 °C through
// transform_node_state; a record that stops being finite ends it with
// "Invalid floating point operation". Returns whether the node was cooled
// (a node at or below 20 °C needs no cool-down).
bool cool_down_node(const SimulationState& s, NodeState& node, double temp, double dt, int index);
// Cools every node one degree per time_step down to 20 °C through cool_down_node.
void lehut(SimulationState& s);
// Martensite hardness from carbon, then node_hardness for nodes 0..20.
// Throws RunError for a negative carbon content.
void calc_hardness(SimulationState& s);
// One node's hardness in HRC from its fractions and weighted sum; hm is the
// martensite hardness in HRC. No martensite forms at or above Ms, so an Ms at
// or below 20 °C leaves none; a diffusional total rounded above 1 weighs as 1,
// so no fraction is negative. The products' mean hardness converts by
// rockwell_c_of_vickers, so the node's hardness lies between 0 and the
// hardest of martensite, the products and retained austenite (8 HRC). A
// hardness that is not finite ends it with "Invalid floating point operation".
void node_hardness(SimulationState& s, int i, double hm);
// The hardness node_hardness gives, for a node kept outside `s`.
double hardness_of_node(const SimulationState& s, const NodeState& node, double hm, int index);

}  // namespace varkon
