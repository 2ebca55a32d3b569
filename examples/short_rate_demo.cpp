#include "short_rate_demo.h"

#include <chrono>
#include <cmath>
#include <iomanip>
#include <memory>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Market/piecewise_flat_hazard_curve.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/simulation_manager.h"
#include "Zivuzevad/diffusion/credit/diffusion_credit_black_karasinski.h"
#include "Zivuzevad/diffusion/credit/diffusion_credit_markovian_hjm.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_extended_cir.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_extended_cir.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace
{
using namespace quvira;

// Mean of `values` less `expected`, in standard errors of the mean.
double z_score(vector<double> const& values, double expected)
{
    double sum = 0.0, squares = 0.0;
    for (double v : values)
    {
        sum += v;
        squares += v * v;
    }
    double const n = static_cast<double>(values.size()), mean = sum / n;
    double const error = std::sqrt(std::max(0.0, squares / n - mean * mean) / n);
    return error > 0.0 ? (mean - expected) / error : 0.0;
}
}  // namespace

void run_short_rate_demo(std::string const& data, std::ostream& out)
{
    auto const hjm_rate   = parameter_markovian_hjm::read_from_json(data + "/parameter_markovian_hjm.json");
    auto const hjm_credit = parameter_markovian_hjm::read_from_json(data + "/hjm_one_factor.json");
    auto const cir        = parameter_extended_cir::read_from_json(data + "/parameter_extended_cir.json");
    auto const bk         = parameter_black_karasinski::read_from_json(data + "/parameter_black_karasinski.json");

    datetime const        valuation = hjm_rate->decays_dates().front();
    auto const            act365    = std::make_shared<day_count_convention const>();
    std::vector<datetime> dates;
    for (int week = 0; week <= 3 * 52; ++week)
        dates.push_back(valuation + 7.0 * week);
    auto const rates  = std::make_shared<flat_discount_curve>(valuation, 0.025, act365);
    auto const hazard = std::make_shared<piecewise_flat_hazard_curve>(valuation, std::vector<datetime>{dates.back()},
                                                                      std::vector<double>{0.015}, act365);

    auto const cir_rate  = std::make_shared<diffusion_ir_extended_cir const>(dates, rates, cir);
    auto const bk_credit = std::make_shared<diffusion_credit_black_karasinski const>(dates, hazard, bk);
    std::vector<std::shared_ptr<diffusion const>> diffusions{
        std::make_shared<diffusion_ir_markovian_hjm const>(dates, rates, hjm_rate), cir_rate,
        std::make_shared<diffusion_credit_markovian_hjm const>(dates, hazard, hjm_credit), bk_credit};
    std::vector<std::shared_ptr<change_of_measure const>> measures(4, std::make_shared<change_of_measure const>());
    // Factors: the two HJM rate factors (their own correlation), the CIR rate, the HJM and BK intensities.
    double const   rho = hjm_rate->correlation()(0, 1);
    matrix<double> correlation{{1.0, rho, 0.2, 0.1, 0.1},
                               {rho, 1.0, 0.2, 0.1, 0.1},
                               {0.2, 0.2, 1.0, 0.1, 0.1},
                               {0.1, 0.1, 0.1, 1.0, 0.5},
                               {0.1, 0.1, 0.1, 0.5, 1.0}};
    size_t const   paths = 20000;
    auto const config = std::make_shared<random_config const>(MERSENNE_TWISTER, 2026, paths, dates.size(), 5, 0, false,
                                                              false, MERSENNE_TWISTER, CPU);
    simulation_manager manager(std::move(diffusions), std::move(measures), correlation, config, dates);

    // The Black-Karasinski intensity has no initial curve of its own: its curve is the model's price at a zero
    // state from the first date.
    matrix<double> zero(2, 1);
    vector<double> bk_curve(1);

    out << "Short-rate diffusions beside HJM: " << paths << " paths, " << dates.size() - 1
        << " weekly steps; mean discounting or survival less its curve, in standard errors\n";
    out << " year   HJM rate   CIR rate  HJM credit  BK credit\n" << std::fixed << std::setprecision(2);
    vector<double> values(paths);
    auto const     start = std::chrono::steady_clock::now();
    manager.states_initialize();
    for (size_t k = 1; k < dates.size(); ++k)
    {
        manager.propagate(k);
        if (k % 52 != 0)
            continue;
        datetime const t = dates[k];
        out << std::setw(5) << k / 52;
        diffusion::diffusion_discount_curve(manager.data(0))->discounting(values, t);
        out << std::setw(11) << z_score(values, std::exp(rates->log_df(valuation, t)));
        diffusion::diffusion_discount_curve(manager.data(1))->discounting(values, t);
        out << std::setw(11) << z_score(values, std::exp(rates->log_df(valuation, t)));
        diffusion::diffusion_survival_curve(manager.data(2))->survival_probability(values, t);
        out << std::setw(12) << z_score(values, std::exp(hazard->log_survival_probability(valuation, t)));
        bk_credit->log_conditional_survival_probability(bk_curve, zero, valuation, t);
        diffusion::diffusion_survival_curve(manager.data(3))->survival_probability(values, t);
        out << std::setw(11) << z_score(values, std::exp(bk_curve[0])) << "\n";
    }
    double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out << "simulated and checked in " << std::setprecision(3) << seconds << " s\n";
}
