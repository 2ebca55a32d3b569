/*
 * Shared builders for the lognormal simulation tests: a valuation date, one day count object,
 * yearly date grids, and constant HJM and lognormal parameters. Each parameter has a single
 * schedule date at the valuation date.
 */
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "Market/constant_fx_spot.h"
#include "Util/day_count_convention.h"
#include "Vectorization/matrix.h"
#include "Zivuzevad/parameters/parameter_lognormal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"
#include "sample_estimate.h"

namespace quvira::lognormal_test
{
using simulation_test::estimate;
using simulation_test::sample;
inline datetime const valuation(45658.0);

inline std::shared_ptr<day_count_convention const> act365()
{
    // A single static instance, so every caller shares the same convention object.
    static auto const dc = std::make_shared<day_count_convention const>();
    return dc;
}

// Gives last + 1 dates 365 days apart starting at the valuation date; for example, yearly(5) gives
// 6 dates, years 0 to 5.
inline std::vector<datetime> yearly(int last)
{
    std::vector<datetime> out;
    for (int y = 0; y <= last; ++y)
        out.push_back(valuation + 365.0 * y);
    return out;
}

// Constant decays and volatilities per factor from the valuation date, uniform correlation rho.
inline std::shared_ptr<parameter_markovian_hjm const> hjm(std::vector<double> const& decays,
                                                          std::vector<double> const& volatilities, double rho)
{
    // The factor count comes from `decays`, so `volatilities` needs at least as many entries.
    size_t const   F = decays.size();
    // The correlation starts filled with rho, and the loop then sets its diagonal to 1.
    matrix<double> d(1, F), v(1, F), c(F, F, rho);
    for (size_t i = 0; i < F; ++i)
    {
        d(0, i) = decays[i];
        v(0, i) = volatilities[i];
        c(i, i) = 1.0;
    }
    return std::make_shared<parameter_markovian_hjm const>(d, v, c, std::vector<datetime>{valuation},
                                                           std::vector<datetime>{valuation}, act365(),
                                                           MEAN_REVERSION_SPEED);
}

// Constant volatilities (the first `factors` entries of `sigma`) and uniform correlation rho.
inline std::shared_ptr<parameter_lognormal const> lognormal(std::vector<double> const& sigma, size_t factors,
                                                            double rho = 0.0)
{
    // Only the first `factors` entries of sigma are read, so sigma may be longer but not shorter.
    matrix<double> v(1, factors), c(factors, factors, rho);
    for (size_t i = 0; i < factors; ++i)
    {
        v(0, i) = sigma[i];
        c(i, i) = 1.0;
    }
    return std::make_shared<parameter_lognormal const>(v, c, std::vector<datetime>{valuation}, act365());
}

inline std::shared_ptr<fx_spot const> fixed_rate(double rate)
{
    return std::make_shared<constant_fx_spot const>(valuation, rate);
}
}  // namespace quvira::lognormal_test
