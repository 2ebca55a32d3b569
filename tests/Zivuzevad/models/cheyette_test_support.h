#pragma once

#include <memory>
#include <vector>

#include "Zivuzevad/models/model_cheyette.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"
#include "hjm_test_support.h"

namespace quvira::cheyette_test
{
using hjm_test::valuation;

// Constant HJM decays and volatilities per factor, uniform correlation, and one skew row per skew
// date (every factor's skew the same on a row).
struct setup
{
    std::shared_ptr<parameter_markovian_hjm> hjm;
    std::unique_ptr<parameter_cheyette>      parameter;
    std::vector<datetime>                    dates;

    setup(std::vector<double> const& decays, std::vector<double> const& volatilities, double rho,
          std::vector<double> const& skews, std::vector<datetime> const& skew_dates, double long_term_level,
          std::vector<datetime> simulation_dates)
        : hjm(hjm_test::constant_parameter(decays, volatilities, rho)), dates(std::move(simulation_dates))
    {
        matrix<double> skew(skews.size(), decays.size());
        for (size_t r = 0; r < skews.size(); ++r)
            for (size_t c = 0; c < decays.size(); ++c)
                skew(r, c) = skews[r];
        parameter = std::make_unique<parameter_cheyette>(hjm, skew, skew_dates, long_term_level);
    }

    model_cheyette model(bool reduced = false, bool use_integral_decay = false) const
    {
        return model_cheyette(*parameter, valuation, dates, reduced, use_integral_decay);
    }
    std::unique_ptr<model_cheyette> make(bool reduced = false, bool use_integral_decay = false) const
    {
        return std::make_unique<model_cheyette>(*parameter, valuation, dates, reduced, use_integral_decay);
    }
};

// Quarterly dates from the valuation date to `years`.
inline std::vector<datetime> quarterly(double years)
{
    std::vector<double> offsets;
    for (int q = 0; q <= static_cast<int>(4 * years); ++q)
        offsets.push_back(q / 4.0);
    return hjm_test::dates(offsets);
}
}  // namespace quvira::cheyette_test
