// Where the grade table keeps an element's numbers and a row's numbers; the
// items are the positions of the grade file's numbers (see files/grade_file.h).

#include <gtest/gtest.h>

#include <memory>

#include "model/quench/Vk_calc.h"
#include "model/core/errors.h"
#include "model/core/glob_var.h"

namespace varkon {
namespace {

TEST(GradeLayout, ItemsArePositionsInTheGradeFile) {
    struct Case {
        const char* what;
        int item, position;
    };
    const Case cases[] = {
        {"C minimum", minimum_item(C), 1},
        {"C maximum", maximum_item(C), 2},
        {"C content", content_item(C), 3},
        {"Cu minimum", minimum_item(Cu), 28},
        {"Cu content", content_item(Cu), 30},
        {"start time at 725 °C", table_item(start_time_column, 0), 85},
        {"product hardness at 725 °C", table_item(product_hardness_column, 0), 87},
        {"finish time at 500 °C", table_item(finish_time_column, 9), 113},
        {"product hardness at 250 °C", table_item(product_hardness_column, 19), 144},
    };
    for (const Case& c : cases) EXPECT_EQ(c.item, c.position) << c.what;
}

TEST(GradeLayout, ContentChangesCompositionAndGradeTableTogether) {
    auto s = std::make_unique<SimulationState>();
    s->grade_data.fill(7);
    s->composition.fill(7);
    set_content(*s, Mo, 0.25);

    for (int e = C; e <= Cu; ++e) {
        const double expected = e == Mo ? 0.25 : 7;
        EXPECT_EQ(s->composition[e], expected) << element_names[static_cast<std::size_t>(e - 1)];
        EXPECT_EQ(s->grade_data[3 * e], expected) << element_names[static_cast<std::size_t>(e - 1)];
        EXPECT_EQ(s->grade_data[3 * e - 2], 7) << "minimum";
        EXPECT_EQ(s->grade_data[3 * e - 1], 7) << "maximum";
    }
    for (int item = 31; item <= 150; ++item) EXPECT_EQ(s->grade_data[item], 7) << "item " << item;
}

TEST(GradeLayout, NoElementElevenIsRefusedWithoutAChange) {
    auto s = std::make_unique<SimulationState>();
    const GradeTable before = s->grade_data;
    EXPECT_THROW(set_content(*s, 11, 1.0), RunError);
    EXPECT_EQ(s->grade_data, before);
}

}  // namespace
}  // namespace varkon
