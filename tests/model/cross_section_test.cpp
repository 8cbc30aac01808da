#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/conduction/cross_section.h"
#include "model/quench/node_formulas.h"
#include "model_fixture.h"

namespace varkon {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// The 20 mm bar's mesh: node i at i mm.
CrossSection twenty_millimetres(Geometry g) {
    auto s = test::make_state();
    s->radius = 20;
    s->geometry = g;
    build_mesh(*s);
    return cross_section_of(*s);
}

void expect_relative(double actual, double expected) { EXPECT_NEAR(actual, expected, 1e-12 * std::fabs(expected)); }

// Worked out by hand on the 1 mm mesh: spans of 2 mm, x·span at node 7 is
// 7 mm · 2 mm, the surface's 2·x·Δ is 2 · 20 mm · 1 mm, the bounds
// 0.9 / (0.05·2.05) and 0.9 / (0.05·2).
TEST(CrossSection, TermsOfBothShapesOnTheTwentyMillimetreMesh) {
    struct Case {
        Geometry geometry;
        const SectionShape& shape;
        double centre_factor, radial_divisor_7, surface_radial_divisor, biot_limit;
    };
    const Case cases[] = {
        {Geometry::cylinder, cylinder_section(), 4, 1.4e-5, 4e-5, 0.9 / (0.05 * 2.05)},
        {Geometry::plate, plate_section(), 2, infinity, infinity, 9.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry == Geometry::plate ? "plate" : "cylinder");
        EXPECT_EQ(&section_shape(c.geometry), &c.shape);
        EXPECT_DOUBLE_EQ(surface_biot_limit(c.geometry), c.biot_limit);
        const CrossSection section = twenty_millimetres(c.geometry);
        for (const int i : {0, 7, 19}) {
            SCOPED_TRACE(i);
            expect_relative(section.interval_above[i], 0.001);
            expect_relative(section.inverse_interval_above[i], 1000);
        }
        for (const int i : {1, 7, 19}) expect_relative(section.two_over_span[i], 1000);
        if (std::isinf(c.radial_divisor_7)) {
            EXPECT_EQ(section.radial_divisor[7], infinity);
            EXPECT_EQ(section.inverse_radial_divisor[7], 0.0);
        } else {
            expect_relative(section.radial_divisor[7], c.radial_divisor_7);
            expect_relative(section.inverse_radial_divisor[7], 1 / c.radial_divisor_7);
            expect_relative(section.radial_divisor[1], 2e-6);
        }
        // Lanes the step does not read as interior nodes hold 1.
        for (const int i : {0, 20, 23}) {
            EXPECT_EQ(section.two_over_span[i], 1.0) << "lane " << i;
            EXPECT_EQ(section.radial_divisor[i], 1.0) << "lane " << i;
        }
        EXPECT_EQ(section.interval_above[20], 1.0);

        EXPECT_EQ(section.centre.factor, c.centre_factor);
        expect_relative(section.centre.interval_square, 1e-6);
        expect_relative(section.centre.inverse_interval_square, 1e6);

        const ConvectiveSurface& face = section.surface;
        EXPECT_EQ(face.curved, c.geometry == Geometry::cylinder);
        expect_relative(face.interval, 0.001);
        expect_relative(face.interval_square, 1e-6);
        expect_relative(face.inverse_interval_square, 1e6);
        if (std::isinf(c.surface_radial_divisor)) {
            EXPECT_EQ(face.radial_divisor, infinity);
            EXPECT_EQ(face.inverse_radial_divisor, 0.0);
        } else {
            expect_relative(face.radial_divisor, c.surface_radial_divisor);
            expect_relative(face.inverse_radial_divisor, 1 / c.surface_radial_divisor);
        }
        expect_relative(face.gradient_factor, 2 * 0.001 / 20);  // 2·Δ / (20 W/(m·K))
        EXPECT_DOUBLE_EQ(face.biot_limit, c.biot_limit);
        expect_relative(section.fourier_area, 0.05 * 1e-6);
    }
}

// The three-point stencil is exact for T = c·x², whose operator is 4c on a
// cylinder (2c from ∂²T/∂x², 2c from (1/x)·∂T/∂x, on the axis too) and 2c
// on a plate. At the surface the quenchant is set so that the fictitious node
// is the field's own value one interval outside: −k·∂T/∂x = h·(T − Tq).
TEST(CrossSection, StencilAndBoundariesAreExactForAQuadraticField) {
    constexpr double c = 1e6;  // °C/m²: 400 °C at the 20 mm surface
    constexpr double h = 1000, a = 5e-6, dt = 0.01;
    for (const auto& [g, operator_value] : {std::pair{Geometry::cylinder, 4 * c}, std::pair{Geometry::plate, 2 * c}}) {
        SCOPED_TRACE(g == Geometry::plate ? "plate" : "cylinder");
        const CrossSection section = twenty_millimetres(g);
        std::array<double, node_count> T{};
        for (int i = 0; i < node_count; ++i) T[i] = c * section.x[i] * section.x[i];
        for (int i = 1; i < last_node; ++i) {
            SCOPED_TRACE(i);
            const double second = section.two_over_span[i] * ((T[i + 1] - T[i]) / section.interval_above[i] -
                                                              (T[i] - T[i - 1]) / section.interval_above[i - 1]);
            EXPECT_NEAR(second + (T[i + 1] - T[i - 1]) / section.radial_divisor[i], operator_value,
                        1e-6 * operator_value);
        }
        EXPECT_NEAR(centreline_update(T[0], T[1], a, dt, section.centre) - T[0], a * dt * operator_value,
                    1e-6 * a * dt * operator_value);
        const double R = section.x[last_node];
        const double Tq = T[last_node] + 2 * c * R * bar_conductivity / h;
        EXPECT_NEAR(surface_update(T[19], T[20], Tq, a, dt, h, section.surface) - T[20], a * dt * operator_value,
                    1e-6 * a * dt * operator_value);
    }
}

// The refined conduction's cells, by hand, and the estimate's shares from them:
// the centre cell's capacity over its face's conductance per ρ·cp·Δ²/k, and
// the whole bar's volume over its face, per R.
TEST(SectionShape, CellsOfBothShapesAndTheSharesTheyGive) {
    struct Case {
        const char* name;
        const SectionShape& shape;
        double ring_volume, face_at_one_and_a_half, whole_volume;  // cell 0.5..1.5; bar of R = 3
    };
    const Case cases[] = {
        {"cylinder", cylinder_section(), (2.25 - 0.25) / 2, 1.5, 4.5},
        {"plate", plate_section(), 1.0, 1.0, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SectionShape& shape = c.shape;
        EXPECT_DOUBLE_EQ(shape.cell_volume(0.5, 1.5), c.ring_volume);
        EXPECT_DOUBLE_EQ(shape.face_area(1.5), c.face_at_one_and_a_half);
        const double R = 3, spacing = 0.1;
        double whole = 0;
        for (int k = 0; k < 30; ++k) whole += shape.cell_volume(k * spacing, (k + 1) * spacing);
        EXPECT_NEAR(whole, c.whole_volume, 1e-12);
        EXPECT_NEAR(shape.volume_per_surface_share * R, whole / shape.face_area(R), 1e-12);
        const double centre_cell = shape.cell_volume(0, spacing / 2), centre_face = shape.face_area(spacing / 2);
        EXPECT_NEAR(shape.centre_step_share, centre_cell / (centre_face / spacing) / (spacing * spacing), 1e-12);
    }
}

}  // namespace
}  // namespace varkon
