// End-to-end runs of the built varkon-cli on the example grades and quenchants.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path examples{VARKON_EXAMPLES_DIR};

std::string example(const std::string& name) { return (examples / name).string(); }

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> split_lines(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(end, from)) != std::string::npos; from = at + end.size()) {
        lines.push_back(text.substr(from, at - from));
    }
    EXPECT_EQ(from, text.size()) << "text after the last line end";
    return lines;
}

struct CliResult {
    int status = -1;
    std::string out, err;
};

// A scratch folder per test, removed afterwards.
class CliTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "varkon-cli-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path scratch(const std::string& name) const { return dir_ / name; }

    CliResult run(const std::vector<std::string>& args) const {
        std::vector<std::string> argv_text{VARKON_CLI_PATH};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argv_text) argv.push_back(a.data());
        argv.push_back(nullptr);

        const std::string out_file = scratch("stdout").string(), err_file = scratch("stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        CliResult result;
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << argv[0];
            return result;
        }
        int wait_status = 0;
        waitpid(pid, &wait_status, 0);
        result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
        result.out = read_all(out_file);
        result.err = read_all(err_file);
        return result;
    }

    // A successful run with --json; its parsed output.
    json run_json(std::vector<std::string> args) const {
        args.insert(args.begin(), "run");
        args.push_back("--json");
        const CliResult r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return json::parse(r.out);
    }

private:
    fs::path dir_;
};

// Hardness on the centreline, where a bar hardens last.
double centre_hardness(const json& j) { return j.at("hardness").at(0).get<double>(); }

// --- Usage and errors ---------------------------------------------------------

struct ErrorCase {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string message_part;  // the one line on stderr must name this
};

TEST_F(CliTest, ErrorsExitWithTheirStatusAndOneLineNamingTheCulprit) {
    const std::string grade = example("C45.gam"), water = example("water.scm");
    const fs::path bad_grade = scratch("bad.gam");
    std::ofstream(bad_grade, std::ios::binary) << " 4.5E-0001\r\n 5.0x\r\n";
    const std::string missing_folder = scratch("no-such-folder").string();
    const std::vector<ErrorCase> cases{
        {"missing grade", {"run", "--grade", "no-such.gam", "--quenchant", water}, 1, "no-such.gam"},
        {"missing quenchant", {"run", "--grade", grade, "--quenchant", "no-such.scm"}, 1, "no-such.scm"},
        {"unreadable number", {"grade", bad_grade.string()}, 1, bad_grade.string() + ", line 2"},
        {"stop at Ms below the bath",
         {"run", "--grade", grade, "--quenchant", water, "--quench-temp", "400"},
         1,
         "--stop-at ms (the grade's Ms, 324 °C) is not above --quench-temp 400: The stop temperature must lie "
         "above the quenchant temperature."},
        {"stop value below the bath",
         {"run", "--grade", grade, "--quenchant", water, "--stop", "surface", "--stop-at", "20"},
         1,
         "--stop-at 20 is not above --quench-temp 20"},
        {"result into a missing folder",
         {"run", "--grade", grade, "--quenchant", water, "--result", missing_folder + "/r.dat"},
         1,
         "Folder not found: " + missing_folder + " does not exist"},
        {"csv into a missing folder",
         {"run", "--grade", grade, "--quenchant", water, "--csv", missing_folder + "/r.csv"},
         1,
         "the folder " + missing_folder + " does not exist"},
        {"radius not a number", {"run", "--grade", grade, "--quenchant", water, "--radius", "abc"}, 2, "--radius"},
        {"radius zero", {"run", "--grade", grade, "--quenchant", water, "--radius", "0"}, 2, "--radius"},
        {"heating nan", {"run", "--grade", grade, "--quenchant", water, "--heating", "nan"}, 2, "--heating"},
        {"stop value", {"run", "--grade", grade, "--quenchant", water, "--stop-at", "hot"}, 2, "--stop-at"},
        {"time stop at ms", {"run", "--grade", grade, "--quenchant", water, "--stop", "time"}, 2, "--stop-at"},
        {"geometry", {"run", "--grade", grade, "--quenchant", water, "--geometry", "sphere"}, 2, "--geometry"},
        {"max steps zero", {"run", "--grade", grade, "--quenchant", water, "--max-steps", "0"}, 2, "--max-steps"},
        {"unknown option", {"run", "--grade", grade, "--quenchant", water, "--frobnicate"}, 2, "--frobnicate"},
        {"no quenchant", {"run", "--grade", grade}, 2, "--quenchant"},
        {"no command", {}, 2, "subcommand"},
        {"mistyped command", {"rn", "--grade", grade}, 2, "unknown command or option 'rn'"},
        {"option before any command", {"--grade", grade}, 2, "unknown command or option '--grade'"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.back(), '\n');
        EXPECT_NE(r.err.find(c.message_part), std::string::npos) << r.err;
    }
}

TEST_F(CliTest, StepLimitEndsTheRunWithoutWritingFiles) {
    const fs::path result = scratch("r.dat"), csv = scratch("r.csv");
    const CliResult r = run({"run", "--grade", example("C45.gam"), "--quenchant", example("water.scm"),
                             "--max-steps", "5", "--result", result.string(), "--csv", csv.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "varkon-cli: --max-steps: the stop condition was not met within 5 steps\n");
    EXPECT_FALSE(fs::exists(result));
    EXPECT_FALSE(fs::exists(csv));
}

TEST_F(CliTest, HelpAndVersionSucceed) {
    const CliResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "varkon-cli 1.0.0\n");

    const CliResult help = run({"run", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--quenchant"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
}

// --- Runs -----------------------------------------------------------------------

TEST_F(CliTest, JsonHoldsTheRunAndTheProfilesOfAllNodes) {
    const std::vector<std::string> args{"--grade", example("C45.gam"), "--quenchant", example("water.scm"),
                                        "--radius", "10"};
    const json j = run_json(args);
    for (const char* key : {"steps", "sim_time", "history_count", "a1_temp", "a3_temp", "bs_temp", "ms_temp"}) {
        EXPECT_TRUE(j.at(key).is_number()) << key;
    }
    for (const char* key : {"node_x", "temperature", "ferrite_pearlite", "bainite", "martensite", "hardness"}) {
        ASSERT_TRUE(j.at(key).is_array()) << key;
        EXPECT_EQ(j.at(key).size(), 21u) << key;
    }
    EXPECT_GT(j["steps"].get<long>(), 0);
    EXPECT_GT(j["sim_time"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(j["node_x"][20].get<double>(), 0.010);
    // Stopped as the centreline passed Ms: the surface, cooled first, is colder.
    const double ms = j["ms_temp"];
    EXPECT_LT(j["temperature"][0].get<double>(), ms);
    EXPECT_LT(j["temperature"][20].get<double>(), j["temperature"][0].get<double>());
    for (int i = 0; i < 21; ++i) {
        const double fp = j["ferrite_pearlite"][i], b = j["bainite"][i], m = j["martensite"][i];
        EXPECT_GE(std::min({fp, b, m}), 0.0) << "node " << i;
        EXPECT_LE(fp + b + m, 1.0 + 1e-9) << "node " << i;
        const double hrc = j["hardness"][i];
        EXPECT_GT(hrc, 0.0) << "node " << i;
        EXPECT_LT(hrc, 70.0) << "node " << i;
    }

    // Without the hardness step nothing is cooled on: same run, no hardness.
    std::vector<std::string> plain = args;
    plain.push_back("--no-hardness");
    const json k = run_json(plain);
    EXPECT_TRUE(k["hardness"].is_null());
    EXPECT_EQ(k["temperature"], j["temperature"]);
    EXPECT_EQ(k["martensite"], j["martensite"]);
}

TEST_F(CliTest, WaterHardensDeeperThanOil) {
    for (const char* grade : {"C45.gam", "42CrMo4.gam"}) {
        SCOPED_TRACE(grade);
        const json water = run_json({"--grade", example(grade), "--quenchant", example("water.scm")});
        const json oil = run_json({"--grade", example(grade), "--quenchant", example("quench_oil.scm")});
        EXPECT_GE(centre_hardness(water), centre_hardness(oil));
        EXPECT_LT(water["sim_time"].get<double>(), oil["sim_time"].get<double>());
    }
}

TEST_F(CliTest, LowAlloyGradeHardensDeeperThanPlainCarbon) {
    for (const char* quenchant : {"water.scm", "quench_oil.scm", "polymer_5pct.scm"}) {
        SCOPED_TRACE(quenchant);
        const json alloy = run_json({"--grade", example("42CrMo4.gam"), "--quenchant", example(quenchant)});
        const json carbon = run_json({"--grade", example("C45.gam"), "--quenchant", example(quenchant)});
        EXPECT_GT(centre_hardness(alloy), centre_hardness(carbon));
    }
}

TEST_F(CliTest, ResultAndCsvFilesHoldTheWholeHistory) {
    const fs::path result = scratch("run.dat"), csv = scratch("run.csv");
    const json j = run_json({"--grade", example("42CrMo4.gam"), "--quenchant", example("quench_oil.scm"),
                             "--radius", "15", "--heating", "860", "--result", result.string(), "--csv",
                             csv.string()});
    const auto history_count = j["history_count"].get<std::size_t>();

    EXPECT_EQ(split_lines(read_all(result), "\r\n").size(), 10 + history_count);

    const std::vector<std::string> rows = split_lines(read_all(csv), "\n");
    ASSERT_EQ(rows.size(), 1 + (history_count + 1) * 21);
    EXPECT_EQ(rows[0], "snapshot,time_s,x_mm,temperature_C,ferrite_pearlite,bainite,martensite");
    const auto fields = [&](std::size_t row) {
        std::vector<double> values;
        std::istringstream in(rows[row]);
        for (std::string cell; std::getline(in, cell, ',');) values.push_back(std::stod(cell));
        EXPECT_EQ(values.size(), 7u) << rows[row];
        return values;
    };
    for (std::size_t i = 0; i < 21; ++i) {
        // Snapshot 0 is the heated bar before the first step.
        const std::vector<double> first = fields(1 + i);
        EXPECT_EQ(first, (std::vector<double>{0, 0, 0.75 * static_cast<double>(i), 860, 0, 0, 0}));
        const std::vector<double> last = fields(1 + history_count * 21 + i);
        EXPECT_EQ(last[0], static_cast<double>(history_count));
        EXPECT_NEAR(last[1], j["sim_time"].get<double>(), 1e-6);
        EXPECT_NEAR(last[4], j["ferrite_pearlite"][i].get<double>(), 1e-6);
        EXPECT_NEAR(last[5], j["bainite"][i].get<double>(), 1e-6);
        EXPECT_NEAR(last[6], j["martensite"][i].get<double>(), 1e-6);
    }
}

// --- Grades ---------------------------------------------------------------------

TEST_F(CliTest, GradeShowsTheCriticalTemperaturesOfItsComposition) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"C45.gam", "A1 726.000 °C, A3 781.000 °C, Bs 624.000 °C, Ms 324.000 °C"},
        {"42CrMo4.gam", "A1 743.000 °C, A3 790.000 °C, Bs 557.000 °C, Ms 326.000 °C"},
    };
    for (const auto& [grade, temperatures] : cases) {
        SCOPED_TRACE(grade);
        const CliResult r = run({"grade", example(grade)});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(temperatures), std::string::npos) << r.out;
    }
}

TEST_F(CliTest, SavedGradesAreByteIdenticalToTheExamplesAndToTheirResave) {
    for (const char* grade : {"C45.gam", "42CrMo4.gam"}) {
        SCOPED_TRACE(grade);
        const fs::path once = scratch("once.gam"), twice = scratch("twice.gam");
        EXPECT_EQ(run({"grade", example(grade), "--save", once.string()}).status, 0);
        EXPECT_EQ(run({"grade", once.string(), "--save", twice.string()}).status, 0);
        const std::string saved = read_all(once);
        EXPECT_EQ(saved, read_all(twice));
        EXPECT_EQ(saved, read_all(example(grade)));
    }
}

TEST_F(CliTest, NominalContentsAreRoundedToThreeDecimalsOnOpening) {
    const std::vector<std::string> original = split_lines(read_all(example("C45.gam")), "\r\n");
    const std::vector<std::pair<std::string, std::string>> cases{
        {"0.4567", " 4.57000000000000E-0001"},
        {"0.4564", " 4.56000000000000E-0001"},
        {"0.0004", " 0.00000000000000E+0000"},
    };
    for (const auto& [carbon, saved_line] : cases) {
        SCOPED_TRACE(carbon);
        std::vector<std::string> lines = original;
        lines[2] = carbon;  // nominal carbon
        const fs::path in = scratch("in.gam"), out = scratch("out.gam");
        {
            std::ofstream file(in, std::ios::binary);
            for (const std::string& line : lines) file << line << "\r\n";
        }
        EXPECT_EQ(run({"grade", in.string(), "--save", out.string()}).status, 0);
        const std::vector<std::string> saved = split_lines(read_all(out), "\r\n");
        ASSERT_EQ(saved.size(), 149u);
        EXPECT_EQ(saved[2], saved_line);
        EXPECT_EQ(saved[0], original[0]);  // the range stays as read
    }
}

}  // namespace
