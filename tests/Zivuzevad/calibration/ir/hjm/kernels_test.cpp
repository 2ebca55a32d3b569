#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Core/error.h"
#include "Zivuzevad/calibration/ir/hjm/boundary_search.h"
#include "Zivuzevad/calibration/ir/hjm/boundary_steps.h"
#include "Zivuzevad/calibration/ir/hjm/model_dfs.h"
#include "Zivuzevad/calibration/ir/hjm/model_dfs_aad.h"

namespace quvira
{
namespace
{
double const eps = std::numeric_limits<double>::epsilon();

std::vector<double> values(vector<double> const& v)
{
    return {v.begin(), v.end()};
}
double const nan = std::numeric_limits<double>::quiet_NaN();

void expect_size_check(std::function<void()> const& action, size_t expression, size_t destination)
{
    try
    {
        action();
        ADD_FAILURE() << "no size check";
    }
    catch (Error const& e)
    {
        EXPECT_EQ(e.function(), "run");
        EXPECT_EQ(e.file(), "Vectorization\\expressions/expressions_evaluator");
        EXPECT_EQ(e.line(), 68);
        EXPECT_EQ(e.message(), "Expected expr.size() == rhs.size() to be true, but got false.  expression has "
                               "diferrent size " + std::to_string(expression) + " than destination " +
                                   std::to_string(destination));
    }
}

// One factor; date i loads with a_i, date 0 with 0, so s_i(x) = a_i x + a_i^2 / 2 exactly for these numbers.
struct limit_case
{
    char const* name;
    double      loading, state, s;
    bool        limited;
};

limit_case const limit_cases[] = {
    {"inside", 0.5, 1.0, 0.625, false},          {"at 37", 1.0, 36.5, 37.0, false},
    {"above 37", 1.0, 39.5, 40.0, true},         {"at -300", 1.0, -300.5, -300.0, false},
    {"below -300", 1.0, -400.5, -400.0, true},   {"zero loading", 0.0, 1e300, 0.0, false},
};

TEST(ModelDfs, ExponentsAndTheirLimits)
{
    for (auto const& c : limit_cases)
    {
        matrix<double>      m{{0.0}, {c.loading}};
        vector<double>      x{c.state};
        std::vector<double> dfs{0.9, 0.8}, out(2, -1.0);
        model_dfs(out, x, m, dfs);
        EXPECT_EQ(out[0], 0.9) << c.name;
        double const e = c.s > 37.0 ? -37.0 : c.s < -300.0 ? 300.0 : -c.s;
        EXPECT_NEAR(out[1], 0.8 * std::exp(e), 4 * eps * 0.8 * std::exp(e)) << c.name;

        // The adjoint skips exactly the limited dates.
        vector<double> g{123.0};
        model_dfs_aad(g, m, x, {0.0, 2.0});
        EXPECT_EQ(g[0], c.limited ? 0.0 : -2.0 * c.loading) << c.name;
    }
}

TEST(ModelDfs, FirstDateAndEqualRowsKeepTheCurve)
{
    matrix<double>      equal{{0.3, -0.1}, {0.3, -0.1}, {0.3, -0.1}};
    matrix<double>      m{{0.2, 0.1}, {0.5, -0.3}, {0.9, 0.4}};
    std::vector<double> dfs{0.97, 0.9, 0.8}, out(3);
    for (vector<double> const& x : {vector<double>{0.0, 0.0}, vector<double>{5.0, -3.0}, vector<double>{1e5, 1e5}})
    {
        model_dfs(out, x, m, dfs);
        EXPECT_EQ(out[0], dfs[0]);
        model_dfs(out, x, equal, dfs);
        EXPECT_EQ(out, dfs);
    }
    // A NaN state gives NaN factors after the first date, and the adjoint counts NaN dates as not limited.
    model_dfs(out, vector<double>{nan, 0.0}, m, dfs);
    EXPECT_EQ(out[0], dfs[0]);
    EXPECT_TRUE(std::isnan(out[1]) && std::isnan(out[2]));
    vector<double> g(2);
    model_dfs_aad(g, m, vector<double>{nan, 0.0}, {0.0, 1.0, 0.0});
    EXPECT_EQ(g[0], -0.3);
    // Nothing to do for an instrument without dates.
    std::vector<double> none;
    model_dfs(none, vector<double>{1.0}, matrix<double>(), none);
    // Sizes that would read or write out of bounds are refused.
    std::vector<double> short_out(2);
    EXPECT_THROW(model_dfs(short_out, vector<double>{0.0, 0.0}, m, dfs), Error);
    EXPECT_THROW(model_dfs(out, vector<double>{0.0}, m, dfs), Error);
    EXPECT_THROW(model_dfs(out, vector<double>{0.0, 0.0}, matrix<double>(2, 2), dfs), Error);
}

TEST(ModelDfsAad, GradientOfTheWeightedExponents)
{
    matrix<double> m{{0.2, 0.1}, {0.5, -0.3}, {0.9, 0.4}};
    vector<double> x{0.7, -1.1};
    std::vector<double> w{5.0, 0.25, -1.5};
    vector<double>      g{9.0, 9.0};
    model_dfs_aad(g, m, x, w);
    EXPECT_DOUBLE_EQ(g[0], -(0.25 * 0.3 - 1.5 * 0.7));
    EXPECT_DOUBLE_EQ(g[1], -(0.25 * -0.4 - 1.5 * 0.3));
    // Against central differences of sum w_i log(out_i / dfs_i).
    std::vector<double> dfs{1.0, 1.0, 1.0}, out(3);
    for (size_t k = 0; k < 2; ++k)
    {
        auto weighted = [&](double h) {
            vector<double> y = x;
            y[k] += h;
            model_dfs(out, y, m, dfs);
            return w[0] * std::log(out[0]) + w[1] * std::log(out[1]) + w[2] * std::log(out[2]);
        };
        EXPECT_NEAR(g[k], (weighted(1e-6) - weighted(-1e-6)) / 2e-6, 1e-8);
    }
    // No weights: zeros, whatever the size of g. Limited dates add nothing (the first date never is).
    vector<double> wide(3, 7.0);
    model_dfs_aad(wide, m, x, {});
    EXPECT_EQ(values(wide), std::vector<double>(3, 0.0));
    model_dfs_aad(g, m, vector<double>{1000.0, 0.0}, {0.0, 1.0, 1.0});
    EXPECT_EQ(values(g), std::vector<double>(2, 0.0));
    // Once a date contributes, g must match the factors.
    expect_size_check([&] { model_dfs_aad(wide, m, x, w); }, 2, 3);
}

TEST(NewtonStep, CasesOfTheStep)
{
    matrix<double> const zero(2, 2);
    matrix<double> const curved{{2.0, 0.5}, {0.5, 1.0}};
    struct step_case
    {
        char const*           name;
        vector<double>        g;
        matrix<double> const* H;
        double                v;
        std::vector<double>   expected;
    };
    double const        r2 = 0.6 * 0.6 + 0.8 * 0.8;  // |g| = 1: the Hessian drops out
    std::vector<double> general(2);
    {
        // a = r + 1/r, b = v (1 - 1/r^2) / r, d = a g + b H g, then scaled by a v / |d|^2.
        double const r = std::sqrt(3.0 * 3.0 + 4.0 * 4.0), v = 0.2;
        double const a = r + 1.0 / r, b = v * (1.0 - 1.0 / (r * r)) / r;
        double       d0 = a * 3.0 + b * (2.0 * 3.0 + 0.5 * 4.0), d1 = a * 4.0 + b * (0.5 * 3.0 + 1.0 * 4.0);
        double const s  = a * v / (d0 * d0 + d1 * d1);
        general         = {d0 * s, d1 * s};
    }
    step_case const cases[] = {
        {"zero Hessian", {3.0, 4.0}, &zero, 0.5, {0.5 * 3.0 / 25.0, 0.5 * 4.0 / 25.0}},
        {"unit gradient", {0.6, 0.8}, &curved, 0.3, {0.3 * 0.6 / r2, 0.3 * 0.8 / r2}},
        {"curved", {3.0, 4.0}, &curved, 0.2, general},
        // The curvature term turns d against g: the plain step v g / r^2.
        {"turned back", {3.0, 4.0}, &curved, -40.0, {-40.0 * 3.0 / 25.0, -40.0 * 4.0 / 25.0}},
    };
    for (auto const& c : cases)
    {
        vector<double> d{99.0, 99.0};
        EXPECT_DOUBLE_EQ(newton_step(d, c.g, *c.H, c.v), std::sqrt(c.g[0] * c.g[0] + c.g[1] * c.g[1])) << c.name;
        EXPECT_NEAR(d[0], c.expected[0], 1e-15 * std::abs(c.expected[0]) + 1e-300) << c.name;
        EXPECT_NEAR(d[1], c.expected[1], 1e-15 * std::abs(c.expected[1]) + 1e-300) << c.name;
    }
    // Degenerate gradients leave d as it was.
    for (vector<double> const& g : {vector<double>{0.0, 0.0}, vector<double>{1e-17, 0.0}, vector<double>{5e15, 0.0}})
    {
        vector<double> d{99.0, 99.0};
        EXPECT_EQ(newton_step(d, g, curved, 1.0), std::abs(g[0]));
        EXPECT_EQ(values(d), (std::vector<double>{99.0, 99.0}));
    }
    vector<double> wrong(3);
    expect_size_check([&] { newton_step(wrong, vector<double>{3.0, 4.0}, curved, 1.0); }, 2, 3);
    vector<double> d(2);
    EXPECT_THROW(newton_step(d, vector<double>{3.0, 4.0}, matrix<double>(3, 3), 1.0), Error);
}

TEST(ProjectOnto, ProjectsOnTheLine)
{
    vector<double> y{2.0, 1.0};
    project_onto(y, vector<double>{0.0, 0.0});
    EXPECT_EQ(values(y), (std::vector<double>{2.0, 1.0}));
    project_onto(y, vector<double>{1e-9, 0.0});  // |n|^2 below eps: unchanged
    EXPECT_EQ(values(y), (std::vector<double>{2.0, 1.0}));
    project_onto(y, vector<double>{1.0, 1.0});
    EXPECT_EQ(values(y), (std::vector<double>{1.5, 1.5}));
    project_onto(y, vector<double>{-2.0, -2.0});  // already on the line
    EXPECT_DOUBLE_EQ(y[0], 1.5);
    EXPECT_DOUBLE_EQ(y[1], 1.5);
    vector<double> longer(3, 1.0);
    expect_size_check([&] { project_onto(longer, vector<double>{1.0, 1.0}); }, 2, 3);
    EXPECT_EQ(values(longer), std::vector<double>(3, 1.0));
}

// A flat value (no Newton step anywhere) tabulated on the points the search visits, with the reference points
// F = -D_0/2 = 1 and M = -D_1/2 = 4. From 0 (value 2) the bracket moves 0.4 of the way to F (-3), which replaces
// M by the start; at 0.4 (value -1) M is replaced by the state itself, so the secant towards M has no finite
// weight: the search goes half way to F (0.7) instead of to a NaN state.
TEST(BoundarySearch, SecantWithoutAWeightGoesHalfWay)
{
    struct tabulated
    {
        std::vector<std::pair<double, double>> table;
        double value(vector<double> const& z)
        {
            for (auto const& [at, v] : table)
                if (std::abs(z[0] - at) < 1e-12)
                    return v;
            return -2.0;
        }
        void gradient(vector<double> const&, vector<double>& g) { g.fill(0.0); }
        void hessian(matrix<double>& H) { H.fill(0.0); }
    } problem{{{0.0, 2.0}, {1.0, -3.0}, {4.0, -5.0}, {0.4, -1.0}}};
    matrix<double> const                D{{-2.0}, {-8.0}};
    hjm_boundary::search_rules const    rules{eps, nullptr};
    hjm_boundary::search<tabulated>     search(problem, D, rules, 1);
    vector<double>                      x(1, 0.0), g(1);
    matrix<double>                      H(1, 1);
    search.run(x, g, H, 2, 1e-12);
    EXPECT_NEAR(x[0], 0.7, 1e-15);
}
}  // namespace
}  // namespace quvira
