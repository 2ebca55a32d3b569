#pragma once

#include <ctime>
#include <memory>
#include <vector>

#include "Market/discount_curve.h"
#include "Util/datetime_helper.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm.h"
#include "Zivuzevad/calibration/settings/calibration_ir_targets_configuration.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

// The HJM side of the calibration benchmarks: a model of constant speeds and volatilities per factor, and every
// target of a 10Y co-terminal configuration (caplets, co-terminals, CMS tenors 1Y, 2Y, 5Y: 45 targets) priced in
// turn, the yardstick the Cheyette benchmarks report their ratio to.
namespace quvira::bench
{
// Constant speeds and volatilities per factor, correlation -0.3 between factors.
struct hjm_bench_model
{
    std::unique_ptr<parameter_markovian_hjm> parameter;
    std::unique_ptr<model_markovian_hjm>     model;
    hjm_bench_model(size_t F, datetime const& valuation, std::shared_ptr<day_count_convention const> const& day_count)
    {
        matrix<double> decays(1, F), vols(1, F), correlation(F, F, -0.3);
        for (size_t k = 0; k < F; ++k)
        {
            decays(0, k)      = 0.03 + 0.4 * static_cast<double>(k);
            vols(0, k)        = 0.009 - 0.002 * static_cast<double>(k);
            correlation(k, k) = 1.0;
        }
        parameter = std::make_unique<parameter_markovian_hjm>(decays, vols, correlation, std::vector{valuation},
                                                              std::vector{valuation}, day_count, MEAN_REVERSION_SPEED);
        model     = std::make_unique<model_markovian_hjm>(*parameter, valuation, std::vector<datetime>{}, true,
                                                      std::vector<datetime>{});
    }
};

class hjm_coterminal_targets
{
public:
    hjm_coterminal_targets(size_t F, datetime const& valuation, std::shared_ptr<discount_curve const> const& curve,
                           std::shared_ptr<day_count_convention const> const& day_count)
        : m_(F, valuation, day_count), calibration_(valuation, curve, configuration(), day_count),
          roots_(calibration_.swaptions().size(), F, 0.0)
    {
        auto const& targets = calibration_.swaptions();
        for (size_t i = 0; i < targets.size(); ++i)
        {
            auto row = roots_.row(i);
            targets[i]->initial_root(row, targets[i]->swap_rate(), *m_.model);
        }
    }

    size_t size() const { return calibration_.swaptions().size(); }

    // Every target's implied volatility at the money, warm-started from its last boundary as in a fit.
    double price_all()
    {
        auto const& targets = calibration_.swaptions();
        double      sum     = 0.0;
        for (size_t i = 0; i < targets.size(); ++i)
        {
            auto row = roots_.row(i);
            sum += targets[i]->implied_volatility(targets[i]->swap_rate(), *m_.model, row, 20, 1e-10);
        }
        return sum;
    }

private:
    static std::shared_ptr<calibration_ir_targets_configuration const> configuration()
    {
        std::vector<tenor> expiries;
        for (char const* e : {"1Y", "2Y", "3Y", "4Y", "5Y", "6Y", "7Y", "8Y", "9Y"})
            expiries.emplace_back(e);
        return std::make_shared<calibration_ir_targets_configuration const>(
            tenor("1Y"), std::move(expiries), tenor("10Y"), std::vector<tenor>{tenor("1Y"), tenor("2Y"), tenor("5Y")},
            std::vector<std::vector<double>>{}, true, true, true);
    }

    hjm_bench_model          m_;
    calibration_ir_hjm const calibration_;
    matrix<double>           roots_;
};

// Seconds per call of f, over repeated calls for about `budget` seconds of the calling thread's CPU time.
template <typename F>
double seconds_per_call(F&& f, double budget = 0.05)
{
    auto const now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    };
    double const start = now();
    size_t       calls = 0;
    double       elapsed = 0.0;
    do
    {
        f();
        ++calls;
        elapsed = now() - start;
    } while (elapsed < budget);
    return elapsed / static_cast<double>(calls);
}
}  // namespace quvira::bench
