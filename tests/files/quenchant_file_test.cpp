#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "file_test_support.h"
#include "vk_file.h"

namespace varkon::test {
namespace {

constexpr double sentinel = -777.0;

DegreeTable filled_table(double value) {
    DegreeTable t;
    t.fill(value);
    return t;
}

class QuenchantFile : public FileTest {
protected:
    void read(const std::string& file) { read_quenchant_file(file, htc, largest); }
    // Every entry is written by a successful read.
    void expect_all_replaced() const {
        for (int i = 1; i <= 1000; ++i)
            if (htc[i] == sentinel) ADD_FAILURE() << "entry " << i << " kept its old value";
    }
    void expect_untouched() const {
        EXPECT_EQ(htc, filled_table(sentinel));
        EXPECT_EQ(largest, sentinel);
    }
    DegreeTable htc = filled_table(sentinel);
    double largest = sentinel;
};

TEST_F(QuenchantFile, TwoPointsClampAndInterpolate) {
    read(data("two_points.scm"));  // (20, 500), (1000, 5000)
    for (int i = 1; i <= 19; ++i) EXPECT_EQ(htc[i], 500) << "entry " << i;
    EXPECT_EQ(htc[20], 500);
    EXPECT_EQ(htc[510], 2750);
    EXPECT_EQ(htc[21], 505);  // 500 + 4500/980 = 504.59 rounds to 505
    EXPECT_EQ(htc[1000], 5000);
    EXPECT_EQ(largest, 5000);
    expect_all_replaced();
}

TEST_F(QuenchantFile, HalfDegreePointsRoundToWholeCoefficients) {
    read(data("half_degree.scm"));  // (100.5, 1000), (200.5, 2000)
    EXPECT_EQ(htc[1], 1000);
    EXPECT_EQ(htc[100], 1000);   // below the first point: its value
    EXPECT_EQ(htc[101], 1005);   // 1000 + 0.5 × 10
    EXPECT_EQ(htc[150], 1495);
    EXPECT_EQ(htc[200], 1995);
    for (int i = 201; i <= 1000; ++i) EXPECT_EQ(htc[i], 2000) << "entry " << i;
    EXPECT_EQ(largest, 2000);
}

TEST_F(QuenchantFile, InterpolatedHalvesGoToTheEvenNeighbour) {
    // Midway values 12.5 at 11 °C and 13.5 at 13 °C.
    read(write("ties.scm", "3\r\n10 12\r\n12 13\r\n14 14\r\n"));
    EXPECT_EQ(htc[11], 12);
    EXPECT_EQ(htc[12], 13);
    EXPECT_EQ(htc[13], 14);
}

TEST_F(QuenchantFile, CoefficientsOutsideThePointsAreNotRounded) {
    read(write("fraction.scm", "2\r\n100 1000.25\r\n200 2000.75\r\n"));
    EXPECT_EQ(htc[50], 1000.25);
    EXPECT_EQ(htc[100], 1000);  // at a point: that point's coefficient, rounded
    EXPECT_EQ(htc[200], 2001);
    EXPECT_EQ(htc[300], 2000.75);
    EXPECT_EQ(largest, 2001);
}

TEST_F(QuenchantFile, NegativeCoefficientIsUsedAsItsAbsoluteValue) {
    read(write("negative.scm", "2\r\n100 -1000\r\n200 2000\r\n"));
    EXPECT_EQ(htc[1], 1000);
    EXPECT_EQ(htc[150], 1500);
    EXPECT_EQ(largest, 2000);
}

TEST_F(QuenchantFile, SinglePointGivesOneCoefficientEverywhere) {
    read(write("single.scm", "1\r\n500 1234.5\r\n"));
    EXPECT_EQ(htc, filled_table(1234.5));
    EXPECT_EQ(largest, 1234.5);
}

TEST_F(QuenchantFile, MissingPointLinesReadAsZero) {
    // The third point is (0, 0): above 0 °C its coefficient 0 holds, the
    // clamp below the first point and the first segment override it.
    read(write("short.scm", "3\r\n100 1000\r\n200 2000\r\n"));
    EXPECT_EQ(htc[50], 1000);
    EXPECT_EQ(htc[150], 1500);
    EXPECT_EQ(htc[201], 0);
    EXPECT_EQ(htc[1000], 0);
    EXPECT_EQ(largest, 2000);
}

TEST_F(QuenchantFile, PointsOutOfOrderClampToTheListedEndsAndTheLastSegmentWins) {
    // Segments in file order: 100-300, 300-200 (contains no degree), 200-400, 400-250 (none).
    read(write("unordered.scm", "5\r\n100 1000\r\n300 3000\r\n200 0\r\n400 4000\r\n250 8000\r\n"));
    EXPECT_EQ(htc[50], 1000);   // below the first point as listed
    EXPECT_EQ(htc[150], 1500);  // first segment only
    EXPECT_EQ(htc[200], 0);     // 2000 from the first segment, then 0 from the third
    EXPECT_EQ(htc[260], 1200);  // third segment over the first (2600) and the clamp (8000)
    EXPECT_EQ(htc[350], 3000);
    EXPECT_EQ(htc[500], 8000);  // above the last point as listed, though 400 is the highest
    EXPECT_EQ(largest, 8000);
}

TEST_F(QuenchantFile, CountAbove1000ReadsTheFirst1000Points) {
    // Points 1..1000 at 0..999 °C with 100; the later points would put 7777 at 1000 °C.
    std::string text = "1500\r\n";
    for (int j = 1; j <= 1500; ++j) text += std::to_string(j - 1) + (j <= 1000 ? " 100\r\n" : " 7777\r\n");
    read(write("long.scm", text));
    EXPECT_EQ(htc[1000], 100);
    EXPECT_EQ(largest, 100);
}

TEST_F(QuenchantFile, CountSyntax) {
    struct Case {
        const char* count;
        std::optional<double> entry_1000;  // with points (0, 100), (500, 300) and (0, 0) for missing ones
    };
    const Case cases[] = {
        {"2", 300},
        {"+2", 300},
        {"2 points follow", 300},
        {"$2", 300},
        {"$a", 0},
        {"$A", 0},
        {"0002", 300},
        {"00000000000000000000000000000002", 300},  // 32 characters
        {"65535", 0},
        {"$FFFF", 0},
        {"000000000000000000000000000000002", std::nullopt},  // 33 characters
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$80000000", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"2.0", std::nullopt},
        {"2e0", std::nullopt},
        {"$", std::nullopt},
        {"$G", std::nullopt},
        {"-$2", std::nullopt},
        {"$-2", std::nullopt},
        {"+", std::nullopt},
        {"0x2", std::nullopt},
        {"two", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const std::string file = write("count.scm", std::string(c.count) + "\r\n0 100\r\n500 300\r\n");
        htc = filled_table(sentinel);
        largest = sentinel;
        if (c.entry_1000) {
            read(file);
            EXPECT_EQ(htc[1000], *c.entry_1000);
            EXPECT_EQ(htc[250], 200);
        } else {
            std::string shown = c.count;
            if (shown.size() > 32) shown = shown.substr(0, 32) + "...";
            expect_file_error([&] { read(file); }, file + ", line 1: Invalid numeric input: \"" + shown + "\"", 1);
            expect_untouched();
        }
    }
}

TEST_F(QuenchantFile, CountOutsideTheSixteenBitRangeOrZeroIsRangeCheckErrorAndChangesNothing) {
    struct Case {
        const char* text;
        int line;
        const char* what;
    };
    const Case cases[] = {
        {"0\r\n20 500\r\n", 1, "Range check error: the point count is 0"},
        {"", 1, "Range check error: the point count is 0"},
        {"\r\n\n\r\n", 4, "Range check error: the point count is 0"},
        {"\r\n-1\r\n20 500\r\n", 2, "Range check error: negative point count -1"},
        {"-2147483648\r\n", 1, "Range check error: negative point count -2147483648"},
        {"65536\r\n20 500\r\n", 1, "Range check error: the point count 65536 is above 65535"},
        {"$10000\r\n20 500\r\n", 1, "Range check error: the point count 65536 is above 65535"},
        {"2147483647\r\n", 1, "Range check error: the point count 2147483647 is above 65535"},
        {"$7FFFFFFF\r\n", 1, "Range check error: the point count 2147483647 is above 65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string file = write("count.scm", c.text);
        expect_file_error([&] { read(file); }, file + ", line " + std::to_string(c.line) + ": " + c.what, c.line);
        expect_untouched();
    }
}

TEST_F(QuenchantFile, BadPointTokenNamesItsLineAndChangesNothing) {
    const std::string file = write("bad.scm", "4\r\n20 500\n300 1000\r\n\r\n600 1,5e3 W/m2K\r\n1000 5000\r\n");
    expect_file_error([&] { read(file); }, file + ", line 5: Invalid numeric input: \"1,5e3\"", 5);
    expect_untouched();
}

TEST_F(QuenchantFile, MissingFileIsFileNotFound) {
    const std::string file = path("absent.scm");
    expect_file_error([&] { read(file); }, "File not found: " + file, 0);
    expect_untouched();
}

TEST_F(QuenchantFile, EqualWholeDegreeTemperaturesAreAnError) {
    struct Case {
        const char* points;
        const char* where;
        int temperature;
    };
    const Case cases[] = {
        {"4\r\n100 1\r\n300 2\r\n300 5\r\n500 3\r\n", "lines 3 and 4", 300},
        {"2\r\n1 10\r\n1 20\r\n", "lines 2 and 3", 1},
        {"2\r\n1000 10\r\n1000 20\r\n", "lines 2 and 3", 1000},
        {"3\r\n\r\n5e2 1\r\n500 2\r\n600 3\r\n", "lines 3 and 4", 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        const std::string file = write("equal.scm", c.points);
        try {
            read(file);
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_EQ(e.what(), file + ", " + c.where + ": Invalid floating point operation: both points lie at " +
                                    std::to_string(c.temperature) + " °C");
        }
        expect_untouched();
    }
}

TEST_F(QuenchantFile, EqualTemperaturesOffTheWholeDegreesAreFine) {
    for (const char* points : {"3\r\n100 1000\r\n300.5 2000\r\n300.5 5000\r\n",
                               "3\r\n0 1000\r\n0 2000\r\n500 3000\r\n",
                               "3\r\n100 1000\r\n1000.5 2000\r\n1000.5 5000\r\n"}) {
        SCOPED_TRACE(points);
        htc = filled_table(sentinel);
        read(write("equal.scm", points));
        expect_all_replaced();
    }
    read(write("equal.scm", "4\r\n100 1000\r\n300.5 2000\r\n300.5 5000\r\n500.5 3000\r\n"));
    EXPECT_EQ(htc[300], 1998);  // (200 × 2000 + 0.5 × 1000) / 200.5 = 1997.51
    EXPECT_EQ(htc[301], 4995);  // the segment from the second 300.5 point: 0.0025 × 3000 + 0.9975 × 5000
}

TEST_F(QuenchantFile, HexCountAndCommentsFixture) {
    read(data("hex_count.scm"));  // "$3": (100, 2000), (300, -4000) and (800, 1000), with comments
    EXPECT_EQ(htc[50], 2000);
    EXPECT_EQ(htc[200], 3000);
    EXPECT_EQ(htc[550], 2500);
    EXPECT_EQ(htc[900], 1000);
    EXPECT_EQ(largest, 4000);
}

TEST_F(QuenchantFile, ASecondQuenchantReplacesEveryEntry) {
    read(data("two_points.scm"));
    read(data("half_degree.scm"));
    EXPECT_EQ(htc[20], 1000);
    EXPECT_EQ(htc[1000], 2000);
    EXPECT_EQ(largest, 2000);
}

}  // namespace
}  // namespace varkon::test
