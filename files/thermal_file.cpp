// A grade's thermal side file (.thermal): its name next to the .gam, its reader, and the properties a grade runs with.

#include "files/thermal_file.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <set>
#include <vector>

#include "files/text_reader.h"
#include "model/core/errors.h"

namespace varkon {

std::string thermal_file_for(const std::string& grade_file) {
    return std::filesystem::path(grade_file).replace_extension(".thermal").string();
}

ThermalProperties parse_thermal_text(std::string_view contents, const std::string& file_name) {
    ThermalProperties p = default_thermal_properties();
    p.source = file_name;
    std::set<std::string, std::less<>> seen;
    for (const WordLine& entry : word_lines(text_body(contents, file_name, "a thermal property file"))) {
        const int line_number = entry.line;
        const std::vector<std::string_view>& words = entry.words;
        const std::string name(words[0]);
        const auto fail = [&](const std::string& what) {
            throw FileError(file_name + ", line " + std::to_string(line_number) + ", " + name + ": " + what,
                            line_number);
        };
        std::vector<double> numbers;
        for (std::size_t k = 1; k < words.size(); ++k) {
            double value = 0;
            const auto [ptr, ec] = std::from_chars(words[k].data(), words[k].data() + words[k].size(), value);
            if (ec != std::errc() || ptr != words[k].data() + words[k].size()) {
                fail("'" + std::string(words[k]) + "' is not a number");
            }
            if (!std::isfinite(value)) fail("'" + std::string(words[k]) + "' is not a finite number");
            numbers.push_back(value);
        }
        if (!seen.insert(name).second) fail("given twice");
        const auto polynomial = [&](Polynomial& target) {
            if (numbers.empty() || numbers.size() > Polynomial::most_terms) {
                fail("needs 1 to " + std::to_string(Polynomial::most_terms) + " coefficients, not " +
                     std::to_string(numbers.size()));
            }
            target = Polynomial{};
            for (std::size_t k = 0; k < numbers.size(); ++k) target.c[k] = numbers[k];
            target.terms = static_cast<int>(numbers.size());
        };
        // The run checks the same bounds, but only the reader knows the line.
        const auto single = [&](double& target, bool zero_allowed) {
            if (numbers.size() != 1) fail("needs one number, not " + std::to_string(numbers.size()));
            if (numbers[0] < 0 || (numbers[0] == 0 && !zero_allowed)) {
                fail(std::string(zero_allowed ? "must not be negative" : "must be above zero") + ", not " +
                     std::string(words[1]));
            }
            target = numbers[0];
        };
        if (name == "conductivity") {
            polynomial(p.conductivity);
        } else if (name == "heat_capacity") {
            polynomial(p.heat_capacity);
        } else if (name == "density") {
            single(p.density, false);
        } else if (name == "latent_ferrite_pearlite") {
            single(p.latent_ferrite_pearlite, true);
        } else if (name == "latent_bainite") {
            single(p.latent_bainite, true);
        } else if (name == "latent_martensite") {
            single(p.latent_martensite, true);
        } else {
            fail(
                "unknown entry (conductivity, heat_capacity, density, latent_ferrite_pearlite, latent_bainite, "
                "latent_martensite)");
        }
    }
    return p;
}

std::optional<ThermalProperties> read_side_thermal_file(const std::string& grade_file) {
    namespace fs = std::filesystem;
    const std::string name = thermal_file_for(grade_file);
    std::error_code error;
    // Only a name that holds nothing means "no side file": a folder or a link
    // to nothing in its place is a mistake, not the defaults.
    if (!fs::exists(fs::symlink_status(name, error))) return std::nullopt;
    const fs::file_status target = fs::status(name, error);
    if (!fs::exists(target)) throw FileError(name + ": a link to nothing, no thermal property file");
    if (fs::is_directory(target)) throw FileError(name + ": a folder, no thermal property file");
    if (!fs::is_regular_file(target)) throw FileError(name + ": not a regular file, no thermal property file");
    return parse_thermal_text(read_side_file(name, "thermal property file"), name);
}

ThermalProperties grade_thermal_properties(const std::string& grade_file) {
    if (grade_file.empty()) return default_thermal_properties();
    return read_side_thermal_file(grade_file).value_or(default_thermal_properties());
}

}  // namespace varkon
