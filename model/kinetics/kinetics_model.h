#pragma once
// The kinetics seam: what a kinetics model offers the run, the cool-down,
// the end-quench test, the continuous-cooling diagram and the hardness step,
// and the one place that names the model a run uses.

#include <concepts>

#include "model/core/glob_var.h"
#include "model/kinetics/table_kinetics.h"

namespace varkon {

// A kinetics model: a value holding its parameters (read from the grade,
// once M::prepare(grade) has derived what it needs there), with its own
// per-node state `Node`, fresh (untransformed) when value-initialised.
// Called through a template, never a virtual call, so the per-node paths
// stay monomorphic.
//   transformed_for_heat(node, T): the fraction 0..1 whose diffusivity is the
//     transformed structure's (node_formulas.inc: node_diffusivity);
//   transform(node, T, dt, index): one step of dt at T; index names the node
//     in messages;
//   cool_down(node, temp, dt, index): on from temp down to 20 °C, whether the
//     node needed it;
//   hardness_rule(): checks what the rule needs (RunError), then rates a
//     node at 20 °C in HRC, rule(node, index);
//   room_martensite(node): the martensite the hardness rule counts at 20 °C;
//   finite(node): whether the state is still made of finite numbers, which
//     the run checks after every step.
// Its Node holds the fractions and the hardness every readout shows.
template <class Node>
concept KineticsReadouts = requires(const Node node) {
    { node.ferrite_pearlite } -> std::convertible_to<double>;
    { node.bainite } -> std::convertible_to<double>;
    { node.martensite } -> std::convertible_to<double>;
    { node.hardness } -> std::convertible_to<double>;
};

template <class M>
concept KineticsModel = std::copy_constructible<M> && std::default_initializable<typename M::Node> &&
    KineticsReadouts<typename M::Node> && requires(const M model, SimulationState& grade, typename M::Node& node,
                                                   const typename M::Node& settled, double T, double dt, int index) {
    { M::prepare(grade) } -> std::same_as<void>;
    { model.transformed_for_heat(settled, T) } -> std::same_as<double>;
    { model.finite(settled) } -> std::same_as<bool>;
    { model.room_martensite(settled) } -> std::same_as<double>;
    { model.transform(node, T, dt, index) } -> std::same_as<void>;
    { model.cool_down(node, T, dt, index) } -> std::same_as<bool>;
    { model.hardness_rule()(settled, index) } -> std::same_as<double>;
};

// The kinetics model of every run; its Node is the run's NodeState (glob_var.h).
using RunKinetics = TableKinetics;
static_assert(KineticsModel<RunKinetics>);
static_assert(std::same_as<RunKinetics::Node, NodeState>);

}  // namespace varkon
