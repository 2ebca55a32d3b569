/*
 * Times lognormal_equity_with_mhjm_ir::calibrate on a hybrid built once, outside the loop, from a
 * three-factor HJM and a five-by-five correlation. The argument D sets the number of quarterly
 * points, and a quadratic complexity fit is reported over them.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Util/day_count_convention.h"
#include "Zivuzevad/hybrids/lognormal_equity_with_mhjm_ir.h"
#include "Zivuzevad/parameters/parameter_lognormal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace
{
using namespace quvira;

datetime const valuation{45658.0};

// A three-factor HJM and two equity factors; the calibration costs O(D^2) interval terms.
void calibrate(benchmark::State& state)
{
    size_t const   D = static_cast<size_t>(state.range(0));
    // rates is the HJM's 3x3 correlation, with 0.3 off the diagonal. correlation is the hybrid's
    // 5x5 one, with 0.1 off it, covering three rate and two equity factors. The loops below set
    // both diagonals to 1.
    matrix<double> decays(1, 3), volatilities(1, 3), rates(3, 3, 0.3), correlation(5, 5, 0.1);
    double const   speeds[] = {0.03, 0.3, 0.9}, sigmas[] = {0.008, 0.01, 0.006};
    for (size_t i = 0; i < 3; ++i)
    {
        decays(0, i)       = speeds[i];
        volatilities(0, i) = sigmas[i];
        rates(i, i)        = 1.0;
    }
    for (size_t i = 0; i < 5; ++i)
        correlation(i, i) = 1.0;
    auto const dc     = std::make_shared<day_count_convention const>();
    auto const hjm    = std::make_shared<parameter_markovian_hjm const>(decays, volatilities, rates,
                                                                        std::vector<datetime>{valuation},
                                                                        std::vector<datetime>{valuation}, dc,
                                                                        MEAN_REVERSION_SPEED);
    lognormal_equity_with_mhjm_ir const hybrid(valuation, correlation, hjm);
    std::vector<datetime>               dates;
    std::vector<double>                 values;
    // Dates step by 91 days and values grow linearly by 0.04 * 2.2 * 91 / 365 per step: q = 0
    // gives 0 at valuation, and q = 4 gives about 0.0878.
    for (size_t q = 0; q < D; ++q)
    {
        dates.push_back(datetime(valuation.value() + 91.0 * static_cast<double>(q)));
        values.push_back(0.04 * 2.2 * 91.0 / 365.0 * static_cast<double>(q));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(hybrid.calibrate(dates, values, dc));
    // Passing D lets the oNSquared fit over the 40 and 160 point runs be formed.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(calibrate)->Arg(40)->Arg(160)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oNSquared);
}  // namespace
