#pragma once
// The bar's cross-section as data: what each shape brings to the conductions
// (SectionShape, one instance per shape in a file of its own), and the terms
// of the explicit scheme's stencil on a run's 21 nodes (CrossSection),
// computed once per run as the step has always computed them.

#include <array>

#include "model/core/glob_var.h"
#include "model/quench/vector_math.h"

namespace varkon {

// One shape of cross-section, beyond where its nodes lie.
struct SectionShape {
    // The centre node's update by symmetry, factor·(T1 − T0)/x1²: the limit
    // of the shape's operator there (4 on a cylinder's axis, 2 on a plate's
    // mid-plane).
    double centre_factor = 0;
    // Whether the heat equation has the radial term (1/x)·∂T/∂x.
    bool curved = false;
    // Δr/x at the surface of the 21-node mesh, as the surface's stability
    // bound takes it (surface_biot_limit).
    double surface_radial_share = 0;
    // The refined conduction's cells: the volume between two distances from
    // the centreline and the area of a face at one, per radian and unit
    // length for the cylinder, per unit face for the plate.
    double (*cell_volume)(double inner, double outer) = nullptr;
    double (*face_area)(double at) = nullptr;
    // The refined step's estimate: the centre node's stable step as a share
    // of ρ·cp·Δr²/k, and the bar's volume over its surface as a share of its
    // half-size R.
    double centre_step_share = 0;
    double volume_per_surface_share = 0;
};

// The instances (model/conduction/cylinder_section.cpp, model/conduction/plate_section.cpp).
const SectionShape& cylinder_section();
const SectionShape& plate_section();
// The instance that each Geometry names.
const SectionShape& section_shape(Geometry g);

// Largest cell Biot number h·Δr/λ at which the explicit surface update keeps
// every temperature between the quenchant's and the hottest node's. The
// surface node's new excess over the quenchant is
//   (1 − 2·Fo − Fo·Bi·(2 + c)) · its own + 2·Fo · node 19's,
// with c the shape's surface_radial_share (Δr/x₂₀ = 1/20 for the cylinder's
// radial term, 0 for a plate); a negative first weight makes the surface
// overshoot and oscillate, so
//   Bi ≤ (1 − 2·Fo) / (Fo·(2 + c)):  8.78 for a cylinder, 9.0 for a plate.
double surface_biot_limit(const SectionShape& shape);
double surface_biot_limit(Geometry g);

// The centreline: its neighbour's interval and the shape's factor.
struct SymmetryBoundary {
    double factor = 0;
    double interval_square = 1;          // (x[1] − x[0])²
    double inverse_interval_square = 1;  // for the vector path
};

// The surface in the quenchant: a fictitious node outside it carries the
// convective condition. Δ = x[20] − x[19].
struct ConvectiveSurface {
    bool curved = false;
    double interval = 0;         // Δ
    double interval_square = 1;  // Δ²
    double radial_divisor = 1;   // 2·x[20]·Δ; +∞ on a flat face, whose radial term is 0
    double gradient_factor = 0;  // 2·Δ / conductivity
    double inverse_interval_square = 1, inverse_radial_divisor = 0;  // for the vector path
    double biot_limit = 0;                                           // surface_biot_limit of the shape
};

// A shape on the 21 nodes of the explicit scheme: each term as the step uses
// it, in its order of operations, so that reading it gives the bits the step
// gave computing it. The lanes are those of the AVX2 step (node i in lane i).
struct CrossSection {
    using Lanes = std::array<double, batch_capacity>;
    std::array<double, node_count> x{};  // m from the centreline
    // For each interior node i: x[i+1] − x[i], 2 / (x[i+1] − x[i−1]), and
    // the radial term's divisor x[i]·(x[i+1] − x[i−1]) (+∞ where the shape
    // is flat: x / ∞ is 0 for every finite x, and adding it leaves the sum's
    // bits as they are); 1 where the step does not use them (node 0 has the
    // first interval).
    alignas(32) Lanes interval_above, two_over_span, radial_divisor;
    // Their reciprocals, for the vector path, which multiplies by them instead of dividing.
    alignas(32) Lanes inverse_interval_above, inverse_radial_divisor;
    SymmetryBoundary centre;
    ConvectiveSurface surface;
    // Every node's a·Δt: surface_fourier·Δ².
    double fourier_area = 0;
};

// `shape` on the nodes at `x` (from the centreline out, rising).
CrossSection cross_section(const SectionShape& shape, const std::array<double, node_count>& x);
// The section of the state's geometry on its node_x.
CrossSection cross_section_of(const SimulationState& s);

}  // namespace varkon
