#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <vector>

#include "Zivuzevad/hybrids/lognormal_equity_with_mhjm_ir.h"
#include "Zivuzevad/models/hjm_gap_reference.h"
#include "Zivuzevad/parameters/parameter_lognormal.h"
#include "hybrid_test_support.h"

namespace quvira
{
using namespace hybrid_test;

// Fast rate mean reversion over 20 and 30 years, one rate factor (speed a, 100bp) and two ((0.03, a), (80, 100)bp,
// correlated -0.6), one equity factor correlated with them: yearly targets made from volatilities 20% to 29%, and
// the calibrated volatilities must reprice them. The truth is the variance of the log forward under the model the
// simulation runs, each year's draws loading the forward by I(T) sv - mm per rate factor and by the equity's
// volatility, summed in long double from the parameters (hjm_gap_reference.h), never from the model's tables. Those
// loadings are of the order of the rate volatility while I(T) sv and mm grow like e^{a t}: the tables' difference
// gave NaN or volatilities off by up to 100%. The calibration's rate model, read only through the gap, is not warned
// of the tables' lost digits.
TEST(lognormal_model_with_mhjm_ir_calibrate, reprices_the_targets_at_fast_rate_mean_reversion)
{
    using hjm_test::factor_path;
    using hjm_test::real;
    double worst = 0.0;
    for (size_t n : {1u, 2u})
        for (double a : {0.1, 1.0, 2.0, 10.0})
            for (int H : {20, 30})
            {
                SCOPED_TRACE(::testing::Message() << n << " rate factors, speed " << a << ", " << H << " years");
                std::vector<factor_path> paths{{a, 0.01, a, 0.01, 1e9L}};
                auto rates = hjm({{a}}, {{0.01}}, unit_correlation(1, 0.0), {valuation}, {valuation});
                matrix<double> const caller = n == 1 ? matrix<double>{{1.0, -0.3}, {-0.3, 1.0}}
                                                     : matrix<double>{{1.0, -0.6, 0.2}, {-0.6, 1.0, -0.3}, {0.2, -0.3, 1.0}};
                if (n == 2)
                {
                    paths.insert(paths.begin(), factor_path{0.03, 0.008, 0.03, 0.008, 1e9L});
                    rates = hjm({{0.03, a}}, {{0.008, 0.01}}, unit_correlation(2, -0.6), {valuation}, {valuation});
                }
                captured_log const                  log;  // nothing: the calibration's rate model reads the gap
                lognormal_equity_with_mhjm_ir const hybrid(valuation, caller, rates);
                matrix<double> const&               B = hybrid.correlation_asset_ir();
                matrix<double> const&               C = rates->correlation();
                std::vector<double>                 days, sigma{0.0};
                for (int y = 0; y <= H; ++y)
                    days.push_back(365.0 * y);
                for (int y = 1; y <= H; ++y)
                    sigma.push_back(0.2 + 0.003 * y);
                auto const dates = grid(days);
                // x[(i H + k) n + b]: rate factor b's loading of the forward to year i by the draw of year k.
                std::vector<real> loads((H + 1) * (H + 1) * n);
                for (int i = 1; i <= H; ++i)
                    for (int k = 1; k <= i; ++k)
                        for (size_t b = 0; b < n; ++b)
                            loads[(i * (H + 1) + k) * n + b] = paths[b].step(k - 1, k, i).gap;
                // Total variances to each date for yearly volatilities s (row 0 unused).
                auto const variances = [&](std::vector<double> const& s) {
                    std::vector<double> out(dates.size(), 0.0);
                    for (int i = 1; i <= H; ++i)
                    {
                        real total = 0;
                        for (int k = 1; k <= i; ++k)
                        {
                            real const* x = loads.data() + (i * (H + 1) + k) * n;
                            for (size_t b = 0; b < n; ++b)
                            {
                                for (size_t c = 0; c < n; ++c)
                                    total += x[b] * C(b, c) * x[c];
                                total += 2 * real(s[k]) * B(0, b) * x[b];
                            }
                            total += real(s[k]) * s[k];
                        }
                        out[i] = static_cast<double>(total);
                    }
                    return out;
                };
                auto const targets = variances(sigma);
                auto const result  = hybrid.calibrate(dates, targets, act365());
                std::vector<double> calibrated{0.0};
                for (int k = 1; k <= H; ++k)
                    calibrated.push_back(result->volatilities()(k, 0));
                auto const repriced = variances(calibrated);
                for (int i = 1; i <= H; ++i)
                {
                    double const error = std::fabs(repriced[i] - targets[i]) / targets[i];
                    EXPECT_LT(error, 1e-12) << "date " << i << ": " << repriced[i] << " for " << targets[i];
                    EXPECT_NEAR(calibrated[i], sigma[i], 1e-10) << "date " << i;
                    worst = std::max(worst, error);
                }
                EXPECT_TRUE(log.lines.empty()) << log.lines.front();
            }
    std::cout << "worst relative repricing error " << worst << '\n';
}
}  // namespace quvira
