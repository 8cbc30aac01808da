#pragma once
// Starts the built varkon-cli as a separate process and collects what it did.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace varkon::test {

// A folder of each test's own, where the program runs and its streams are
// captured; removed after the test.
class ProgramFolderTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "varkon-cli-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
};

inline std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct CliResult {
    int status = -1;  // -1: ended by a signal
    int signal = 0;   // the signal that ended the program; 0: it exited
    std::string out, err;
};

// Where the program runs and where its standard output goes.
struct Launch {
    std::filesystem::path cwd;  // empty: the test's own folder
    std::string stdout_to;      // empty: captured into CliResult::out
    bool stdout_closed = false;
    std::vector<std::string> wrapper;  // run through this command first (it ends with exec "$0" "$@")
};

inline Launch in_folder(const std::filesystem::path& cwd) {
    Launch launch;
    launch.cwd = cwd;
    return launch;
}

// Starts `program args...` without waiting for it; `capture_dir` receives the
// captured streams. Its process id, or 0 when it cannot be started.
inline pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& capture_dir, const Launch& launch = {}) {
    std::vector<std::string> argv_text = launch.wrapper;
    argv_text.push_back(program);
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::string out_file = (capture_dir / "stdout").string(), err_file = (capture_dir / "stderr").string();
    const std::string out_target = launch.stdout_to.empty() ? out_file : launch.stdout_to;
    const std::string cwd = launch.cwd.string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (launch.stdout_closed) {
        posix_spawn_file_actions_addclose(&actions, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, out_target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return 0;
    }
    return pid;
}

// Runs `program args...`; `capture_dir` receives the captured streams.
inline CliResult run_program(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& capture_dir, const Launch& launch = {}) {
    CliResult result;
    const pid_t pid = start_program(program, args, capture_dir, launch);
    if (pid == 0) return result;
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    result.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
    if (launch.stdout_to.empty() && !launch.stdout_closed) result.out = read_all(capture_dir / "stdout");
    result.err = read_all(capture_dir / "stderr");
    return result;
}

}  // namespace varkon::test
