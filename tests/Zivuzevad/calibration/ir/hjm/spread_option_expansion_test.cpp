/*
 * Checks the internal steps of the HJM spread-option pricer against independent numerics. The
 * helpers evaluate a swap's log annuity at a model state and call annuity_approximation into a
 * fresh expansion sized by the state. The tests cover four pieces. The annuity expansion is
 * checked against finite differences of that log annuity, and the boundary integrals against a
 * Gauss-Hermite by Gauss-Kronrod quadrature. The forward spread is checked for state independence,
 * its limit at near-zero volatility and a Monte Carlo mean. The reference roots are checked
 * against the quadratic they must solve, and for the error raised when none exist.
 */
#include <gtest/gtest.h>

#include <boost/math/quadrature/gauss_kronrod.hpp>

#include <cmath>
#include <random>
#include <vector>

#include "Core/error.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_spread_option_internal.h"
#include "spread_option_support.h"

namespace quvira
{
using namespace spread_test;

namespace
{
// log A(y) of a swap's annuity on the model discount factors of state y.
double log_annuity(interest_rate_swap const& swap, matrix<double> const& D, vector<double> const& y)
{
    // One model discount factor per date of the swap, filled by model_dfs from the state y and the
    // loadings D.
    std::vector<double> P(swap.dfs().size());
    model_dfs(P, y, D, swap.dfs());
    return std::log(swap.annuity(P));
}

struct expansion
{
    vector<double> g;
    matrix<double> H;
    tensor<double> T;
    double         constant;
};

// The factor count comes from x alone, so x, D's columns and the returned g, H and T must agree in
// size; the constant is annuity_approximation's return value.
expansion expand(calibration_ir_hjm_spread_option const& option, matrix<double> const& D, vector<double> const& x,
                 std::shared_ptr<interest_rate_swap const> const& swap)
{
    size_t const f = x.size();
    expansion    e{vector<double>(f), matrix<double>(f, f), tensor<double>({f, f, f}), 0.0};
    e.constant = option.annuity_approximation(e.T, e.H, e.g, x, D, swap);
    return e;
}

// Returns a copy of x with only component k moved by h; applying it twice builds the
// mixed-difference stencils.
vector<double> shifted(vector<double> const& x, size_t k, double h)
{
    vector<double> y(x.size());
    for (size_t j = 0; j < x.size(); ++j)
        y[j] = x[j] + (j == k ? h : 0.0);
    return y;
}
}  // namespace

// g = -grad log A, H = -1/2 Hess log A, T = -1/6 the third derivatives: central differences of log A (and of H
// for T) in a two-factor state away from the origin, for both swaps of the spread.
TEST(calibration_ir_hjm_spread_option_annuity, expansion_matches_finite_differences_of_log_annuity)
{
    auto const     option = spread_option("5Y");
    auto const     model  = two_factors();
    auto const     D      = calibration_ir_hjm_spread_option_access::decomposition(option, *model);
    vector<double> x(2);
    // Offsets from -D_0 keep the state away from the origin, so that the relation constant = A(x)
    // exp(g.x) tests g with nonzero x.
    x[0] = -D(0, 0) + 0.4;
    x[1] = -D(0, 1) - 0.7;
    // With h = 1e-3 the central differences carry an O(h^2) error of about 1e-6, which sets the
    // 1e-7 and 1e-6 tolerances below.
    double const h = 1e-3;
    for (auto const& swap : {option.calibration_spread_option()->long_swap(),
                             option.calibration_spread_option()->short_swap()})
    {
        auto const   e  = expand(option, D, x, swap);
        double const l0 = log_annuity(*swap, D, x);
        EXPECT_NEAR(e.constant, std::exp(l0) * std::exp(e.g[0] * x[0] + e.g[1] * x[1]), 1e-14);
        for (size_t k = 0; k < 2; ++k)
        {
            double const up = log_annuity(*swap, D, shifted(x, k, h)), down = log_annuity(*swap, D, shifted(x, k, -h));
            EXPECT_NEAR(e.g[k], -(up - down) / (2 * h), 1e-7);
            for (size_t l = 0; l < 2; ++l)
            {
                // The four-point mixed difference (f(+,+) - f(+,-) - f(-,+) + f(-,-)) / 4h^2
                // approximates d2 log A / dx_k dx_l; for k = l it steps 2h along one axis.
                double const second = (log_annuity(*swap, D, shifted(shifted(x, k, h), l, h)) -
                                       log_annuity(*swap, D, shifted(shifted(x, k, h), l, -h)) -
                                       log_annuity(*swap, D, shifted(shifted(x, k, -h), l, h)) +
                                       log_annuity(*swap, D, shifted(shifted(x, k, -h), l, -h))) /
                                      (4 * h * h);
                EXPECT_NEAR(e.H(k, l), -0.5 * second, 1e-6);
                EXPECT_NEAR(e.H(k, l), e.H(l, k), 1e-15);
                for (size_t m = 0; m < 2; ++m)
                {
                    // T = (1/3) dH/dx_m, from the expansion itself at shifted states.
                    auto const plus = expand(option, D, shifted(x, m, h), swap);
                    auto const minus = expand(option, D, shifted(x, m, -h), swap);
                    // Since H = -1/2 d2 log A and T = -1/6 d3 log A, dH/dx_m = -1/2 d3 log A = 3T;
                    // hence the division by 3.
                    EXPECT_NEAR(e.T(k, l, m), (plus.H(k, l) - minus.H(k, l)) / (2 * h) / 3.0, 1e-7);
                    // Two cyclic permutations are enough to establish full symmetry on top of the
                    // H symmetry already checked.
                    EXPECT_NEAR(e.T(k, l, m), e.T(m, k, l), 1e-15);
                    EXPECT_NEAR(e.T(k, l, m), e.T(l, m, k), 1e-15);
                }
            }
        }
    }
}

TEST(calibration_ir_hjm_spread_option_annuity, origin_and_empty_state_give_the_annuity)
{
    auto const     option = spread_option("1Y");
    auto const     model  = one_factor();
    auto const     D      = calibration_ir_hjm_spread_option_access::decomposition(option, *model);
    auto const&    swap   = option.calibration_spread_option()->short_swap();
    vector<double> origin(1, 0.0);
    // At the origin g.x = 0, so the constant reduces to the annuity itself.
    EXPECT_DOUBLE_EQ(expand(option, D, origin, swap).constant, std::exp(log_annuity(*swap, D, origin)));

    // No factors: nothing to expand in, the annuity at the (empty) point.
    vector<double> none;
    matrix<double> H(0, 0);
    vector<double> g;
    tensor<double> T({0, 0, 0});
    // D keeps its rows but has no columns, so the state space is empty while the swap's dates
    // remain; the result must match the swap's annuity on its own discount factors.
    matrix<double> D0(D.rows(), 0);
    EXPECT_DOUBLE_EQ(option.annuity_approximation(T, H, g, none, D0, swap), swap->annuity());
}

// W2 and W3 are Gaussian expectations over the half space {e.y <= -z}: in coordinates along e and across it the
// integrand is a polynomial in the cross coordinate (three Gauss-Hermite points are exact) and a smooth function
// of the coordinate along e, integrated by Gauss-Kronrod.
TEST(calibration_ir_hjm_spread_option_term, boundary_integrals_match_quadrature)
{
    // A fixed seed keeps the five random trials reproducible.
    std::mt19937_64                        engine(7);
    std::uniform_real_distribution<double> uniform(-0.5, 0.5);
    for (int trial = 0; trial < 5; ++trial)
    {
        matrix<double> H(2, 2);
        tensor<double> T({2, 2, 2});
        H(0, 0) = uniform(engine);
        H(1, 1) = uniform(engine);
        H(0, 1) = H(1, 0) = uniform(engine);
        double const t[4] = {uniform(engine), uniform(engine), uniform(engine), uniform(engine)};
        for (size_t k = 0; k < 2; ++k)
            for (size_t l = 0; l < 2; ++l)
                for (size_t m = 0; m < 2; ++m)
                    T(k, l, m) = t[k + l + m];  // symmetric: depends on the index sum only
        // The angle is uniform over a full turn, so e is a unit vector in any direction.
        double const   angle = 6.283185307179586 * uniform(engine);
        vector<double> e(2), x(2), X(2);
        e[0] = std::cos(angle);
        e[1] = std::sin(angle);
        double const d[2] = {uniform(engine), uniform(engine)};
        for (size_t k = 0; k < 2; ++k)
        {
            x[k] = 2 * uniform(engine);
            X[k] = 2 * uniform(engine);
        }
        hjm_spread_details::boundary_integrals W(H, T, e, x, X);
        auto const shift = [&](size_t k) { return d[k]; };
        // z is (d + x).e; the integral runs over the coordinate along e up to -z.
        double const z   = (d[0] + x[0]) * e[0] + (d[1] + x[1]) * e[1];

        for (bool const third : {false, true})
        {
            auto const integrand = [&](double a, double b) {
                double w[2];
                for (size_t k = 0; k < 2; ++k)
                    w[k] = a * e[k] + b * (k == 0 ? -e[1] : e[0]) + d[k] + X[k];
                double value = 1.0;
                for (size_t k = 0; k < 2; ++k)
                    for (size_t l = 0; l < 2; ++l)
                    {
                        value += w[k] * H(k, l) * w[l];
                        if (third)
                            for (size_t m = 0; m < 2; ++m)
                                value -= T(k, l, m) * w[k] * w[l] * w[m];
                    }
                return value;
            };
            // The three-point Gauss-Hermite rule for the standard normal integrates polynomials up
            // to degree 5 exactly. The integrand is at most cubic in b, so the cross direction
            // needs no more points.
            double const nodes[3] = {-std::sqrt(3.0), 0.0, std::sqrt(3.0)}, weights[3] = {1.0 / 6, 2.0 / 3, 1.0 / 6};
            auto const along = [&](double a) {
                double sum = 0.0;
                for (int i = 0; i < 3; ++i)
                    sum += weights[i] * integrand(a, nodes[i]);
                return sum * normal_distribution::density(a);
            };
            // The lower limit -14 cuts off a normal tail far below 1e-12; max depth 0 with
            // tolerance 1e-14 relies on the 61-point Kronrod rule alone.
            double const expected =
                boost::math::quadrature::gauss_kronrod<double, 61>::integrate(along, -14.0, -z, 0, 1e-14);
            EXPECT_NEAR(W(shift, third), expected, 1e-12) << "trial " << trial << (third ? " W3" : " W2");
        }
    }
}

TEST(calibration_ir_hjm_spread_option_spread, ignores_the_state_and_tends_to_the_curve_spread)
{
    auto const     option = spread_option("5Y");
    auto const     model  = two_factors();
    vector<double> zero(2, 0.0), other(2);
    other[0] = 3.0;
    other[1] = -1.0;
    // Exact equality: the spread must not depend on the state at all.
    EXPECT_EQ(option.spread(*model, zero), option.spread(*model, other));

    auto const&          spread   = *option.calibration_spread_option();
    double const         curve    = spread.long_swap()->swap_rate() - spread.short_swap()->swap_rate();
    // With volatility 1e-9 the convexity vanishes, so the spread must tend to the difference of
    // the curve swap rates.
    constant_model const still({0.03}, {1e-9});
    vector<double>       one(1, 0.0);
    EXPECT_NEAR(option.spread(*still, one), curve, 1e-13);

    // A state of the wrong length names the operation.
    EXPECT_THROW(option.spread(*still, zero), Error);
}

// The convexity of the CMS rates under the expiry's measure: the expanded spread against a Monte-Carlo mean
// (2 x 10^5 draws), within 3 standard errors plus 0.02bp of expansion error.
TEST(calibration_ir_hjm_spread_option_spread, agrees_with_the_monte_carlo_mean_under_the_forward_measure)
{
    for (bool const two : {false, true})
    {
        auto const     option = spread_option("5Y");
        auto const     model  = two ? two_factors() : one_factor();
        vector<double> x(model.factors(), 0.0);
        // spread() returns an expectation under the expiry's measure, while expectation()
        // multiplies by P0; hence the division by P0 below.
        double const   expected = option.spread(*model, x);
        auto const     mc = expectation(sample_rates(option, *model, 100000), [](double L, double S) { return L - S; });
        double const   P0       = option.calibration_spread_option()->dfs()[0];
        // 2e-6 is 0.02bp of allowance for the expansion's error, on top of three standard errors.
        EXPECT_NEAR(expected, mc.mean / P0, 3 * mc.standard_error / P0 + 2e-6) << (two ? "two" : "one");
    }
}

TEST(calibration_ir_hjm_spread_option_reference_root, roots_solve_the_quadratic_and_lie_two_apart)
{
    auto const           option = spread_option("5Y");
    auto const           model  = two_factors();
    auto const&          spread = *option.calibration_spread_option();
    auto const           D      = calibration_ir_hjm_spread_option_access::decomposition(option, *model);
    size_t const         n      = D.rows();
    vector<double>       root(2), u(2), G(2);
    matrix<double>       Hs(2, 2);
    std::vector<double>  P(n), A(n, 0.0);
    root[0] = 0.3;
    root[1] = -0.2;
    model_dfs(P, root, D, spread.dfs());
    // value_aad writes the adjoint of the spread with respect to each discount factor into A; the
    // gradient then maps it onto the factors through D.
    spread.value_aad(A, 1.0, P);
    interest_rate_swap::gradient(G, D, A);
    spread.hessian(Hs, 1.0, D, P);
    double const norm = std::sqrt(G[0] * G[0] + G[1] * G[1]);
    u[0]              = G[0] / norm;
    u[1]              = G[1] / norm;
    // Because G.u = |G|, p is u' Hs u / |G|, the spread's curvature along u over its slope.
    double const p    = (u[0] * (Hs(0, 0) * u[0] + Hs(0, 1) * u[1]) + u[1] * (Hs(1, 0) * u[0] + Hs(1, 1) * u[1])) /
                     (G[0] * u[0] + G[1] * u[1]);
    for (double const s : {-1.5, 0.0, 0.36})
    {
        std::vector<double> dfs(n), adjoint(n);
        // Each root r solves (r - p)(r - s) = 1, so r = ((p + s) +- sqrt((p - s)^2 + 4)) / 2. The
        // roots are sqrt((p - s)^2 + 4) >= 2 apart, which is exactly 2 when s = p.
        auto const [r1, r2] = option.reference_root(root, dfs, adjoint, u, D, s);
        EXPECT_GE(r1 - r2, 2.0);
        EXPECT_NEAR((r1 - p) * (r1 - s), 1.0, 1e-12);
        EXPECT_NEAR((r2 - p) * (r2 - s), 1.0, 1e-12);
    }
    // Across the gradient the quadratic has no finite roots.
    vector<double> across(2);
    // The quarter turn of u makes G.across = 0, so the slope in the denominator of p vanishes and
    // no finite roots exist.
    across[0] = -u[1];
    across[1] = u[0];
    std::vector<double> dfs(n), adjoint(n);
    try
    {
        option.reference_root(root, dfs, adjoint, across, D, 0.0);
        ADD_FAILURE() << "no error for a direction across the gradient";
    }
    catch (Error const& error)
    {
        // The error must name both the function and the source file that raised it.
        EXPECT_EQ(error.function(), "reference_root");
        EXPECT_EQ(error.file(), "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_spread_option");
    }
}
}  // namespace quvira
