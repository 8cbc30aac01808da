#pragma once
// The per-node state of the table-driven kinetics model.

namespace varkon {

// What the table-driven kinetics model (table_kinetics.h) keeps per node.
// Fractions 0..1.
struct TableNode {
    double diffusional = 0;  // ferrite_pearlite + transition + bainite after every update; frozen at 0.999
    double ferrite_pearlite = 0;
    double transition = 0;  // transition-band increments (enter only `diffusional`)
    double bainite = 0;
    double martensite = 0;
    double martensite_level = 0;      // value of the martensite law at the last update
    double product_hardness_sum = 0;  // HV: Σ increment × product hardness, added above Ms during the run
    double hardness = 0;              // HRC, set by the hardness step from the fractions and the sum; 0 before it
    bool operator==(const TableNode&) const = default;
};

}  // namespace varkon
