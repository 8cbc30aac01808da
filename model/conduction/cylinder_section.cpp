// The cylinder: a round bar, its nodes from the axis to the surface.

#include "model/conduction/cross_section.h"

namespace varkon {

namespace {

// Per radian and unit length: the ring between the two radii, and its face.
double ring_volume(double inner, double outer) { return (outer * outer - inner * inner) / 2; }
double ring_face(double at) { return at; }

}  // namespace

const SectionShape& cylinder_section() {
    // The centre cell, Δr/2 in radius, holds (Δr/2)²/2 behind a face of Δr/2:
    // its stable step is ρ·cp·Δr²/(4k). The bar holds R²/2 behind its face R.
    static const SectionShape shape{.centre_factor = 4,
                                    .curved = true,
                                    .surface_radial_share = 1.0 / last_node,
                                    .cell_volume = ring_volume,
                                    .face_area = ring_face,
                                    .centre_step_share = 0.25,
                                    .volume_per_surface_share = 0.5};
    return shape;
}

}  // namespace varkon
