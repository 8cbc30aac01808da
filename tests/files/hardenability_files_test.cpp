// Measured curves and hardenability bands read from their contents: the same
// text checks as every other reader, and a leading UTF-8 byte-order mark skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_test_support.h"
#include "files/hardenability_files.h"

namespace varkon::test {
namespace {

const std::string curve = "distance_mm,hrc\n1.5,58\n3,57\n5,50\n";
const std::string bands = "J_mm,HRC_min,HRC_max\n1.5,53,61\n3,52,61\n";

TEST(HardenabilityFiles, TextsThatAreNoTextAreRefused) {
    expect_file_error([] { parse_measured_curve_text(curve + std::string(1, '\0'), "j.csv"); },
                      "j.csv: not a text file (it holds a NUL byte at line 5)", 5);
    expect_file_error([] { parse_bands_text("\xfe\xff" + bands, "b.csv"); },
                      "b.csv: not a text file (it starts with a UTF-16 byte-order mark)", 1);
}

TEST(HardenabilityFiles, AByteOrderMarkBeforeTheHeaderIsSkipped) {
    const MeasuredCurve measured = parse_measured_curve_text("\xef\xbb\xbf" + curve, "j.csv");
    EXPECT_EQ(measured.distance_mm, (std::vector<double>{1.5, 3, 5}));
    EXPECT_EQ(measured.hrc, (std::vector<double>{58, 57, 50}));
    const std::vector<HardenabilityBand> read = parse_bands_text("\xef\xbb\xbf" + bands, "b.csv");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].distance_mm, (std::vector<double>{1.5, 3}));
    EXPECT_EQ(read[0].hrc_min, (std::vector<double>{53, 52}));
    EXPECT_EQ(read[0].hrc_max, (std::vector<double>{61, 61}));
}

TEST(HardenabilityFiles, CellsAreReadAsInACaseTable) {
    expect_file_error([] { parse_measured_curve_text("distance_mm,hrc\n1.5,58\n3,+-57\n5,50\n", "j.csv"); },
                      "j.csv, line 3: expected two numbers, distance_mm,hrc, not '3,+-57'", 3);
    expect_file_error([] { parse_bands_text("J_mm,HRC_min,HRC_max\n1.5,\"53,61\n", "b.csv"); },
                      "b.csv, line 2: an unclosed quote", 2);
    const MeasuredCurve quoted = parse_measured_curve_text("\"distance, mm\",hrc\n\"1.5\", 58\n3,57\n5,50\n", "j.csv");
    EXPECT_EQ(quoted.distance_mm, (std::vector<double>{1.5, 3, 5}));
    EXPECT_EQ(quoted.hrc, (std::vector<double>{58, 57, 50}));
}

TEST(HardenabilityFiles, AMeasuredCurvesFaultNamesTheLineOfItsPoint) {
    // Comments and blank lines lie between the points, so a point's number is not its line.
    expect_file_error([] { parse_measured_curve_text("distance_mm,hrc\n# heat 2\n1.5,58\n\n3,57\n3,50\n", "j.csv"); },
                      "j.csv, line 6: The distances of the measured curve must increase: point 3 of the measured "
                      "curve (3 mm) does not lie beyond the one before (3 mm).",
                      6);
    expect_file_error([] { parse_measured_curve_text("distance_mm,hrc\n# heat 2\n1.5,58\n3,101\n5,50\n", "j.csv"); },
                      "j.csv, line 4: The hardness of point 2 of the measured curve must lie in 0..100 HRC.", 4);
    expect_file_error([] { parse_measured_curve_text("distance_mm,hrc\n1.5,58\n3,57\n", "j.csv"); },
                      "j.csv: The measured curve has 2 points: a fit needs at least three.", 0);
}

}  // namespace
}  // namespace varkon::test
