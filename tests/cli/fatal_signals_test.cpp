// The handlers that remove the temporaries of unfinished saves when a signal
// ends the program, in a child process each (a death test).

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "cli/fatal_signals.h"
#include "cli_runner.h"
#include "files/live_temporaries.h"

namespace {

namespace fs = std::filesystem;

// The child is a fork (the "fast" style of death test), so that it sees the folder of the test.
class FatalSignals : public varkon::test::ProgramFolderTest {
protected:
    // A file that stands for the temporary of a save under way.
    fs::path temporary(const std::string& name) const {
        const fs::path file = dir / name;
        std::ofstream(file) << "half a file";
        return file;
    }
};

// In the child: the handlers, a live temporary, and the signal.
[[noreturn]] void save_ended_by(int signal, const fs::path& file, bool ignored_at_start) {
    if (ignored_at_start) ::signal(signal, SIG_IGN);
    varkon::cli::remove_temporaries_on_fatal_signals();
    const varkon::LiveTemporary live(file);
    raise(signal);
    std::_Exit(0);
}

TEST_F(FatalSignals, TheTemporaryGoesAndTheSignalStillEndsTheProgram) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) {
        SCOPED_TRACE(strsignal(signal));
        const fs::path file = temporary("save.tmp");
        EXPECT_EXIT(save_ended_by(signal, file, false), testing::KilledBySignal(signal), "");
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST_F(FatalSignals, ASignalIgnoredAtTheStartStaysIgnored) {
    for (const int signal : {SIGINT, SIGHUP}) {  // a background job, nohup
        SCOPED_TRACE(strsignal(signal));
        const fs::path file = temporary("save.tmp");
        EXPECT_EXIT(save_ended_by(signal, file, true), testing::ExitedWithCode(0), "");
        EXPECT_TRUE(fs::exists(file));
    }
}

}  // namespace
