#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Core/logger.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption.h"
#include "Zivuzevad/diffusion/sample_estimate.h"
#include "calibration_ir_cheyette_fixture.h"

namespace quvira
{
namespace
{
using namespace cheyette_calibration_test;
using hjm_test::hull_white;

hull_white const hw{0.03, 0.01};

struct counted_warnings
{
    size_t            count    = 0;
    logger::sink_type previous = logger::set_sink([this](std::string const&) { ++count; });
    ~counted_warnings() { logger::set_sink(previous); }
};

// The model with decay 0.03, volatility 1% and a constant skew b from the valuation date, on yearly dates.
struct skewed
{
    std::shared_ptr<parameter_markovian_hjm> hjm = hjm_set(hw.k, std::vector<double>(41, hw.s), hjm_test::yearly(40));
    std::shared_ptr<parameter_cheyette>      parameter;
    std::shared_ptr<model_cheyette const>    model;

    skewed(double b, double level)
        : parameter(std::make_shared<parameter_cheyette>(hjm, matrix<double>(1, 1, b), std::vector<datetime>{valuation},
                                                         level)),
          model(model_of(*parameter))
    {
    }
};

// The bonds from the expiry T0 to the swap dates, by simulation of the model's equations, beside those of the
// skew-free model on the same draws. Under the measure of the bond to T0 the state runs dx = s (dW - G_0 s dt),
// dy = s^2 dt with s = v(t) min(|1 + b (x + k y)|, cap); the bond from T0 to T is P(0,T)/P(0,T0) exp(-(G_T - G_0) x
// - (G_T^2 - G_0^2) y / 2), G the integral of the decay. In the clock u = b^2 int v^2 the factor X = 1 + b (x + k y)
// runs dX = sign(b) f dW_u - (G_0 - k)/b f^2 du and A = b^2 y = int f^2 du with f = min(X, cap) (the bound keeps X
// >= 0): time-homogeneous, so steps in u, log-Euler in X, the cap at exp(5 sqrt(u)) as the model's. The skew-free
// state is x = W_u / |b| - G_0 v exactly. Each path's factors are P(0,T) times the bond, as swap::value takes them.
struct simulated_bonds
{
    std::vector<std::vector<double>> skewed, gaussian;

    simulated_bonds(interest_rate_swap const& swap, double b, double level, size_t paths, size_t steps)
        : skewed(paths), gaussian(paths)
    {
        auto const&  dates = swap.all_dates();
        double const T0    = (dates[0] - valuation) / 365.0;
        double const G0 = hw.integral(T0), v = hw.variance(T0);
        double const du = b * b * v / static_cast<double>(steps), drift = (G0 - level) / b, sign = b < 0 ? -1.0 : 1.0;
        std::vector<double> G(dates.size());
        for (size_t j = 0; j < dates.size(); ++j)
            G[j] = hw.integral((dates[j] - valuation) / 365.0);
        auto const bonds = [&](double x, double y) {
            std::vector<double> f(dates.size());
            for (size_t j = 0; j < dates.size(); ++j)
                f[j] = swap.dfs()[j] * std::exp(-(G[j] - G0) * x - 0.5 * (G[j] - G0) * (G[j] + G0) * y);
            return f;
        };
        std::mt19937_64                  generator(20261217);
        std::normal_distribution<double> normal;
        for (size_t p = 0; p < paths; ++p)
        {
            double X = 1.0, A = 0.0, W = 0.0;
            for (size_t k = 0; k < steps; ++k)
            {
                double const cap = std::exp(5.0 * std::sqrt(du * static_cast<double>(k + 1)));
                double const f = std::min(X, cap), s = f / X, dW = std::sqrt(du) * normal(generator);
                double const next = X * std::exp(sign * s * dW - (0.5 * s * s + drift * f * s) * du);
                A += 0.5 * (f * f + std::min(next, cap) * std::min(next, cap)) * du;
                X = next;
                W += dW;
            }
            double const y = A / (b * b);
            skewed[p]      = bonds((X - 1.0) / b - level * y, y);
            gaussian[p]    = bonds(W / std::abs(b) - G0 * v, v);
        }
    }

    // The price at strike K with the skew-free model's price (of known value) as control variate.
    simulation_test::estimate price(interest_rate_swap const& swap, double K, double side, double gaussian_price) const
    {
        std::vector<double> payoff(skewed.size()), control(skewed.size());
        for (size_t p = 0; p < skewed.size(); ++p)
        {
            payoff[p]  = std::max(side * swap.value(K, skewed[p]), 0.0);
            control[p] = std::max(side * swap.value(K, gaussian[p]), 0.0) - gaussian_price;
        }
        return simulation_test::controlled_sample(payoff, control);
    }
};

struct swaption_case
{
    int expiry, tenor;
};

// Over skews of either sign down to zero, long-term levels -10, 0 and 10, and strikes at the money and 200bp either
// side (receivers below, payers above): a skew of at most 1e-4 prices within 0.01bp of the skew-free closed form
// (the HJM target's exact one-factor price) without a warning, and is continuous into it; a larger skew within 3
// standard errors and 0.3bp of the simulation above. A negative skew mirrors the positive one's smile.
TEST(calibration_ir_cheyette_swaption_skew, either_sign_and_vanishing)
{
    std::vector<double> const        skews  = {-5, -2, -0.5, -1e-4, 0, 1e-12, 1e-9, 1e-7, 1e-6, 1e-5, 1e-4, 0.5, 5};
    std::vector<double> const        levels = {-10.0, 0.0, 10.0};
    std::vector<swaption_case> const cases  = {{1, 5}, {10, 5}, {30, 10}};
    for (auto const [E, tenor_years] : cases)
    {
        calibration_ir_hjm_swaption const hjm_target(curve, at(E), at(E + tenor_years), tenor("1Y"), act365);
        double const                      S = hjm_target.swap_rate();
        for (double const level : levels)
            for (double const b : skews)
            {
                skewed const                     m(b, level);
                model_markovian_hjm const        hjm(*m.hjm, valuation, {}, true, {});
                std::unique_ptr<simulated_bonds> simulation;
                for (double const d : {-0.02, 0.0, 0.02})
                {
                    double const K = S + d;
                    bool const   payer = d >= 0.0;
                    double const side  = payer ? 1.0 : -1.0;
                    SCOPED_TRACE(testing::Message() << E << "Y x " << tenor_years << "Y, skew " << b << ", level "
                                                    << level << ", K - S " << d);
                    calibration_ir_cheyette_swaption const target(payer, curve, at(E), at(E + tenor_years),
                                                                  tenor("1Y"), act365, {K}, true);
                    std::vector<double> out;
                    counted_warnings    warnings;
                    target.values(out, m.model, m.model->variance(at(E)));
                    ASSERT_EQ(out.size(), 1u);
                    // The skew-free price: the HJM target's payer, and the receiver by parity.
                    vector<double> x(1, 0.0), g(1);
                    hjm_target.initial_root(x, K, hjm);
                    auto const&  swap     = *target.swaptions()->swap();
                    double const gaussian = hjm_target.value(K, hjm, x, g, 30, 1e-12) -
                                            (payer ? 0.0 : swap.annuity() * (swap.swap_rate() - K));
                    if (std::abs(b) <= 1e-4)
                    {
                        EXPECT_NEAR(out[0], swap.implied_volatility(gaussian, K, side), 0.01e-4);
                        EXPECT_EQ(warnings.count, 0u);
                        continue;
                    }
                    // Where the drift pushes the factor outwards too hard the capped simulation and the mixture
                    // part: a model simulated to the expiry says so.
                    double const T0 = (swap.all_dates()[0] - valuation) / 365.0;
                    if (-(hw.integral(T0) - level) * b * hw.variance(T0) > model_cheyette::runaway_limit)
                    {
                        std::vector<datetime> const dates = hjm_test::yearly(E);
                        counted_warnings            simulated;
                        model_cheyette const        simulation_model(*m.parameter, valuation, dates, false, false);
                        EXPECT_EQ(simulated.count, 1u);
                        continue;
                    }
                    // The drift pulls harder over the longer expiry: finer steps keep its bias below the error.
                    if (!simulation)
                        simulation = std::make_unique<simulated_bonds>(swap, b, level, 10000, E == 30 ? 160 : 40);
                    auto const   mc     = simulation->price(swap, K, side, gaussian);
                    double const mc_vol = swap.implied_volatility(mc.mean, K, side);
                    double       a      = 1.0;
                    double const vega   = swap.implied_volatility_aad(a, mc_vol, K);
                    EXPECT_NEAR(out[0], mc_vol, 3.0 * mc.error / vega + 0.3e-4);
                }
            }
    }
}
}  // namespace
}  // namespace quvira
