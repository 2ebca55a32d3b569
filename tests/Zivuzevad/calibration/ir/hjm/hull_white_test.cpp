#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calibration_access.h"
#include "calibration_fixture.h"

namespace quvira
{
using namespace calibration_test;

namespace
{
// Hull-White with speed k and volatility s, written from the textbook: a bond from T to S given the state y at T
// is P(0,S)/P(0,T) exp(-B y - B^2 V / 2), B = (1 - e^{-k(S-T)})/k, V = s^2 (1 - e^{-2kT})/(2k); Jamshidian splits
// an option on a coupon bond into options on its zero bonds, struck at their prices in the state where the
// coupon bond is at par.
struct hull_white
{
    double k, s;

    double variance(double T) const { return s * s * -std::expm1(-2.0 * k * T) / (2.0 * k); }
    double B(double T, double S) const { return -std::expm1(-k * (S - T)) / k; }

    // Put (side -1) or call (+1) at X on the bond paying 1 at S, expiring at T, on curve bonds P_T and P_S.
    double bond_option(double T, double S, double P_T, double P_S, double X, double side) const
    {
        double const sigma = std::sqrt(variance(T)) * B(T, S);
        double const h     = std::log(P_S / (P_T * X)) / sigma + 0.5 * sigma;
        return side * (P_S * normal_cdf(side * h) - X * P_T * normal_cdf(side * (h - sigma)));
    }

    // Payer (side -1: puts on the coupon bond) or receiver (+1) swaption at K on the swap's schedule.
    double swaption(interest_rate_swap const& swap, double K, double side) const
    {
        auto const&         dates = swap.all_dates();
        auto const&         P0    = swap.dfs();
        double const        T     = years(dates[0]);
        double const        V     = variance(T);
        size_t const        n     = dates.size();
        std::vector<double> c(n, 0.0), b(n, 0.0);
        for (size_t i = 1; i < n; ++i)
        {
            c[i] = K * swap.fixed_leg_instrument()->dcf(i - 1) + (i + 1 == n ? 1.0 : 0.0);
            b[i] = B(T, years(dates[i]));
        }
        auto const bond = [&](size_t i, double y) { return P0[i] / P0[0] * std::exp(-b[i] * y - 0.5 * b[i] * b[i] * V); };
        auto const par  = [&](double y) {
            double sum = -1.0;
            for (size_t i = 1; i < n; ++i)
                sum += c[i] * bond(i, y);
            return sum;
        };
        double lo = -1.0, hi = 1.0;  // the coupon bond falls in y
        while (par(lo) < 0.0)
            lo *= 2.0;
        while (par(hi) > 0.0)
            hi *= 2.0;
        for (int i = 0; i < 200 && lo < hi; ++i)
        {
            double const mid = 0.5 * (lo + hi);
            (par(mid) > 0.0 ? lo : hi) = mid;
            if (mid == lo && mid == hi)
                break;
        }
        double price = 0.0;
        for (size_t i = 1; i < n; ++i)
            price += c[i] * bond_option(T, years(dates[i]), P0[0], P0[i], bond(i, lo), side);
        return price;
    }
};

hull_white const hw{0.06, 0.011};

TEST(calibration_ir_hjm_swaption_hull_white, caplets_are_bond_puts)
{
    auto const           curve = flat_curve(0.025);
    constant_model const model({hw.k}, {hw.s});
    vector<double>       x(1, 0.37), g(1, -2.0);
    for (auto const& [expiry, frequency] : std::vector<std::pair<char const*, char const*>>{
             {"1Y", "3M"}, {"3Y", "6M"}, {"7Y", "1Y"}})
        for (double const shift : {-0.01, 0.0, 0.015})
        {
            auto const   t     = target(curve, expiry, frequency, frequency);
            auto const&  swap  = *t.swaption();
            double const K     = t.swap_rate() + shift;
            double const tau   = swap.fixed_leg_instrument()->dcf(0);
            double const T     = years(swap.expiry()), S = years(swap.end());
            double const truth = (1.0 + K * tau) * hw.bond_option(T, S, swap.dfs()[0], swap.dfs()[1], 1.0 / (1.0 + K * tau), -1.0);
            double const price = t.value(K, *model, x, g, 20, 1e-10);
            EXPECT_NEAR(price, truth, 1e-13 * truth) << expiry << " " << shift;
            // The caplet volatility is the payment bond's loading over sqrt(T).
            auto const D = decomposition(t, *model);
            EXPECT_NEAR(std::abs(D(1, 0)), std::sqrt(hw.variance(T)) * hw.B(T, S), 1e-16);
        }
    EXPECT_EQ(x[0], 0.37);  // a caplet leaves the state and the gradient alone
    EXPECT_EQ(g[0], -2.0);
}

TEST(calibration_ir_hjm_swaption_hull_white, swaptions_match_jamshidian)
{
    auto const           curve = flat_curve(0.025);
    constant_model const model({hw.k}, {hw.s});
    for (char const* expiry : {"1Y", "5Y"})
        for (char const* length : {"1Y", "10Y"})
            for (char const* frequency : {"3M", "1Y"})
                for (double const shift : {-0.01, 0.0, 0.01})
                {
                    auto const   t     = target(curve, expiry, length, frequency);
                    auto const&  swap  = *t.swaption();
                    double const K     = t.swap_rate() + shift;
                    vector<double> x(1, 0.0), g(1);
                    t.initial_root(x, K, *model);
                    double const payer = t.value(K, *model, x, g, 20, 1e-10);
                    SCOPED_TRACE(std::string(expiry) + "x" + length + " " + frequency + " " + std::to_string(shift));
                    EXPECT_NEAR(payer, hw.swaption(swap, K, -1.0), 1e-10);
                    // Parity: the receiver is the payer less the swap.
                    EXPECT_NEAR(payer - swap.value(K, swap.dfs()), hw.swaption(swap, K, 1.0), 1e-10);
                }
}
}  // namespace
}  // namespace quvira
