// The refined conduction's thermal properties: the defaults, their checks, and the temperature of an enthalpy.

#include "model/conduction/thermal_properties.h"

#include <cmath>

#include "model/core/errors.h"
#include "model/core/number_text.h"

namespace varkon {

ThermalProperties default_thermal_properties() {
    ThermalProperties p;
    p.conductivity = {{14.712, 0.0159, -2e-6}, 3};
    p.heat_capacity = {{436.57, 0.642, -0.001, 6e-7}, 4};
    p.density = 7850;
    p.latent_ferrite_pearlite = pearlite_latent_heat;
    p.latent_bainite = bainite_latent_heat;
    p.latent_martensite = martensite_latent_heat;
    p.source = "Hrnjica & Behrem 2022 fits; latent heats 82 kJ/kg";
    return p;
}

Enthalpy::Enthalpy(const Polynomial& heat_capacity) : heat_capacity_(heat_capacity), integral_(heat_capacity) {
    for (int k = 0; k < integral_.terms; ++k) integral_.c[static_cast<std::size_t>(k)] /= k + 1;
}

double Enthalpy::temperature(double h, double guess) const {
    double T = guess;
    // cp changes by a few per cent over a step, so two or three corrections
    // reach round-off; the bound only guards against a property that is no number.
    for (int i = 0; i < 50; ++i) {
        const double residual = (*this)(T)-h;
        if (residual == 0) break;
        const double correction = residual / heat_capacity_(T);
        T -= correction;
        if (!(std::fabs(correction) > 1e-12 * (1 + std::fabs(T)))) break;
    }
    return T;
}

void check_thermal_properties(const ThermalProperties& p, double low, double high) {
    const auto finite = [](const Polynomial& q) {
        for (int k = 0; k < q.terms; ++k)
            if (!std::isfinite(q.c[static_cast<std::size_t>(k)])) return false;
        return q.terms > 0;
    };
    if (!finite(p.conductivity) || !finite(p.heat_capacity)) {
        throw RunError("Thermal properties (" + p.source +
                       "): the conductivity and heat capacity need finite coefficients.");
    }
    if (!(std::isfinite(p.density) && p.density > 0)) {
        throw RunError("Thermal properties (" + p.source + "): the density (" + short_text(p.density) +
                       " kg/m³) must be a positive number.");
    }
    for (const double L : {p.latent_ferrite_pearlite, p.latent_bainite, p.latent_martensite}) {
        if (!(std::isfinite(L) && L >= 0)) {
            throw RunError("Thermal properties (" + p.source + "): a latent heat (" + short_text(L) +
                           " J/kg) must be a number of at least 0.");
        }
    }
    for (double T = std::floor(low); T <= std::ceil(high); T += 1) {
        const double k = p.conductivity(T), cp = p.heat_capacity(T);
        if (!(k > 0 && std::isfinite(k)) || !(cp > 0 && std::isfinite(cp))) {
            throw RunError("Thermal properties (" + p.source + "): at " + fixed_text(T, 0) +
                           " °C the conductivity is " + short_text(k) + " W/(m·K) and the heat capacity " +
                           short_text(cp) +
                           " J/(kg·K); both must be positive between the quenchant and heating temperatures.");
        }
    }
}

}  // namespace varkon
