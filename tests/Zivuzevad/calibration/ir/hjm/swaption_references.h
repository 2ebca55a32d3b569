#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Instrument/interest_rate_swap.h"
#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/calibration/ir/hjm/model_dfs.h"
#include "Zivuzevad/models/hjm_test_support.h"
#include "calibration_fixture.h"

// Swaption prices independent of the library's boundary search: Jamshidian for one factor, quadrature for two.
namespace quvira::calibration_test
{
// Hull-White with speed k and volatility s, written from the textbook: a bond from T to S given the state y at T
// is P(0,S)/P(0,T) exp(-B y - B^2 V / 2), B = (1 - e^{-k(S-T)})/k, V = s^2 (1 - e^{-2kT})/(2k) (S - T and s^2 T
// at k = 0); Jamshidian splits an option on a coupon bond into options on its zero bonds, struck at their prices
// in the state where the coupon bond is at par.
struct jamshidian
{
    double k, s;

    double variance(double T) const { return k == 0.0 ? s * s * T : s * s * -std::expm1(-2.0 * k * T) / (2.0 * k); }
    double B(double T, double S) const { return k == 0.0 ? S - T : -std::expm1(-k * (S - T)) / k; }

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
        coupon_bond const bond(*this, swap, K);
        double            y = 0.0;
        if (!bond.par_state(y))
        {
            double forward = bond.P0[0];
            for (size_t i = 1; i < bond.n; ++i)
                forward -= bond.c[i] * bond.P0[i];
            bool const below_par = bond.par(y) < 0.0;
            return side < 0.0 ? (below_par ? forward : 0.0) : (below_par ? 0.0 : -forward);
        }
        double price = 0.0;
        for (size_t i = 1; i < bond.n; ++i)
            price += bond.c[i] * bond_option(bond.T, years(swap.all_dates()[i]), bond.P0[0], bond.P0[i],
                                             bond.bond(i, y), side);
        return price;
    }

    // Whether the swap's value changes sign within 40 standard deviations of the state: else the option is the
    // forward swap or nothing.
    bool has_boundary(interest_rate_swap const& swap, double K) const
    {
        double y = 0.0;
        return coupon_bond(*this, swap, K).par_state(y);
    }

private:
    // The fixed leg plus the final notional, per unit of the expiry bond, in the state y at expiry.
    struct coupon_bond
    {
        std::vector<double> const& P0;
        double                     T, V;
        size_t                     n;
        std::vector<double>        c, b;

        coupon_bond(jamshidian const& hw, interest_rate_swap const& swap, double K)
            : P0(swap.dfs()), T(years(swap.all_dates()[0])), V(hw.variance(T)), n(P0.size()), c(n, 0.0), b(n, 0.0)
        {
            for (size_t i = 1; i < n; ++i)
            {
                c[i] = K * swap.fixed_leg_instrument()->dcf(i - 1) + (i + 1 == n ? 1.0 : 0.0);
                b[i] = hw.B(T, years(swap.all_dates()[i]));
            }
        }
        double bond(size_t i, double y) const { return P0[i] / P0[0] * std::exp(-b[i] * y - 0.5 * b[i] * b[i] * V); }
        double par(double y) const
        {
            double sum = -1.0;
            for (size_t i = 1; i < n; ++i)
                sum += c[i] * bond(i, y);
            return sum;
        }
        // The state where the bond is at par, by bisection: it falls in y, but with negative coupons (a negative
        // strike) it may stay below or above par in every probable state. False then, with y at the last end tried.
        bool par_state(double& y) const
        {
            double const cap = 40.0 * std::sqrt(V);
            double       lo = -1.0, hi = 1.0;
            while (par(lo) < 0.0 && lo > -cap)
                lo *= 2.0;
            while (par(hi) > 0.0 && hi < cap)
                hi *= 2.0;
            if (par(lo) < 0.0 || par(hi) > 0.0)
                return (y = par(lo) < 0.0 ? lo : hi, false);
            for (int i = 0; i < 200 && lo < hi; ++i)
            {
                double const mid = 0.5 * (lo + hi);
                (par(mid) > 0.0 ? lo : hi) = mid;
                if (mid == lo && mid == hi)
                    break;
            }
            return (y = lo, true);
        }
    };
};

// E[(V(xi))+] over the model's independent factors xi ~ N(0, I), V the swap value on model_dfs(xi). In the
// coordinates (u, w) along and across the unit normal e, V rises in u for each w (every payment date loads
// positively on e), so the integral over u beyond the root is exact and only w is left to Gauss-Hermite: the
// kink of (V)+ never meets the quadrature.
inline double quadrature_price(interest_rate_swap const& swap, double K, matrix<double> const& D,
                               vector<double> const& e, int nodes)
{
    size_t const n = swap.dfs().size();
    for (size_t i = 1; i < n; ++i)
        EXPECT_GT(D(i, 0) * e[0] + D(i, 1) * e[1], 0.0);
    hjm_test::gauss_hermite const rule(nodes);
    std::vector<double>           P(n), Q(n);
    vector<double>                z(2);
    double                        price = 0.0;
    for (int q = 0; q < nodes; ++q)
    {
        double const w     = rule.nodes[q];
        auto const   value = [&](double u) {
            z[0] = u * e[0] - w * e[1];
            z[1] = u * e[1] + w * e[0];
            model_dfs(P, z, D, swap.dfs());
            return swap.value(K, P);
        };
        double lo = -1.0, hi = 1.0;
        while (value(lo) > 0.0)
            lo *= 2.0;
        while (value(hi) < 0.0)
            hi *= 2.0;
        for (int i = 0; i < 64; ++i)
        {
            double const mid = 0.5 * (lo + hi);
            (value(mid) < 0.0 ? lo : hi) = mid;
        }
        value(0.0);  // P: the discount factors at u = 0 on this w
        for (size_t i = 0; i < n; ++i)
        {
            double const beta = D(i, 0) * e[0] + D(i, 1) * e[1];
            Q[i]              = P[i] * std::exp(0.5 * beta * beta) * normal_cdf(-(lo + beta));
        }
        price += rule.weights[q] * swap.value(K, Q);
    }
    return price;
}
}  // namespace quvira::calibration_test
