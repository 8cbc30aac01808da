// `run --exact-math`: the run records which exp/log path it took, and the
// vector path's printed hardness lies within 1e-9 relative of the scalar one.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli_runner.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using varkon::test::CliResult;
using varkon::test::run_program;

// Output is captured in files of fixed names: each run gets a folder of its own.
json run_json(const std::vector<std::string>& extra) {
    std::string folder = (fs::temp_directory_path() / "varkon-exact-math-XXXXXX").string();
    EXPECT_NE(mkdtemp(folder.data()), nullptr);
    const fs::path examples{VARKON_EXAMPLES_DIR};
    std::vector<std::string> args = {"run",
                                     "--grade",
                                     (examples / "42CrMo4.gam").string(),
                                     "--quenchant",
                                     (examples / "quench_oil.scm").string(),
                                     "--radius",
                                     "25",
                                     "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    const CliResult r = run_program(VARKON_CLI_PATH, args, folder);
    fs::remove_all(folder);
    EXPECT_EQ(r.status, 0) << r.err;
    return json::parse(r.out);
}

TEST(ExactMathCli, RunRecordsItsPathAndBothPathsAgree) {
    const json fast = run_json({});
    const json exact = run_json({"--exact-math"});
    EXPECT_EQ(fast["inputs"]["exact_math"], false);
    EXPECT_EQ(exact["inputs"]["exact_math"], true);
    EXPECT_EQ(fast["steps"], exact["steps"]);
    ASSERT_EQ(fast["hardness"].size(), 21u);
    for (std::size_t i = 0; i < 21; ++i) {
        const double a = fast["hardness"][i].get<double>(), b = exact["hardness"][i].get<double>();
        EXPECT_LE(std::fabs(a - b), 1e-9 * std::max(std::fabs(a), std::fabs(b))) << "node " << i;
    }
}

}  // namespace
