#pragma once

#include <memory>
#include <vector>

#include "Market/piecewise_flat_hazard_curve.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/simulation_manager.h"
#include "Zivuzevad/diffusion/credit/diffusion_credit_black_karasinski.h"
#include "Zivuzevad/diffusion/sample_estimate.h"
#include "bk_fixture.h"

namespace quvira::bk_test
{
// The Monte-Carlo survival probability of diffusion_credit_black_karasinski (exp of minus each path's trapezoid of the
// intensity over `dates`) at every level date after the first, which must all be among `dates`.
inline std::vector<simulation_test::estimate> simulated_survival(parameter_black_karasinski const& parameter,
                                                                 std::vector<datetime> const&      dates,
                                                                 size_t paths, unsigned seed)
{
    auto const unused_curve = std::make_shared<piecewise_flat_hazard_curve const>(
        valuation, years({1}), std::vector<double>{0.01}, act365);
    auto const credit = std::make_shared<diffusion_credit_black_karasinski const>(
        dates, unused_curve, std::make_shared<parameter_black_karasinski const>(parameter));
    auto const config = std::make_shared<random_config const>(MERSENNE_TWISTER, seed, paths, dates.size(), 1, 0, true,
                                                              false, MERSENNE_TWISTER, CPU);
    simulation_manager manager({credit}, {std::make_shared<change_of_measure const>()}, matrix<double>{{1.0}}, config,
                               dates);
    manager.states_initialize();
    auto const                             survival    = diffusion::diffusion_survival_curve(manager.data(0));
    std::vector<datetime> const&           level_dates = parameter.levels_parameter_dates();
    std::vector<simulation_test::estimate> out;
    vector<double>                         simulated(paths);
    for (size_t k = 1; k < dates.size(); ++k)
    {
        manager.propagate(k);
        if (out.size() + 1 < level_dates.size() && dates[k] == level_dates[out.size() + 1])
        {
            survival->survival_probability(simulated, dates[k]);
            out.push_back(simulation_test::sample(simulated));
        }
    }
    return out;
}
}  // namespace quvira::bk_test
