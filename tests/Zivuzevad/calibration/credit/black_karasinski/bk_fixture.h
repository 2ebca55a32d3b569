#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "Util/day_count_convention.h"
#include "Util/tenor.h"
#include "Vectorization/matrix.h"
#include "Zivuzevad/calibration/settings/calibration_black_karasinski_settings.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira::bk_test
{
inline datetime const valuation{45658.0};
inline auto const     act365 = std::make_shared<day_count_convention const>();

// Dates whole years (of 365 days) after the valuation date: ACT/365F fractions are exact.
inline std::vector<datetime> years(std::vector<double> const& offsets)
{
    std::vector<datetime> out;
    for (double const y : offsets)
        out.emplace_back(valuation.value() + 365.0 * y);
    return out;
}

// A one-factor Black-Karasinski set: constant speed and volatility from the valuation date, levels on yearly dates
// 0, 1, ..., levels.size() - 1, a weekly model step.
inline parameter_black_karasinski bk_parameter(double speed, double volatility, std::vector<double> const& levels)
{
    std::vector<double> offsets;
    for (size_t i = 0; i < levels.size(); ++i)
        offsets.push_back(static_cast<double>(i));
    auto hjm = std::make_shared<parameter_markovian_hjm>(matrix<double>{{speed}}, matrix<double>{{volatility}},
                                                         matrix<double>{{1.0}}, years({0}), years({0}), act365,
                                                         MEAN_REVERSION_SPEED);
    return parameter_black_karasinski(hjm, levels, years(offsets), 7, 16);
}

// Weekly steps (in days), `nodes` nodes over +- 7 standard deviations (forward state prices lose what reaches the
// edges), levels searched in [-10, 2].
inline calibration_black_karasinski_settings settings(bool backward, size_t nodes = 101, double step = 7.0,
                                                      bool use_adjustement = false, bool update_bounds = true,
                                                      double lower = -10.0, double upper = 2.0, bool debug = false)
{
    return calibration_black_karasinski_settings(tenor("1Y"), 0.0, backward, use_adjustement, nodes, 7.0, lower, upper,
                                                 1e-10, debug, step, 1, 1.0, update_bounds);
}

// exp(-sum of exp(level in force) over each year up to level date i): the deterministic survival probability.
inline double deterministic(std::vector<double> const& levels, size_t i)
{
    double integral = 0.0;
    for (size_t j = 0; j < i; ++j)
        integral += std::exp(levels[j]);
    return std::exp(-integral);
}
}  // namespace quvira::bk_test
