/*
 * Simulates a one-factor or two-factor Cheyette rate diffusion through a simulation_manager on ten
 * years of quarterly dates against a flat 3% curve. The tests read the results through the
 * diffusion's discount-curve view. With zero volatility every path must reproduce the initial
 * curve. With volatility the deflated prices must be martingales in the mean for pseudo-random and
 * Sobol draws. With zero skew the Cheyette paths must match the Markovian HJM diffusion path by
 * path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/simulation_manager.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_cheyette.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_markovian_hjm.h"
#include "Zivuzevad/models/hjm_test_support.h"
#include "sample_estimate.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"

namespace quvira
{
namespace
{
datetime const valuation(45658.0);
auto const     act365 = std::make_shared<day_count_convention const>();

// Gives 4 * years + 1 dates starting at valuation, each rounded to whole days; for example q = 1
// gives 365 / 4 = 91.25, which rounds to 91 days.
std::vector<datetime> quarterly(int years)
{
    std::vector<datetime> out;
    for (int q = 0; q <= 4 * years; ++q)
        out.push_back(valuation + std::round(365.0 * q / 4.0));
    return out;
}

std::shared_ptr<parameter_markovian_hjm> hjm(std::vector<double> const& decays, std::vector<double> const& vols,
                                             double rho)
{
    return hjm_test::constant_parameter(decays, vols, rho);
}

// Builds a 1 x F skew matrix with the same skew for every factor, one parameter date at valuation,
// and the given level on top of the HJM parameters.
std::shared_ptr<parameter_cheyette const> cheyette(std::shared_ptr<parameter_markovian_hjm> const& hjm_parameter,
                                                   double skew, double level)
{
    size_t const F = hjm_parameter->number_of_factors();
    return std::make_shared<parameter_cheyette const>(hjm_parameter, matrix<double>(1, F, skew),
                                                      std::vector<datetime>{valuation}, level);
}

// Holds the dates and the curve that every test shares, plus the single diffusion under test,
// which each test sets before it calls manager.
struct rate_simulation
{
    std::vector<datetime>                 dates = quarterly(10);
    std::shared_ptr<discount_curve const> curve = std::make_shared<flat_discount_curve>(valuation, 0.03, act365);
    std::shared_ptr<diffusion const>      rate;

    // The manager's correlation is a copy of the diffusion's own factor correlation, so the factor
    // count F and the correlation size always agree. The only change of measure is a
    // default-constructed one.
    std::unique_ptr<simulation_manager> manager(random_type type, size_t paths) const
    {
        size_t const F = rate->number_of_factors();
        matrix<double> correlation = *rate->factor_correlation();
        // The random type is passed twice, and the seed is fixed, so two managers built with the
        // same type and the same shape draw the same numbers.
        auto const config = std::make_shared<random_config const>(type, 20261216, paths, dates.size(), F, 0, true,
                                                                   false, type, CPU);
        return std::make_unique<simulation_manager>(std::vector<std::shared_ptr<diffusion const>>{rate},
                                                    std::vector<std::shared_ptr<change_of_measure const>>{
                                                        std::make_shared<change_of_measure const>()},
                                                    correlation, config, dates);
    }
    double P0(datetime const& t, datetime const& T) const { return std::exp(curve->log_df(t, T)); }
};

using simulation_test::estimate;
using simulation_test::sample;

// With zero HJM volatility the skew and the level have nothing to scale, so every path's
// discounting and every path's two-year log bond must equal the initial curve to 1e-15.
TEST(diffusion_ir_cheyette_simulation, zero_volatility_carries_the_initial_curve)
{
    rate_simulation s;
    s.rate = std::make_shared<diffusion_ir_cheyette const>(s.dates, s.curve,
                                                           cheyette(hjm({0.03}, {0.0}, 0.0), 2.0, 0.3));
    size_t const paths = 17;
    auto         manager = s.manager(MERSENNE_TWISTER, paths);
    // The view is taken before initialization and before any step, and it is reused afterwards: it
    // reads the current states on each query.
    auto const   view    = diffusion::diffusion_discount_curve(manager->data(0));
    vector<double> out(paths);
    manager->states_initialize();
    for (size_t k = 1; k < s.dates.size(); ++k)
    {
        manager->propagate(k);
        // T is 730 days after t, so the bond checked is a two-year bond.
        datetime const t = s.dates[k], T = t + 730.0;
        view->discounting(out, t);
        for (double v : out)
            EXPECT_NEAR(v, s.P0(valuation, t), 1e-15) << "date " << k;
        view->log_df(out, t, T);
        for (double v : out)
            EXPECT_NEAR(v, std::log(s.P0(t, T)), 1e-15) << "date " << k;
    }
}

// E[discounting(T)] = P0(0, T) and E[discounting(t) P(t, T)] = P0(0, T) within 3 standard errors.
TEST(diffusion_ir_cheyette_simulation, discounted_prices_are_martingales)
{
    // The first set is one factor with skew 1 and level 0. The second set is two factors with
    // correlation -0.5, skew 4 and level 0.2.
    std::vector<std::shared_ptr<parameter_cheyette const>> const parameters = {
        cheyette(hjm({0.03}, {0.01}, 0.0), 1.0, 0.0), cheyette(hjm({0.03, 0.1}, {0.01, 0.008}, -0.5), 4.0, 0.2)};
    size_t const paths = 20000;
    for (auto const& parameter : parameters)
        for (random_type type : {MERSENNE_TWISTER, SOBOL})
        {
            rate_simulation s;
            s.rate              = std::make_shared<diffusion_ir_cheyette const>(s.dates, s.curve, parameter);
            auto           manager = s.manager(type, paths);
            auto const     view    = diffusion::diffusion_discount_curve(manager->data(0));
            vector<double> out(paths), conditional(paths);
            // Date 20 is 20 quarters after valuation, and T is the last date, ten years out.
            datetime const T = s.dates.back(), t = s.dates[20];
            manager->states_initialize();
            for (size_t k = 1; k < s.dates.size(); ++k)
            {
                manager->propagate(k);
                if (s.dates[k] == t)
                {
                    view->discounting(out, t);
                    view->log_df(conditional, t, T);
                    // This is the tower check: D(t) times exp(log P(t, T)) must average to P0(0,
                    // T).
                    for (size_t p = 0; p < paths; ++p)
                        out[p] *= std::exp(conditional[p]);
                    estimate const e = sample(out);
                    EXPECT_NEAR(e.mean, s.P0(valuation, T), 3 * e.error) << "type " << type;
                }
            }
            // After the loop the view stands at the last date, so it can answer for discounting at
            // T.
            view->discounting(out, T);
            estimate const e = sample(out);
            EXPECT_NEAR(e.mean, s.P0(valuation, T), 3 * e.error)
                << parameter->number_of_factors() << " factors, type " << type;
        }
}

// A zero skew gives the HJM diffusion path by path on the same draws.
TEST(diffusion_ir_cheyette_simulation, zero_skew_is_the_hjm_diffusion)
{
    // Both diffusions share one parameter object and have the same factor count. With the same
    // Sobol configuration they therefore consume the same draws, and only the skew term can
    // separate the paths.
    auto const      hjm_parameter = hjm({0.03, 0.2}, {0.01, 0.006}, 0.4);
    rate_simulation a, b;
    a.rate = std::make_shared<diffusion_ir_cheyette const>(a.dates, a.curve, cheyette(hjm_parameter, 0.0, 0.3));
    b.rate = std::make_shared<diffusion_ir_markovian_hjm const>(b.dates, b.curve, hjm_parameter);
    size_t const   paths = 64;
    auto           ma = a.manager(SOBOL, paths), mb = b.manager(SOBOL, paths);
    auto const     va = diffusion::diffusion_discount_curve(ma->data(0));
    auto const     vb = diffusion::diffusion_discount_curve(mb->data(0));
    vector<double> da(paths), db(paths);
    ma->states_initialize();
    mb->states_initialize();
    for (size_t k = 1; k < a.dates.size(); ++k)
    {
        ma->propagate(k);
        mb->propagate(k);
        va->discounting(da, a.dates[k]);
        vb->discounting(db, b.dates[k]);
        // The tolerance of 1e-12 allows only rounding differences between the two models'
        // arithmetic.
        for (size_t p = 0; p < paths; ++p)
            EXPECT_NEAR(da[p], db[p], 1e-12) << "date " << k;
    }
}
}  // namespace
}  // namespace quvira
