// A foreign rate simulated beside its FX rate under the domestic measure: with the quanto shift of
// change_of_measure.h the deflated relative spot E[D_d(T) X(T) / X(0)] is the foreign bond P_f(0, T) at every
// date, whatever the correlations; without it the manager warns.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/simulation_manager.h"
#include "Zivuzevad/diffusion/fx/diffusion_fx_lognormal.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_markovian_hjm.h"
#include "Zivuzevad/models/model_lognormal.h"
#include "lognormal_test_support.h"
#include "support/captured_log.h"

namespace quvira
{
using namespace lognormal_test;

namespace
{
// The foreign rate's mean reversion speed and volatility, the FX volatility, and the FX factor's
// correlations with the foreign and domestic rates.
struct quanto_case
{
    double foreign_speed, foreign_volatility, fx_volatility, rho_foreign_fx, rho_domestic_fx;
};

// Builds the domestic rate, the foreign rate and the FX diffusion, in that order, on yearly dates.
// Their measure changes are chosen per manager, so one setup can be run with and without the
// shift.
class quanto_simulation
{
public:
    explicit quanto_simulation(quanto_case const& c)
        : domestic_(std::make_shared<flat_discount_curve const>(valuation, 0.025, act365())),
          foreign_(std::make_shared<flat_discount_curve const>(valuation, 0.04, act365())),
          fx_parameters_(lognormal({c.fx_volatility}, 1))
    {
        // The domestic rate has fixed parameters, so only the foreign rate and the FX factor vary
        // from case to case.
        diffusions_ = {std::make_shared<diffusion_ir_markovian_hjm const>(dates_, domestic_, hjm({0.05}, {0.01}, 0.0)),
                       std::make_shared<diffusion_ir_markovian_hjm const>(
                           dates_, foreign_, hjm({c.foreign_speed}, {c.foreign_volatility}, 0.0)),
                       std::make_shared<diffusion_fx_lognormal const>(dates_, fixed_rate(1.1), domestic_, foreign_,
                                                                      fx_parameters_)};
        // Order: domestic, foreign, FX. The two rates are correlated 0.4 in every case.
        correlation_ = matrix<double>{{1.0, 0.4, c.rho_domestic_fx},
                                      {0.4, 1.0, c.rho_foreign_fx},
                                      {c.rho_domestic_fx, c.rho_foreign_fx, 1.0}};
    }

    // The foreign rate's quanto shift: its correlation with the FX factor times the FX step volatilities.
    std::shared_ptr<change_of_measure const> foreign_shift() const
    {
        // The FX model is built on the simulation dates, so its step volatilities line up with the
        // propagation steps.
        model_lognormal const fx_model(*fx_parameters_, valuation, dates_);
        matrix<double>        steps = fx_model.incremental_volatilities();
        // The 1x1 factor is rho_foreign_fx, the foreign rate's correlation with the single FX
        // factor.
        return std::make_shared<change_of_measure const>(matrix<double>(1, 1, correlation_(1, 2)), std::move(steps));
    }

    std::unique_ptr<simulation_manager> manager(std::shared_ptr<change_of_measure const> const& foreign_measure,
                                                size_t paths) const
    {
        // Only the foreign rate (index 1) gets the given measure; domestic and FX keep a neutral
        // one.
        std::vector<std::shared_ptr<change_of_measure const>> measures(3, std::make_shared<change_of_measure const>());
        measures[1]       = foreign_measure;
        auto const config = std::make_shared<random_config const>(MERSENNE_TWISTER, 20261216, paths, dates_.size(), 3,
                                                                   0, true, false, MERSENNE_TWISTER, CPU);
        // The diffusions are copied into the manager, so a const setup can build several managers.
        return std::make_unique<simulation_manager>(std::vector<std::shared_ptr<diffusion const>>(diffusions_),
                                                    std::move(measures), correlation_, config, dates_);
    }

    std::vector<datetime> const& dates() const { return dates_; }
    double                       foreign_bond(size_t k) const { return foreign_->df(dates_[k]); }

private:
    std::vector<datetime> const                   dates_ = yearly(5);
    std::shared_ptr<discount_curve const>         domestic_, foreign_;
    std::shared_ptr<parameter_lognormal const>    fx_parameters_;
    std::vector<std::shared_ptr<diffusion const>> diffusions_;
    matrix<double>                                correlation_;
};
}  // namespace

TEST(quanto_shift, deflated_fx_spot_reprices_the_foreign_curve)
{
    // Mean reversion 0 and 1, small and large volatilities, correlations of both signs.
    std::vector<quanto_case> const cases = {
        {0.0, 0.01, 0.10, 0.5, 0.3},  {0.0, 0.01, 0.10, -0.5, 0.3}, {1.0, 0.02, 0.30, 0.7, -0.2},
        {1.0, 0.02, 0.30, -0.7, 0.2}, {0.1, 0.005, 0.2, -0.9, 0.0},
    };
    // Twenty thousand paths per case, checked at three standard errors.
    size_t const paths = 20000;
    for (auto const& c : cases)
    {
        quanto_simulation const s(c);
        auto                    m     = s.manager(s.foreign_shift(), paths);
        auto const              rates = diffusion::diffusion_discount_curve(m->data(0));
        auto const              fx    = diffusion::diffusion_fx_spot(m->data(2));
        // The states are initialized once per case, and then each year is propagated in order.
        m->states_initialize();
        vector<double> deflator(paths);
        for (size_t k = 1; k < s.dates().size(); ++k)
        {
            m->propagate(k);
            rates->discounting(deflator, s.dates()[k]);
            vector<double> const spots = fx->spots();
            std::vector<double>  x(paths);
            for (size_t p = 0; p < paths; ++p)
                x[p] = deflator[p] * spots[p];
            estimate const e = sample(x);
            EXPECT_NEAR(e.mean, s.foreign_bond(k), 3 * e.error)
                << "year " << k << ", foreign speed " << c.foreign_speed << ", rho " << c.rho_foreign_fx;
        }
    }
}

TEST(quanto_shift, a_missing_shift_is_reported)
{
    // The foreign rate is correlated -0.5 with FX, so leaving out the shift should warn.
    quanto_simulation const correlated({0.1, 0.01, 0.1, -0.5, 0.3});
    {
        captured_log log;
        // The manager is thrown away; the warning is expected while it is being built.
        correlated.manager(std::make_shared<change_of_measure const>(), 100);
        EXPECT_TRUE(log.contains("with its foreign rate, diffusion 1")) << "no warning without the shift";
    }
    {
        captured_log log;
        correlated.manager(correlated.foreign_shift(), 100);
        EXPECT_FALSE(log.contains("foreign rate")) << "a warning although the shift is there";
    }
    captured_log                log;
    // With rho_foreign_fx 0 the shift would be zero, so leaving it out must not warn.
    quanto_simulation const     independent({0.1, 0.01, 0.1, 0.0, 0.3});
    independent.manager(std::make_shared<change_of_measure const>(), 100);
    EXPECT_FALSE(log.contains("foreign rate")) << "a warning for a foreign rate independent of its FX rate";
}
}  // namespace quvira
