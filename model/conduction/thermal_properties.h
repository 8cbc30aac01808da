#pragma once
// Thermal properties of the refined conduction: conductivity and heat
// capacity as polynomials of the temperature in °C, a constant density and
// the latent heat of each transformation product.

#include <array>
#include <string>

namespace varkon {

// c[0] + c[1]·T + … + c[terms − 1]·T^(terms − 1), T in °C.
struct Polynomial {
    static constexpr int most_terms = 6;
    std::array<double, most_terms> c{};
    int terms = 0;
    // Inline: a refined run evaluates its properties several times per node and step.
    double operator()(double T) const {
        double sum = 0;
        for (int k = terms - 1; k >= 0; --k) sum = sum * T + c[static_cast<std::size_t>(k)];
        return sum;
    }
    bool operator==(const Polynomial&) const = default;
};

struct ThermalProperties {
    Polynomial conductivity;   // W/(m·K)
    Polynomial heat_capacity;  // J/(kg·K)
    double density = 0;        // kg/m³
    // Heat released per kg of product formed, J/kg.
    double latent_ferrite_pearlite = 0;
    double latent_bainite = 0;
    double latent_martensite = 0;
    std::string source;  // where the values come from, for every output
    bool operator==(const ThermalProperties&) const = default;
};

// Austenite to ferrite-pearlite: 19.6 cal/g = 82 kJ/kg measured by
// calorimetry on a plain eutectoid steel at 727 °C (Hagel, Pound and Mehl,
// Acta Metallurgica 4 (1956) 37–46, ±5 %; 18–23 cal/g with Mn, Mo or Co).
inline constexpr double pearlite_latent_heat = 82e3;
// Bainite (ferrite and carbide) and martensite: no measurement of the
// same standing was at hand, so both take the pearlite value. An estimate
// of the right order; martensite, which keeps its carbon in solution, more
// likely releases less. A grade's side file may set its own.
inline constexpr double bainite_latent_heat = pearlite_latent_heat;
inline constexpr double martensite_latent_heat = pearlite_latent_heat;

// The fits Hrnjica and Behrem (Advances in Production Engineering &
// Management 17(1) 2022) used for their quenched cylinders:
// k = 14.712 + 0.0159·T − 2e-6·T², cp = 436.57 + 0.642·T − 0.001·T² + 6e-7·T³,
// ρ = 7850; latent heats as above.
ThermalProperties default_thermal_properties();

// The specific enthalpy ∫₀^T cp dT′ of a heat capacity and its inverse. The
// integral's coefficients cp.c[k] / (k + 1) are divided once, not at every
// evaluation of a run.
class Enthalpy {
public:
    explicit Enthalpy(const Polynomial& heat_capacity);
    double operator()(double T) const { return integral_(T) * T; }  // J/kg
    // The temperature whose specific enthalpy is h (Newton from `guess`, cp > 0).
    double temperature(double h, double guess) const;

private:
    Polynomial heat_capacity_, integral_;
};

// Refuses (RunError) properties that are no numbers, a density that is not
// positive, a latent heat below 0, and a conductivity or heat capacity that
// is not positive somewhere between `low` and `high` °C (checked every degree).
void check_thermal_properties(const ThermalProperties& p, double low, double high);

}  // namespace varkon
