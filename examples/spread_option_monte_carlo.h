#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_spread_option.h"
#include "Zivuzevad/calibration/ir/hjm/model_dfs.h"

namespace quvira::demo
{
struct price_estimate
{
    double mean, standard_error;  // per unit of the discount factor to the expiry
};

// Monte Carlo of the call on the spread at `strike` under the expiry's forward measure: states -D_0 +- r, r
// standard normal in antithetic pairs, give the model discount factors of the spread's dates (D the decomposition
// on them). The independent check of the closed-form price.
inline price_estimate spread_call_monte_carlo(interest_rate_spread const& spread, matrix<double> const& D,
                                              double strike, size_t pairs, unsigned long seed)
{
    size_t const                     f = D.columns();
    std::mt19937_64                  engine(seed);
    std::normal_distribution<double> normal;
    vector<double>                   x(f);
    std::vector<double>              P(spread.dfs().size()), r(f);
    double                           sum = 0.0, square = 0.0;
    for (size_t i = 0; i < pairs; ++i)
    {
        for (auto& rk : r)
            rk = normal(engine);
        double pair = 0.0;
        for (double const sign : {1.0, -1.0})
        {
            for (size_t k = 0; k < f; ++k)
                x[k] = -D(0, k) + sign * r[k];
            model_dfs(P, x, D, spread.dfs());
            pair += 0.5 * std::max(spread.value(strike, P), 0.0);
        }
        sum += pair;
        square += pair * pair;
    }
    double const mean = sum / pairs;
    return {mean, std::sqrt((square / pairs - mean * mean) / pairs)};
}
}  // namespace quvira::demo
