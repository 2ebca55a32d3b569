/*
 * Shared fixture for the HJM calibration tests: a fixed valuation date, ACT/365F day count, flat
 * discount curves, swaption targets placed by tenor strings, and constant-parameter one- or
 * two-factor models. `decomposition` fills the matrix that target pricing steps take, one row per
 * swap date and one column per factor, from a model and a target.
 */
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Util/datetime_helper.h"
#include "Util/day_count_convention.h"
#include "Vectorization/matrix.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira::calibration_test
{
// Fixed valuation date shared by every test and every curve built here.
inline datetime const valuation{45658.0};
inline auto const     act365 = std::make_shared<day_count_convention const>();

inline datetime after(datetime const& d, std::string const& t)
{
    return datetime_helper::add_tenor(d, tenor(t), 1);
}

// A flat curve at `rate`, valued on the shared valuation date.
inline std::shared_ptr<discount_curve const> flat_curve(double rate)
{
    return std::make_shared<flat_discount_curve const>(valuation, rate, act365);
}

// The target on the swap from valuation + expiry to that + tenor, paying every `frequency`.
inline calibration_ir_hjm_swaption target(std::shared_ptr<discount_curve const> const& curve, std::string const& expiry,
                                          std::string const& length, std::string const& frequency)
{
    // The swap starts on the expiry and ends `length` after it, not after the valuation date.
    datetime const start = after(valuation, expiry);
    return calibration_ir_hjm_swaption(curve, start, after(start, length), tenor(frequency), act365);
}

// A model of constant per-factor speeds and volatilities (type 0: Hull-White with one factor, G2++ with two)
// and a uniform correlation, kept together with the parameter set it points to.
struct constant_model
{
    // Declared before `model` so it is destroyed after the model that refers to it.
    std::unique_ptr<parameter_markovian_hjm> parameter;
    std::unique_ptr<model_markovian_hjm>     model;

    constant_model(std::vector<double> const& speeds, std::vector<double> const& volatilities, double rho = 0.0)
    {
        size_t const   F = speeds.size();
        // Correlation starts filled with rho and gets a unit diagonal below; rho 0.3 with two
        // factors gives [[1, 0.3], [0.3, 1]].
        matrix<double> decays(1, F), vols(1, F), correlation(F, F, rho);
        for (size_t k = 0; k < F; ++k)
        {
            decays(0, k)      = speeds[k];
            vols(0, k)        = volatilities[k];
            correlation(k, k) = 1.0;
        }
        // Both date grids hold only the valuation date, so each speed and volatility is constant.
        parameter = std::make_unique<parameter_markovian_hjm>(decays, vols, correlation, std::vector{valuation},
                                                              std::vector{valuation}, act365, MEAN_REVERSION_SPEED);
        model = std::make_unique<model_markovian_hjm>(*parameter, valuation, std::vector<datetime>{}, true,
                                                      std::vector<datetime>{});
    }
    model_markovian_hjm const& operator*() const { return *model; }
    size_t                     factors() const { return model->number_of_factors(); }
};

inline matrix<double> decomposition(calibration_ir_hjm_swaption const& t, model_markovian_hjm const& model)
{
    auto const&    swap = *t.swaption();
    // One row per date of the swap, one column per model factor.
    matrix<double> D(swap.all_dates().size(), model.number_of_factors());
    model.decompose(D, swap.expiry(), swap.all_dates(), true);
    return D;
}

// Year fraction of a date under the test's ACT/365F.
inline double years(datetime const& d)
{
    // Day difference over 365; a date 730 days after valuation gives 2.0.
    return (d - valuation) / 365.0;
}

inline double normal_cdf(double x)
{
    // Standard normal CDF as 0.5 erfc(-x/sqrt(2)); at x = 0 this is 0.5.
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}
}  // namespace quvira::calibration_test
