#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "files/result_file.h"

namespace varkon::test {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

class ResultFile : public FileTest {
protected:
    // SimulationState is large; keep it off the stack.
    std::unique_ptr<SimulationState> state = std::make_unique<SimulationState>();
};

// The state behind result_golden.dat: three snapshots (0 s and 10 s at 850 °C,
// then a graded profile), fractions 0.5/0.25, i/40 and 0.0001234 × i, and a
// hardness row with a negative first value.
void fill_golden_state(SimulationState& s) {
    for (int i = 0; i < node_count; ++i) s.node_x[i] = i * 0.001;
    s.history_count = 2;
    for (int i = 0; i < node_count; ++i) {
        s.history[0].nodes[i].temp = 850;
        s.history[1].nodes[i].temp = 850;
        SnapshotNode& n = s.history[2].nodes[i];
        n.temp = 850 - 12.5 * i;
        n.ferrite_pearlite = i % 2 == 0 ? 0.5 : 0.25;
        n.bainite = i / 40.0;
        n.martensite = 0.0001234 * i;
        s.node_state[i].hardness = i == 0 ? -1.5 : 20 + i / 3.0;
        s.node_state[i].martensite = 0.9;  // the room-temperature value is not written
    }
    s.history[1].time = 10;
    s.history[2].time = 12.3456;
    s.history[3].time = 99;  // beyond history_count: not written
}

TEST_F(ResultFile, MatchesTheGoldenFileByteForByte) {
    fill_golden_state(*state);
    const std::string file = path("result.dat");
    write_result_file(file, *state);
    const std::string written = read(file);
    EXPECT_EQ(written, read(data("result_golden.dat")));

    const auto lines = lines_of(written);
    ASSERT_EQ(lines.size(), 12u);
    std::string ten_seconds = "10.000 ";
    for (int i = 0; i < node_count; ++i) ten_seconds += "850.000 ";
    EXPECT_EQ(lines[3], ten_seconds);
    EXPECT_EQ(lines[8].substr(0, 25), "Ferrite[%] 50.000 25.000 ");
    EXPECT_EQ(lines[1].substr(0, 25), "Time [s] 0.00000 0.00100 ");
    EXPECT_EQ(lines[1].substr(lines[1].size() - 8), "0.02000 ");  // metres, as node_x holds them
}

TEST_F(ResultFile, LineCountAndLabelsFollowHistoryCount) {
    for (int count : {0, 1, 100}) {
        SCOPED_TRACE(count);
        state->history_count = static_cast<std::uint16_t>(count);
        const std::string file = path("count.dat");
        write_result_file(file, *state);
        const auto lines = lines_of(read(file));
        ASSERT_EQ(lines.size(), 10u + count);
        EXPECT_EQ(lines[0], "Temperature evolution (time[s], local coordinate [mm])");
        EXPECT_EQ(lines[3 + count], "");
        EXPECT_EQ(lines[4 + count], "Fraction tranformed and hardness evolution");
        // Each data line: its label, then every number followed by one blank.
        const auto expect_row = [&](std::size_t l, const std::string& label, long numbers) {
            SCOPED_TRACE(lines[l]);
            ASSERT_EQ(lines[l].rfind(label, 0), 0u);
            const std::string rest = lines[l].substr(label.size());
            EXPECT_EQ(std::count(rest.begin(), rest.end(), ' '), numbers);
            EXPECT_EQ(rest.back(), ' ');
            EXPECT_EQ(rest.find("  "), std::string::npos);
        };
        expect_row(1, "Time [s] ", node_count);
        for (int j = 0; j <= count; ++j) expect_row(2 + j, "", node_count + 1);
        expect_row(5 + count, "Component ", node_count);
        expect_row(6 + count, "Ferrite[%] ", node_count);
        expect_row(7 + count, "Bainite[%] ", node_count);
        expect_row(8 + count, "Martensite[%] ", node_count);
        expect_row(9 + count, "Hardness[HRC] ", node_count);
    }
}

TEST_F(ResultFile, FractionsComeFromTheLastSnapshotAndHardnessFromTheNodes) {
    state->history_count = 1;
    state->history[0].nodes[7].martensite = 0.25;
    state->history[1].nodes[7].martensite = 0.5;
    state->history[2].nodes[7].martensite = 0.75;
    state->node_state[7].martensite = 1;
    state->node_state[7].hardness = 61.0625;
    const std::string file = path("last.dat");
    write_result_file(file, *state);
    const auto lines = lines_of(read(file));
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[9],
              "Martensite[%] 0.000 0.000 0.000 0.000 0.000 0.000 0.000 50.000 0.000 0.000 0.000 "
              "0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 ");
    EXPECT_EQ(lines[10].substr(0, 56), "Hardness[HRC] 0.000 0.000 0.000 0.000 0.000 0.000 0.000 ");
    EXPECT_EQ(lines[10].substr(56, 7), "61.062 ");  // 61.0625 is exact: the tie goes to the even digit
}

// Each number is rounded from its binary value (ties, which only exact
// binary halves can be, go to the even digit); a zero is never signed.
// The hardness row holds HRC once the hardness step has run, and the product
// hardness sum it has always held while the step is pending.
TEST_F(ResultFile, HardnessRowHoldsTheSumUntilTheHardnessStep) {
    struct Case {
        const char* what;
        bool pending;
        const char* shown;
    };
    const Case cases[] = {
        {"hardness step run", false, "40.250 "},
        {"hardness step pending", true, "312.500 "},
    };
    std::string other_nodes;
    for (int i = 1; i < node_count; ++i) other_nodes += "0.000 ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state->node_state[0].product_hardness_sum = 312.5;
        state->node_state[0].hardness = 40.25;
        state->hardness_pending = c.pending;
        const std::string file = path("hardness.dat");
        write_result_file(file, *state);
        const auto lines = lines_of(read(file));
        ASSERT_EQ(lines.size(), 10u);
        EXPECT_EQ(lines[9], "Hardness[HRC] " + std::string(c.shown) + other_nodes);
    }
}

TEST_F(ResultFile, NumbersAreCorrectlyRoundedFromTheirBinaryValue) {
    struct Case {
        double value;
        const char* three;  // as a time, 3 decimals
        const char* five;   // as a coordinate, 5 decimals
    };
    const Case cases[] = {
        {0.0005, "0.001", "0.00050"},  // binary just above the half
        {1.0005, "1.000", "1.00050"},  // binary just below it
        {2.0005, "2.001", "2.00050"},
        {0.1235, "0.123", "0.12350"},
        {12.3456, "12.346", "12.34560"},
        {850.0625, "850.062", "850.06250"},  // exact half
        {0.012345, "0.012", "0.01235"},
        {0.000015, "0.000", "0.00002"},
        {1e-5, "0.000", "0.00001"},
        {123456.7895, "123456.789", "123456.78950"},
        {1e15 + 0.5, "1000000000000000.500", "1000000000000000.50000"},
        {-0.0005, "-0.001", "-0.00050"},
        {-0.0, "0.000", "0.00000"},
        {-0.0004, "0.000", "-0.00040"},
        {-0.000004, "0.000", "0.00000"},
    };
    const std::string file = path("round.dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.three);
        state->history[0].time = c.value;
        state->node_x[0] = c.value;
        write_result_file(file, *state);
        const auto lines = lines_of(read(file));
        ASSERT_EQ(lines.size(), 10u);
        EXPECT_EQ(lines[1].substr(0, lines[1].find(' ', 9) + 1), std::string("Time [s] ") + c.five + " ");
        EXPECT_EQ(lines[2].substr(0, lines[2].find(' ') + 1), std::string(c.three) + " ");
    }
}

TEST_F(ResultFile, HistoryCountAbove100IsRefusedAndNothingWritten) {
    state->history_count = 101;
    const std::string file = path("over.dat");
    expect_file_error([&] { write_result_file(file, *state); },
                      "Range check error: history_count 101 is above 100, " + file + " not written", 0);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ResultFile, NonFiniteValueIsRefusedAndTheOldFileStays) {
    const std::string file = write("keep.dat", "old\r\n");
    state->history_count = 3;
    state->history[2].nodes[5].temp = NAN;
    expect_file_error([&] { write_result_file(file, *state); },
                      "Invalid floating point operation: the temperature of node 5 in snapshot 2 is not a finite "
                      "number, " +
                          file + " not written",
                      0);
    state->history[2].nodes[5].temp = 0;
    state->node_state[20].hardness = INFINITY;
    expect_file_error(
        [&] { write_result_file(file, *state); },
        "Invalid floating point operation: the hardness of node 20 is not a finite number, " + file + " not written",
        0);
    EXPECT_EQ(read(file), "old\r\n");
}

}  // namespace
}  // namespace varkon::test
