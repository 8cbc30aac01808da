// The .thermal side file of a grade: what it refuses (file, line and entry in
// the message), what it reads, and the defaults when there is none.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/core/errors.h"
#include "file_test_support.h"
#include "files/thermal_file.h"

namespace varkon {
namespace {

using test::expect_file_error;

struct RefusedCase {
    const char* what;
    std::string contents;
    int line;
    std::string message;  // after "<file>, line <line>, "
};

TEST(ThermalText, RefusesWhatItCannotReadWithFileLineAndEntry) {
    const std::string file = "steel.thermal";
    const std::vector<RefusedCase> cases{
        {"unknown entry", "density 7850\nconductivty 14 0.01\n", 2,
         "conductivty: unknown entry (conductivity, heat_capacity, density, latent_ferrite_pearlite, latent_bainite, "
         "latent_martensite)"},
        {"entry names are not folded", "Density 7850\n", 1,
         "Density: unknown entry (conductivity, heat_capacity, density, latent_ferrite_pearlite, latent_bainite, "
         "latent_martensite)"},
        {"number with a unit", "\n\ndensity 7850kg\n", 3, "density: '7850kg' is not a number"},
        {"decimal comma", "heat_capacity 436,57 0.642\n", 1, "heat_capacity: '436,57' is not a number"},
        {"number out of range", "latent_bainite 1e400\n", 1, "latent_bainite: '1e400' is not a number"},
        {"not a number", "conductivity 14.7 nan\n", 1, "conductivity: 'nan' is not a finite number"},
        {"infinite", "# comment\nlatent_martensite inf\n", 2, "latent_martensite: 'inf' is not a finite number"},
        {"given twice", "density 7850\n# again\ndensity 7800\n", 3, "density: given twice"},
        {"no coefficients", "conductivity\n", 1, "conductivity: needs 1 to 6 coefficients, not 0"},
        {"seven coefficients", "heat_capacity 1 2 3 4 5 6 7\n", 1, "heat_capacity: needs 1 to 6 coefficients, not 7"},
        {"density without a value", "density # kg/m3\n", 1, "density: needs one number, not 0"},
        {"density with two values", "density 7850 7800\n", 1, "density: needs one number, not 2"},
        {"density zero", "density 0\n", 1, "density: must be above zero, not 0"},
        {"density negative", "density -7850\n", 1, "density: must be above zero, not -7850"},
        {"latent heat negative", "latent_ferrite_pearlite -82000\n", 1,
         "latent_ferrite_pearlite: must not be negative, not -82000"},
        {"Windows line ends", "density 7850\r\nlatent_bainite x\r\n", 2, "latent_bainite: 'x' is not a number"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        expect_file_error([&] { parse_thermal_text(c.contents, file); },
                          file + ", line " + std::to_string(c.line) + ", " + c.message, c.line);
    }
}

TEST(ThermalText, ReadsEveryEntryAndKeepsTheDefaultsOfTheOthers) {
    const ThermalProperties defaults = default_thermal_properties();
    const ThermalProperties p = parse_thermal_text(
        "# a grade of its own\r\n"
        "conductivity 10 0.5   # W/(m K)\r\n"
        "\theat_capacity 400 0.25 -1e-4 2e-7 0 1e-12\r\n"
        "\r\n"
        "latent_bainite 0\r\n"
        "latent_martensite 6.5e4",
        "own.thermal");
    EXPECT_EQ(p.source, "own.thermal");
    EXPECT_EQ(p.conductivity.terms, 2);
    EXPECT_EQ(p.conductivity(100), 10 + 0.5 * 100);
    EXPECT_EQ(p.heat_capacity.terms, 6);
    EXPECT_EQ(p.heat_capacity.c, (std::array<double, 6>{400, 0.25, -1e-4, 2e-7, 0, 1e-12}));
    EXPECT_EQ(p.latent_bainite, 0);
    EXPECT_EQ(p.latent_martensite, 65000);
    EXPECT_EQ(p.density, defaults.density);
    EXPECT_EQ(p.latent_ferrite_pearlite, defaults.latent_ferrite_pearlite);
}

TEST(ThermalText, IsCheckedAsTextAndSkipsAByteOrderMark) {
    expect_file_error([] { parse_thermal_text(std::string("density 7850\ndensity") + '\0' + " 1\n", "steel.thermal"); },
                      "steel.thermal: not a text file (it holds a NUL byte at line 2)", 2);
    expect_file_error(
        [] {
            parse_thermal_text(
                "\xff\xfe"
                "d\0e\0",
                "steel.thermal");
        },
        "steel.thermal: not a text file (it starts with a UTF-16 byte-order mark)", 1);
    EXPECT_EQ(parse_thermal_text("\xef\xbb\xbf"
                                 "density 7800\n",
                                 "steel.thermal")
                  .density,
              7800);
}

TEST(ThermalText, AFileOfCommentsIsTheDefaultsUnderItsOwnName) {
    ThermalProperties expected = default_thermal_properties();
    expected.source = "empty.thermal";
    EXPECT_EQ(parse_thermal_text("", "empty.thermal"), expected);
    EXPECT_EQ(parse_thermal_text("# nothing of our own\n\n   \n", "empty.thermal"), expected);
}

TEST(ThermalText, TheSideFileIsTheGradesPathWithItsOwnExtension) {
    EXPECT_EQ(thermal_file_for("examples/C45.gam"), "examples/C45.thermal");
    EXPECT_EQ(thermal_file_for("C45"), "C45.thermal");
    EXPECT_EQ(thermal_file_for("grades.v2/42CrMo4.calibrated.gam"), "grades.v2/42CrMo4.calibrated.thermal");
}

class SideThermalFile : public test::FileTest {};

TEST_F(SideThermalFile, WithoutASideFileTheDefaultsApply) {
    const std::string grade = write("C45.gam", "a grade\n");
    write("C45.thermal.bak", "density 1\n");
    write("C46.thermal", "density 1\n");
    EXPECT_FALSE(read_side_thermal_file(grade).has_value());
}

TEST_F(SideThermalFile, TheSideFileIsReadUnderItsPath) {
    const std::string grade = write("C45.gam", "a grade\n");
    const std::string side = write("C45.thermal", "density 7800\n");
    const auto p = read_side_thermal_file(grade);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->density, 7800);
    EXPECT_EQ(p->source, side);
}

TEST_F(SideThermalFile, AFaultySideFileIsRefusedWithItsPathAndLine) {
    const std::string grade = write("C45.gam", "a grade\n");
    const std::string side = write("C45.thermal", "density 7800\ndensity 7850\n");
    expect_file_error([&] { read_side_thermal_file(grade); }, side + ", line 2, density: given twice", 2);
}

TEST_F(SideThermalFile, AFolderOrALinkToNothingInItsPlaceIsRefused) {
    const std::string grade = write("C45.gam", "a grade\n");
    const std::string side = thermal_file_for(grade);
    std::filesystem::create_directory(side);
    expect_file_error([&] { read_side_thermal_file(grade); }, side + ": a folder, no thermal property file", 0);
    std::filesystem::remove(side);
    std::filesystem::create_symlink("missing.thermal", side);
    expect_file_error([&] { read_side_thermal_file(grade); }, side + ": a link to nothing, no thermal property file",
                      0);
}

TEST_F(SideThermalFile, ASideFileLargerThanAnyThermalFileIsRefused) {
    const std::string grade = write("C45.gam", "a grade\n");
    const std::string side = write("C45.thermal", std::string((1u << 20) + 1, '#'));
    try {
        read_side_thermal_file(grade);
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), side + ": larger than 1 MiB, no thermal property file");
    }
}

}  // namespace
}  // namespace varkon
