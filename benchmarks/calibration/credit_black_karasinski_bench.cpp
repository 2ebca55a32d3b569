#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include "Market/piecewise_flat_hazard_curve.h"
#include "Util/tenor.h"
#include "Zivuzevad/calibration/credit/black_karasinski/calibration_credit_black_karasinski.h"
#include "Zivuzevad/calibration/settings/calibration_black_karasinski_settings.h"
#include "Zivuzevad/models/model_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

#ifdef ZIV_HAVE_QUANTLIB
#include <ql/models/shortrate/onefactormodels/blackkarasinski.hpp>
#include <ql/settings.hpp>
#include <ql/termstructures/yield/forwardcurve.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>
#include <ql/timegrid.hpp>
#endif

namespace
{
using namespace quvira;

datetime const valuation{45658.0};

std::vector<datetime> yearly(int from, int to)
{
    std::vector<datetime> out;
    for (int y = from; y <= to; ++y)
        out.emplace_back(valuation.value() + 365.0 * y);
    return out;
}

auto const act365 = std::make_shared<day_count_convention const>();

// Hazard rates 1.1%, 1.2%, ..., 3% over the twenty years.
double hazard(int year) { return 0.01 + 0.001 * year; }

std::shared_ptr<survival_curve const> rising_curve()
{
    std::vector<double> hazards;
    for (int y = 1; y <= 20; ++y)
        hazards.push_back(hazard(y));
    return std::make_shared<piecewise_flat_hazard_curve const>(valuation, yearly(1, 20), hazards, act365);
}

std::shared_ptr<parameter_markovian_hjm> factor(double speed, double volatility)
{
    return std::make_shared<parameter_markovian_hjm>(matrix<double>{{speed}}, matrix<double>{{volatility}},
                                                     matrix<double>{{1.0}}, std::vector{valuation},
                                                     std::vector{valuation}, act365, MEAN_REVERSION_SPEED);
}

// The largest |model - curve| in survival probability at the twenty yearly dates, the model's own conditional
// survival (its expansion of the trapezoid on the parameter's time step) standing for the truth.
double model_misfit(parameter_black_karasinski const& parameter, survival_curve const& curve)
{
    model_black_karasinski const model(parameter, valuation, parameter.levels_parameter_dates(), true);
    matrix<double>               states(2, 1);
    vector<double>               log_survival(1);
    double                       worst = 0.0;
    for (auto const& date : yearly(1, 20))
    {
        model.conditional_price(states, valuation, date, log_survival);
        worst = std::max(worst, std::abs(std::exp(log_survival[0]) - curve.survival_probability(valuation, date)));
    }
    return worst;
}

// Twenty yearly levels bootstrapped to a rising hazard curve: backward (argument 0) or forward (1), the node count,
// the step in days, and the speed and volatility in hundredths. The counter misfit is what the levels reach under
// the model itself (its trapezoid on the same step, which the calibration targets), misfit_daily under its daily
// trapezoid (the continuous model, as the tree below is measured).
void calibrate_twenty_levels(benchmark::State& state)
{
    bool const   forward    = state.range(0) != 0;
    size_t const nodes      = static_cast<size_t>(state.range(1));
    double const step       = static_cast<double>(state.range(2));
    double const speed      = 0.01 * static_cast<double>(state.range(3));
    double const volatility = 0.01 * static_cast<double>(state.range(4));
    auto const   curve      = rising_curve();
    auto const settings = std::make_shared<calibration_black_karasinski_settings const>(
        tenor("1Y"), 0.0, !forward, false, nodes, 5.0, -10.0, 2.0, 1e-10, false, step, 1, 1.0, true);
    calibration_credit_black_karasinski const calibration(valuation, curve, settings, nullptr, matrix<double>{});
    auto const hjm   = factor(speed, volatility);
    short const model_step = static_cast<short>(step);
    auto const  fresh      = [&](short step_in_days) {
        return parameter_black_karasinski(hjm, std::vector<double>(21, -4.0), yearly(0, 20), step_in_days, 16);
    };
    for (auto _ : state)
    {
        auto parameter = fresh(model_step);
        calibration.calibrate_level(parameter);
        benchmark::DoNotOptimize(parameter.levels_parameter().data());
    }
    auto parameter = fresh(model_step);
    calibration.calibrate_level(parameter);
    state.counters["misfit"] = model_misfit(parameter, *curve);
    parameter_black_karasinski const daily(hjm, parameter.levels_parameter(), yearly(0, 20), 1, 16);
    state.counters["misfit_daily"] = model_misfit(daily, *curve);
}
void grid_settings(benchmark::internal::Benchmark* b)
{
    for (auto const& [forward, nodes, step] : {std::tuple{0, 101, 7}, {1, 101, 7}, {1, 51, 7}, {1, 51, 28}})
        for (int const speed : {10, 100, 200})
            for (int const volatility : {60, 150})
                b->Args({forward, nodes, step, speed, volatility});
}
BENCHMARK(calibrate_twenty_levels)
    ->ArgNames({"forward", "nodes", "step", "speed", "vol"})
    ->Apply(grid_settings)
    ->Unit(benchmark::kMillisecond);

#ifdef ZIV_HAVE_QUANTLIB
// Yardstick: QuantLib's trinomial-tree Black-Karasinski fit of the same curve (as discount factors) on 1040 weekly
// steps, one level per step. Its levels are read back from the tree (ln r - x at a step's middle node) and priced
// under the model's daily trapezoid at the twenty yearly dates: misfit_daily is what the tree reaches under the
// model, to set beside calibrate_twenty_levels' misfit_daily.
void quantlib_tree_fit(benchmark::State& state)
{
    namespace ql            = QuantLib;
    double const speed      = 0.01 * static_cast<double>(state.range(0));
    double const volatility = 0.01 * static_cast<double>(state.range(1));
    ql::Date const today(static_cast<ql::Date::serial_type>(valuation.value()));
    ql::Settings::instance().evaluationDate() = today;
    std::vector<ql::Date> dates{today};
    std::vector<ql::Rate> forwards{hazard(1)};
    for (int y = 1; y <= 20; ++y)
    {
        dates.push_back(today + 365 * y);
        forwards.push_back(hazard(y));  // backward flat: the hazard of the year ending at the date
    }
    ql::Handle<ql::YieldTermStructure> const curve(
        ql::ext::make_shared<ql::ForwardCurve>(dates, forwards, ql::Actual365Fixed()));
    ql::BlackKarasinski const model(curve, speed, volatility);
    ql::TimeGrid const        grid(20.0, 1040);
    ql::ext::shared_ptr<ql::Lattice> lattice;
    for (auto _ : state)
    {
        lattice = model.tree(grid);
        benchmark::DoNotOptimize(lattice.get());
    }
    auto const& tree = dynamic_cast<ql::OneFactorModel::ShortRateTree const&>(*lattice);
    std::vector<double>   levels;
    std::vector<datetime> level_dates;
    for (size_t i = 0; i < 1040; ++i)
    {
        level_dates.emplace_back(valuation.value() + 365.0 * grid[i]);
        size_t const middle = tree.size(i) / 2;  // where the rate is far from rounding to 0 or infinity
        levels.push_back(std::log(-std::log(tree.discount(i, middle)) / grid.dt(i)) - tree.underlying(i, middle));
    }
    level_dates.emplace_back(valuation.value() + 365.0 * 20.0);
    levels.push_back(levels.back());
    parameter_black_karasinski const fitted(factor(speed, volatility), levels, level_dates, 1, 16);
    state.counters["misfit_daily"] = model_misfit(fitted, *rising_curve());
}
BENCHMARK(quantlib_tree_fit)
    ->ArgNames({"speed", "vol"})
    ->ArgsProduct({{10, 100, 200}, {60, 150}})
    ->Unit(benchmark::kMillisecond);
#endif
}  // namespace
