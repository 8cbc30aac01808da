// The safe save and the registry of its temporary files, which a signal
// handler empties (the handler itself: tests/cli/fatal_signals_test.cpp).

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_test_support.h"
#include "files/live_temporaries.h"
#include "files/safe_file.h"

namespace varkon::test {
namespace {

namespace fs = std::filesystem;

// What a handler's remove sees; it removes nothing.
std::vector<std::string> handed_over;
int record(const char* path) {
    handed_over.emplace_back(path);
    return 0;
}

std::vector<std::string> hand_over() {
    handed_over.clear();
    remove_live_temporaries(record);
    return handed_over;
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

class LiveTemporaries : public FileTest {};

TEST_F(LiveTemporaries, AHeldPathIsHandedOverOnceAbsoluteAndAReleasedOneNever) {
    const fs::path relative = fs::relative(path("a.tmp"));
    {
        const LiveTemporary a(relative);
        const LiveTemporary b(path("b.tmp"));
        const std::vector<std::string> first = hand_over();
        EXPECT_EQ(std::set<std::string>(first.begin(), first.end()),
                  (std::set<std::string>{fs::absolute(relative).string(), path("b.tmp")}));
        EXPECT_EQ(first.size(), 2u);
        EXPECT_TRUE(hand_over().empty()) << "handed over twice";
    }
    {
        const LiveTemporary c(path("c.tmp"));
        { const LiveTemporary released(path("released.tmp")); }
        EXPECT_EQ(hand_over(), std::vector<std::string>{path("c.tmp")});
    }
    EXPECT_TRUE(hand_over().empty());
}

TEST_F(LiveTemporaries, EveryEntryComesBackFreeAfterItsSave) {
    // Far more saves than the registry holds at once, each after the last.
    for (int i = 0; i < 1000; ++i) {
        const LiveTemporary t(path("t" + std::to_string(i)));
        if (i % 100 == 0) {
            EXPECT_EQ(hand_over(), std::vector<std::string>{path("t" + std::to_string(i))}) << i;
        }
    }
    EXPECT_TRUE(hand_over().empty());
}

class SafeFile : public FileTest {};

TEST_F(SafeFile, AFailedSaveLeavesNoTemporaryAndHoldsNone) {
    fs::create_directory(path("folder"));
    expect_file_error([&] { write_file_safely(path("folder"), "new"); }, "Is a directory: " + path("folder"), 0);
    write("old.txt", "old");
    write_file_safely(path("old.txt"), "new");
    EXPECT_EQ(read(path("old.txt")), "new");
    EXPECT_EQ(names_in(dir()), (std::set<std::string>{"folder", "old.txt"}));
    EXPECT_TRUE(names_in(path("folder")).empty());
    EXPECT_TRUE(hand_over().empty()) << "a save ended, its temporary still held";
}

}  // namespace
}  // namespace varkon::test
