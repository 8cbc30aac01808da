// write_result_file on states made of arbitrary doubles. A FileError is an
// expected outcome for a value that is not finite or a history_count above
// 100; a crash, a sanitizer report or a broken invariant is a finding. Every
// written number is compared with the C library's own correctly rounded
// fixed-point text, so a rounding slip in any digit shows.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "files/result_file.h"

namespace {

using namespace varkon;

// Values taken from the input: after a tag byte either a raw double (any bit
// pattern, NaN and infinities included) or a 32-bit integer over a power of
// ten, which lands on and near the decimal halves the rounding must get
// right. Zeros once the input is used up.
class Values {
public:
    Values(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    double next() {
        const std::uint8_t tag = byte();
        if (tag & 1) {
            double value = 0;
            if (!take(&value, sizeof value)) return 0;
            return value;
        }
        std::int32_t whole = 0;
        if (!take(&whole, sizeof whole)) return 0;
        return whole / std::pow(10.0, (tag >> 1) % 8);
    }

private:
    bool take(void* target, std::size_t n) {
        if (pos_ + n > size_) return false;
        std::memcpy(target, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The reference text: printf's, with the sign dropped from a zero.
std::string expected_text(double value, int decimals) {
    std::vector<char> buffer(400);
    std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
    std::string text(buffer.data());
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::InputFile output("result");
    const std::string& file = output.name();
    fuzz::write_input(file, reinterpret_cast<const std::uint8_t*>("old\r\n"), 5);

    Values in(data, size);
    const auto s = std::make_unique<SimulationState>();
    s->history_count = static_cast<std::uint16_t>(in.byte() % 104);
    s->hardness_pending = in.byte() % 2 == 1;
    for (double& x : s->node_x) x = in.next();
    for (int j = 0; j <= s->history_count && j < history_capacity; ++j) {
        s->history[j].time = in.next();
        for (SnapshotNode& n : s->history[j].nodes) {
            n.temp = in.next();
            n.ferrite_pearlite = in.next();
            n.bainite = in.next();
            n.martensite = in.next();
        }
    }
    for (NodeState& n : s->node_state) {
        n.product_hardness_sum = in.next();
        n.hardness = in.next();
    }

    // What the file would hold, or nothing when the state cannot be written.
    bool writable = s->history_count <= last_history_record;
    const auto text_of = [&](double value, int decimals) {
        writable = writable && std::isfinite(value);
        return writable ? expected_text(value, decimals) : std::string();
    };
    const auto row = [&](const char* label, const std::vector<double>& values, int decimals) {
        std::string text = label;
        for (double v : values) text += text_of(v, decimals) + ' ';
        return text + "\r\n";
    };
    std::string expected;
    if (writable) {
        const std::vector<double> x(s->node_x.begin(), s->node_x.end());
        expected = "Temperature evolution (time[s], local coordinate [mm])\r\n" + row("Time [s] ", x, 5);
        for (int j = 0; j <= s->history_count; ++j) {
            std::vector<double> values{s->history[j].time};
            for (const SnapshotNode& n : s->history[j].nodes) values.push_back(n.temp);
            expected += row("", values, 3);
        }
        expected += "\r\nFraction tranformed and hardness evolution\r\n" + row("Component ", x, 5);
        const Snapshot& last = s->history[s->history_count];
        std::vector<double> fp, b, m, hrc;
        for (int i = 0; i < node_count; ++i) {
            fp.push_back(100 * last.nodes[i].ferrite_pearlite);
            b.push_back(100 * last.nodes[i].bainite);
            m.push_back(100 * last.nodes[i].martensite);
            const NodeState& n = s->node_state[i];
            hrc.push_back(s->hardness_pending ? n.product_hardness_sum : n.hardness);
        }
        expected += row("Ferrite[%] ", fp, 3) + row("Bainite[%] ", b, 3) + row("Martensite[%] ", m, 3) +
                    row("Hardness[HRC] ", hrc, 3);
    }

    try {
        write_result_file(file, *s);
    } catch (const FileError&) {
        fuzz::require(!writable, "a writable state was refused");
        std::ifstream old(file, std::ios::binary);
        const std::string kept{std::istreambuf_iterator<char>(old), std::istreambuf_iterator<char>()};
        fuzz::require(kept == "old\r\n", "a refused save changed the file");
        return 0;
    }
    fuzz::require(writable, "a state that cannot be written was written");
    std::ifstream written(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()};
    fuzz::require(text == expected, "the file differs from the reference text");
    return 0;
}
