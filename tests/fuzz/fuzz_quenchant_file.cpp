// read_quenchant_file on arbitrary bytes. A FileError is an expected outcome;
// a crash, a sanitizer report, any other exception (a RunError from a range
// check included) or a broken invariant is a finding.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "vk_file.h"

namespace {

constexpr double sentinel = -777.0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varkon;
    static const fuzz::InputFile input("quenchant");
    const std::string& file = input.name();
    fuzz::write_input(file, data, size);

    DegreeTable htc;
    htc.fill(sentinel);
    double largest = sentinel;
    try {
        read_quenchant_file(file, htc, largest);
    } catch (const FileError&) {
        DegreeTable untouched;
        untouched.fill(sentinel);
        fuzz::require(htc == untouched && largest == sentinel, "failed read changed the table");
        return 0;
    }
    double top = -1000;
    for (int i = 1; i <= 1000; ++i) {
        fuzz::require(std::isfinite(htc[i]) && htc[i] >= 0, "entry negative or not finite");
        if (htc[i] > top) top = htc[i];
    }
    fuzz::require(largest == top, "largest is not the largest entry");
    return 0;
}
