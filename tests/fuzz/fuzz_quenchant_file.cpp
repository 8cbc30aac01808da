// The quenchant reader on arbitrary bytes. A FileError is an expected outcome;
// a crash, a sanitizer report, any other exception (a RunError from a range
// check included) or a broken invariant is a finding.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "files/quenchant_file.h"

namespace {

constexpr double sentinel = -777.0;
const std::string file = "fuzz.scm";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varkon;
    DegreeTable htc;
    htc.fill(sentinel);
    double largest = sentinel;
    ReadWarnings warnings{"old"};
    try {
        parse_quenchant_text(fuzz::as_text(data, size), file, htc, largest, warnings);
    } catch (const FileError&) {
        DegreeTable untouched;
        untouched.fill(sentinel);
        fuzz::require(htc == untouched && largest == sentinel, "failed read changed the table");
        fuzz::require(warnings == ReadWarnings{"old"}, "failed read changed the warnings");
        return 0;
    }
    double top = -1000;
    for (int i = 1; i <= 1000; ++i) {
        fuzz::require(std::isfinite(htc[i]) && htc[i] >= 0, "entry negative or not finite");
        if (htc[i] > top) top = htc[i];
    }
    fuzz::require(largest == top, "largest is not the largest entry");
    for (const std::string& w : warnings) fuzz::require(w.starts_with(file + ", line "), "warning names no line");
    return 0;
}
