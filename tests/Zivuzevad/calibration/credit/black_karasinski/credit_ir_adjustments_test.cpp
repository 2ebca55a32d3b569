#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Market/piecewise_flat_hazard_curve.h"
#include "Zivuzevad/calibration/credit/black_karasinski/calibration_credit_black_karasinski.h"
#include "Zivuzevad/models/hjm_gap_reference.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "bk_fixture.h"
#include "support/captured_log.h"

namespace quvira
{
namespace
{
using namespace bk_test;
using hjm_test::real;

// The credit shift to `date` in long double from the parameters: the running sum over the grid steps of
// C_r sum_k rho_k (I_k(date) sv_k - mm_k), the rate loadings by quadrature (hjm_gap_reference.h); and what it may
// miss by: 1e-12 of its terms' magnitudes, and on the rows `kept` as the tables give them, their difference's own
// rounding, 8 eps (I sv + mm) (up to 2e-10 of the term where the decay is just above 2^-20).
struct reference_shift
{
    std::vector<real> sum, allowed;

    reference_shift(std::vector<hjm_test::factor_path> const& paths, std::vector<real> const& t, size_t last,
                    std::vector<double> const& C, std::vector<double> const& rho, std::vector<bool> const& kept)
        : sum(last + 1, 0), allowed(last + 1, 0)
    {
        real const eps = std::numeric_limits<double>::epsilon();
        for (size_t r = 1; r <= last; ++r)
        {
            sum[r] = sum[r - 1], allowed[r] = allowed[r - 1];
            for (size_t k = 0; k < paths.size(); ++k)
            {
                auto const step   = paths[k].step(t[r - 1], t[r], t[last]);
                real const weight = C[r] * std::fabs(rho[k]);
                sum[r] += C[r] * rho[k] * step.gap;
                allowed[r] += weight * (1e-12L * std::fabs(step.gap) +
                                        (kept[r] ? 8 * eps * (paths[k].integral(t[last]) * step.sv + step.mm) : 0));
            }
        }
    }
};
}  // namespace

// The credit state's shift from a correlated rate model at fast mean reversion, against quadrature: one and two rate
// factors ((0.03, a), rho -0.6), speeds 1, 2 and 10, quarterly grids over 20 and 30 years, the shift to the last date
// and to 10 years. Where the rate factor's decay at a step's end is below 2^-20 the tables' P S - M has lost its
// digits (all of them at speed 10); the rows there read the rate model's gap. Every other row is the tables'
// expression bit for bit.
TEST(credit_ir_adjustments, match_quadrature_at_fast_rate_mean_reversion)
{
    captured_log quiet;  // the tables' lost-digits warning of a model built directly
    for (size_t factors : {1u, 2u})
        for (double a : {1.0, 2.0, 10.0})
            for (int horizon : {20, 30})
            {
                std::vector<double> speeds{a}, vols{0.01}, rho{0.3};
                if (factors == 2)
                {
                    speeds.insert(speeds.begin(), 0.03);
                    vols.insert(vols.begin(), 0.008);
                    rho.push_back(-0.2);
                }
                matrix<double> speed(1, factors), vol(1, factors), correlation(factors, factors, -0.6);
                std::vector<hjm_test::factor_path> paths;
                for (size_t f = 0; f < factors; ++f)
                {
                    speed(0, f) = speeds[f], vol(0, f) = vols[f], correlation(f, f) = 1.0;
                    paths.push_back({speeds[f], vols[f], speeds[f], vols[f], 1e9L});
                }
                parameter_markovian_hjm const parameter(speed, vol, correlation, years({0}), years({0}), act365,
                                                        MEAN_REVERSION_SPEED);
                std::vector<double> offsets;
                for (int q = 0; q <= 4 * horizon; ++q)
                    offsets.push_back(0.25 * q);
                std::vector<datetime> const grid = years(offsets);
                std::vector<real>           t(offsets.begin(), offsets.end());
                std::vector<double>         credit(grid.size());
                matrix<double>              C(grid.size(), 1);
                for (size_t r = 1; r < grid.size(); ++r)
                    C(r, 0) = credit[r] = 0.5 * std::sqrt(0.25) * (1.0 + 0.01 * static_cast<double>(r));
                auto const rates = std::make_unique<model_markovian_hjm>(parameter, valuation, grid, false,
                                                                         std::vector<datetime>{});
                vector<double> rho_view(rho.data(), factors), work(factors);
                for (size_t last : {size_t{40}, grid.size() - 1})
                {
                    std::string const label = std::to_string(factors) + "F speed " + std::to_string(a) + " over " +
                                              std::to_string(horizon) + "Y to step " + std::to_string(last);
                    auto const shift = credit_ir_adjustments(grid[last], true, grid, rates, C, rho_view, work);
                    std::vector<bool> kept(grid.size());
                    for (size_t r = 0; r < grid.size(); ++r)
                        kept[r] = !rates->incremental_volatility_gap_cancels(r);
                    reference_shift const truth(paths, t, last, credit, rho, kept);
                    for (size_t r = 1; r <= last; ++r)
                        EXPECT_LE(std::fabs(shift[r] - truth.sum[r]), truth.allowed[r]) << label << " row " << r;
                    // Rows past the date, and every row where nothing cancels, as the tables give them.
                    auto const& S = rates->incremental_volatility_sv();
                    auto const& M = rates->incremental_volatility_mm();
                    double      sum = shift[0];
                    for (size_t r = 1; r < grid.size(); ++r)
                    {
                        double loading = 0.0, measure = 0.0;
                        for (size_t k = 0; k < factors; ++k)
                        {
                            loading += rho[k] * work[k] * S(r, k);
                            measure += rho[k] * M(r, k);
                        }
                        double const tables = sum + C(r, 0) * (loading - measure);
                        if (r > last || kept[r])
                        {
                            EXPECT_EQ(std::memcmp(&tables, &shift[r], sizeof tables), 0) << label << " row " << r;
                        }
                        sum = shift[r];
                    }
                }
            }
}

// The calibration with a rate model whose fast factor's speed x time reaches 50: its rate model reads the gap where the
// tables' difference cancels, so it is built without their lost-digits warning, and the curve is met at every date.
TEST(calibration_credit_black_karasinski, adjusts_for_fast_rates_without_the_tables_warning)
{
    auto const rates = std::make_shared<parameter_markovian_hjm const>(
        matrix<double>{{0.03, 10.0}}, matrix<double>{{0.008, 0.01}}, matrix<double>{{1.0, -0.6}, {-0.6, 1.0}},
        years({0}), years({0}), act365, MEAN_REVERSION_SPEED);
    auto const curve = std::make_shared<piecewise_flat_hazard_curve const>(
        valuation, years({1, 2, 3, 4, 5}), std::vector<double>{0.01, 0.015, 0.02, 0.025, 0.03}, act365);
    auto const config = std::make_shared<calibration_black_karasinski_settings const>(settings(true, 101, 7.0, true));
    calibration_credit_black_karasinski const calibration(valuation, curve, config, rates,
                                                          matrix<double>{{0.3, -0.2}});
    auto         p = bk_parameter(0.1, 0.6, std::vector<double>(6, -3.0));
    captured_log log;
    calibration.calibrate_level(p);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    auto const fit = calibration.last_fit();
    EXPECT_EQ(fit.targets, 5u);
    EXPECT_LE(fit.worst_misfit_bp, 1e4 * config->tolerance());
}
}  // namespace quvira
