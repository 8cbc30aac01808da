// The plate: a slab, its nodes from the mid-plane to one face.

#include "model/conduction/cross_section.h"

namespace varkon {

namespace {

// Per unit face: the slice between the two distances, and its face.
double slice_volume(double inner, double outer) { return outer - inner; }
double slice_face(double) { return 1.0; }

}  // namespace

const SectionShape& plate_section() {
    // The centre cell, Δx/2 thick, behind a face of 1: its stable step is
    // ρ·cp·Δx²/(2k). The plate holds its half-thickness behind its face.
    static const SectionShape shape{.centre_factor = 2,
                                    .curved = false,
                                    .surface_radial_share = 0.0,
                                    .cell_volume = slice_volume,
                                    .face_area = slice_face,
                                    .centre_step_share = 0.5,
                                    .volume_per_surface_share = 1.0};
    return shape;
}

}  // namespace varkon
