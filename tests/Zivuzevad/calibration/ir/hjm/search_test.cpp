/*
 * Checks the swaption target's exercise-boundary search, its implied-volatility inversion, its
 * refusal of non-finite strikes, its price approximation and its pricing under parallel loops.
 * Each test builds a flat curve, a two-factor constant model and one or more targets through the
 * fixture. A boundary root comes from initial_root and is then refined in place by value. The
 * private search is reached through the access wrapper. swap_value_at re-prices the swap in a
 * given state, so that a zero result shows the state lies on the boundary, and captured_log
 * redirects the logger to check what the search reports.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <limits>
#include <string>
#include <vector>

#include "Core/logger.h"
#include "Core/smp_tools.h"
#include "Util/bachelier.h"
#include "Zivuzevad/calibration/ir/hjm/model_dfs.h"
#include "Zivuzevad/calibration/settings/calibration_ir_targets_configuration.h"
#include "calibration_access.h"
#include "calibration_fixture.h"
#include "support/expect_error.h"

namespace quvira
{
using namespace calibration_test;
using access = calibration_ir_hjm_swaption_access;

namespace
{
// Collects the logger's lines while alive, under a given verbosity cutoff.
struct captured_log
{
    // Filled by the sink lambda, which captures this, so the object must stay where it was built
    // while its sink is installed.
    std::vector<std::string> lines;
    // The sink in force before this one, put back by the destructor. Nested captures are locals
    // destroyed in reverse order, so each restores the sink of the one made before it.
    logger::sink_type        previous;
    int                      cutoff;
    // The cutoff is read before it is changed, so the destructor restores the level that was
    // active at construction.
    explicit captured_log(int level) : cutoff(logger::GetCurrentVerbosityCutoff())
    {
        logger::SetVerbosityCutoff(level);
        previous = logger::set_sink([this](std::string const& l) { lines.push_back(l); });
    }
    ~captured_log()
    {
        logger::set_sink(previous);
        logger::SetVerbosityCutoff(cutoff);
    }
};

// Takes the decomposition D from the caller so one test computes it once. It builds the discount
// factors of state x with model_dfs and values the swap at strike K on them.
double swap_value_at(calibration_ir_hjm_swaption const& t, double K, matrix<double> const& D, vector<double> const& x)
{
    std::vector<double> P(D.rows());
    model_dfs(P, x, D, t.swaption()->dfs());
    return t.swaption()->value(K, P);
}

TEST(calibration_ir_hjm_swaption_search, candidates_limits_log_and_restarts)
{
    auto const           curve = flat_curve(0.025);
    constant_model const model({0.03, 0.6}, {0.009, 0.007}, -0.6);
    auto const           t = target(curve, "3Y", "7Y", "1Y");
    double const         K = t.swap_rate() + 0.004;
    auto const           D = decomposition(t, *model);
    double const         tol = 1e-10;

    // Only root is read by the later blocks, as the reference boundary point.
    vector<double> root(2), g(2);
    t.initial_root(root, K, *model);
    double const price = t.value(K, *model, root, g, 20, tol);
    // ASSERT rather than EXPECT, because every later comparison with root would be meaningless if
    // the refined root were off the boundary.
    ASSERT_LT(std::abs(swap_value_at(t, K, D, root)), tol);

    {  // A start on the boundary comes back as it was, with the gradient there and no Hessian computed.
        vector<double> x = root, h(2, 5.0);
        // H is filled with 7 so that an untouched entry shows no Hessian was written.
        matrix<double> H(2, 2, 7.0);
        access::exercise_boundary(t, x, h, H, K, D, 20, tol);
        EXPECT_EQ(x[0], root[0]);
        EXPECT_EQ(x[1], root[1]);
        EXPECT_EQ(h[0], g[0]);
        EXPECT_EQ(h[1], g[1]);
        EXPECT_EQ(H(0, 1), 7.0);
    }
    {  // No iterations: the candidates still beat a poor start; missing the tolerance is logged with the value.
        // Cutoff 0 lets through the message the search writes when it misses its tolerance.
        captured_log   log(0);
        vector<double> x{3.0, -3.0}, h(2);
        matrix<double> H(2, 2);
        // Zero iterations and a tolerance of 1e-300 make a miss certain, so exactly one line is
        // expected.
        access::exercise_boundary(t, x, h, H, K, D, 0, 1e-300);
        double const v = swap_value_at(t, K, D, x);
        EXPECT_LT(std::abs(v), std::abs(swap_value_at(t, K, D, vector<double>{3.0, -3.0})));
        ASSERT_EQ(log.lines.size(), 1u);
        char expected[64];
        // The expected text is formatted with %f, six decimals, as the log line prints the value.
        std::snprintf(expected, sizeof expected, " pv: %f:", v);
        EXPECT_NE(log.lines[0].find(expected), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find("calibration_ir_hjm_swaption"), std::string::npos) << log.lines[0];
    }
    {  // Nothing is written under a negative cutoff, nor when the tolerance is met.
        // With cutoff -1 even the miss below produces no line.
        captured_log   silent(-1);
        vector<double> x{3.0, -3.0}, h(2);
        matrix<double> H(2, 2);
        access::exercise_boundary(t, x, h, H, K, D, 0, 1e-300);
        // loud installs its sink over silent's, so the second call is heard only by loud, and it
        // meets the tolerance.
        captured_log loud(0);
        x = vector<double>{3.0, -3.0};
        access::exercise_boundary(t, x, h, H, K, D, 20, tol);
        EXPECT_TRUE(silent.lines.empty());
        EXPECT_TRUE(loud.lines.empty());
    }
    {  // A warm start from the last root, and a stored root gone NaN, both price as a fresh search does.
        // lost starts as NaN in both coordinates. value replaces it with a fresh root, which is
        // then checked on the boundary.
        vector<double> warm = root, lost(2, std::numeric_limits<double>::quiet_NaN()), h(2);
        EXPECT_NEAR(t.value(K, *model, warm, h, 20, tol), price, 1e-14);
        EXPECT_NEAR(t.value(K, *model, lost, h, 20, tol), price, 1e-14);
        EXPECT_LT(std::abs(swap_value_at(t, K, D, lost)), tol);
    }
}

TEST(calibration_ir_hjm_swaption_implied_volatility, guards_and_round_trip)
{
    auto const     t   = target(flat_curve(0.025), "2Y", "5Y", "6M");
    double const   K   = t.swap_rate();
    double const   eps = std::numeric_limits<double>::epsilon();
    double const   inf = std::numeric_limits<double>::infinity();
    // The smallest double above epsilon: the guard table shows epsilon and below map to 0, while
    // this price goes through the swaption's own inversion.
    double const   up  = std::nextafter(eps, 1.0);
    struct guard
    {
        double price, volatility;
    };
    // Infinite and NaN prices both map to 10000, the negative ones to 0.
    for (auto const& [price, volatility] : std::vector<guard>{{eps, 0.0},
                                                               {0.0, 0.0},
                                                               {-1.0, 0.0},
                                                               {-inf, 0.0},
                                                               {inf, 10000.0},
                                                               {std::numeric_limits<double>::quiet_NaN(), 10000.0},
                                                               {up, t.swaption()->implied_volatility(up, K, 1.0)}})
        EXPECT_EQ(access::volatility_of_price(t, price, K), volatility) << price;
    EXPECT_GT(access::volatility_of_price(t, up, K), 0.0);

    // The model's normal volatility prices back to the model's price.
    constant_model const model({0.03, 0.6}, {0.009, 0.007}, -0.6);
    auto const&          swap = *t.swaption();
    for (double const strike : {K - 0.01, K, K + 0.01})
    {
        vector<double> x(2), g(2);
        // implied_volatility updates x, and value then re-prices from that root, so both see the
        // same boundary.
        t.initial_root(x, strike, *model);
        double const vol   = t.implied_volatility(strike, *model, x, 20, 1e-10);
        double const price = t.value(strike, *model, x, g, 20, 1e-10);
        // The Bachelier price at the implied volatility must reproduce the model price to a
        // relative 1e-12.
        EXPECT_NEAR(bachelier::price(swap.swap_rate(), strike, swap.expiry_double(), vol, swap.annuity(), 1.0), price,
                    1e-12 * price);
    }
}

// A strike that is not a finite number would price NaN and invert to the 10000 of a non-finite price: every
// method that takes a strike refuses it, naming it, for a swaption and a caplet alike.
TEST(calibration_ir_hjm_swaption_checks, a_strike_that_is_not_finite_is_refused)
{
    constant_model const model({0.03, 0.6}, {0.009, 0.007}, -0.6);
    auto const           curve = flat_curve(0.025);
    using price_call           = std::function<void(calibration_ir_hjm_swaption const&, double)>;
    // Each lambda allocates its own two-factor buffers, so a refused call leaves nothing shared
    // behind.
    struct
    {
        char const* function;
        price_call  call;
    } const methods[] = {
        {"value",
         [&](auto const& t, double K) {
             vector<double> x(2), g(2);
             t.value(K, *model, x, g, 20, 1e-10);
         }},
        {"value",
         [&](auto const& t, double K) {
             vector<double>      x(2), g(2);
             hjm_swaption_record record;
             t.value(K, *model, x, g, 20, 1e-10, record);
         }},
        {"implied_volatility",
         [&](auto const& t, double K) {
             vector<double> x(2);
             t.implied_volatility(K, *model, x, 20, 1e-10);
         }},
        {"implied_volatility",
         [&](auto const& t, double K) {
             vector<double>      x(2);
             hjm_swaption_record record;
             t.implied_volatility(K, *model, x, 20, 1e-10, record);
         }},
        {"initial_root",
         [&](auto const& t, double K) {
             vector<double> x(2);
             t.initial_root(x, K, *model);
         }},
        {"value_aad",
         [&](auto const& t, double K) {
             vector<double>      x(2);
             std::vector<double> adjoints(model.model->state_parameters_size() + 64, 0.0);
             t.value_aad(1.0, K, *model, x, adjoints.data());
         }},
    };
    double const inf = std::numeric_limits<double>::infinity();
    // The 1Y swap on a 1Y tenor has a single period, the caplet case named in the heading.
    for (auto const& t : {target(curve, "2Y", "5Y", "6M"), target(curve, "2Y", "1Y", "1Y")})
        for (double const K : {std::numeric_limits<double>::quiet_NaN(), inf, -inf})
            for (auto const& m : methods)
            {
                std::ostringstream words;
                // The message is streamed so that NaN and the infinities appear exactly as the
                // stream prints them.
                words << "the strike must be a finite number, got " << K;
                testing::expect_error_at([&] { m.call(t, K); },
                                         {m.function, "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption", 203,
                                          words.str()});
            }
}

// The approximation is the normal volatility of the swap rate at the origin: |grad S| / sqrt(T).
TEST(calibration_ir_hjm_swaption_approximation, is_the_swap_rate_gradient)
{
    constant_model const model({0.03, 0.6}, {0.009, 0.007}, -0.6);
    auto const           t = target(flat_curve(0.025), "5Y", "10Y", "1Y");
    auto const           D = decomposition(t, *model);
    std::vector<double>  P(D.rows());
    auto const           rate = [&](double a, double b) {
        model_dfs(P, vector<double>{a, b}, D, t.swaption()->dfs());
        return t.swaption()->swap_rate(P);
    };
    double const h  = 1e-5;
    // Central differences with step 1e-5 around the origin, one per factor; their hypotenuse is
    // the norm of the swap rate's gradient.
    double const d0 = (rate(h, 0) - rate(-h, 0)) / (2 * h), d1 = (rate(0, h) - rate(0, -h)) / (2 * h);
    EXPECT_NEAR(t.swaption_price_approximation(*model), std::hypot(d0, d1) / std::sqrt(t.swaption()->expiry_double()),
                1e-9);
}

// Pricing every target on one shared model in the parallel loop gives the sequential bits on every back end.
TEST(calibration_ir_hjm_swaption_concurrency, parallel_pricing_matches_sequential)
{
    auto const configuration = std::make_shared<calibration_ir_targets_configuration const>(
        tenor("1Y"), std::vector<tenor>{tenor("1Y"), tenor("2Y"), tenor("3Y"), tenor("5Y"), tenor("7Y")}, tenor("10Y"),
        std::vector<tenor>{tenor("1Y"), tenor("2Y"), tenor("5Y")}, std::vector<std::vector<double>>{}, true, true, true);
    calibration_ir_hjm const calibration(valuation, flat_curve(0.02), configuration, act365);
    auto const&              targets = calibration.swaptions();
    constant_model const     model({0.03, 0.6}, {0.009, 0.007}, -0.6);
    // Held as int because the parallel loop and the body take int bounds.
    int const                m = static_cast<int>(targets.size());

    // Roots are rebuilt from initial_root on every call, so sequential and parallel runs start
    // from identical states.
    auto const price_all = [&](bool parallel) {
        matrix<double> roots(targets.size(), 2, 0.0);
        for (size_t i = 0; i < targets.size(); ++i)
        {
            auto row = roots.row(i);
            targets[i]->initial_root(row, targets[i]->swap_rate(), *model);
        }
        std::vector<double> vols(targets.size());
        // Each index writes only its own root row and volatility entry, so the chunks given to
        // different threads never overlap.
        auto const          body = [&](int begin, int end) {
            for (int i = begin; i < end; ++i)
            {
                auto row = roots.row(i);
                vols[i]  = targets[i]->implied_volatility(targets[i]->swap_rate(), *model, row, 20, 1e-10);
            }
        };
        if (parallel)
            smp_tools_impl::For(0, m, body);
        else
            body(0, m);
        return vols;
    };
    auto const sequential = price_all(false);
    // A loose range that only guards against a failed inversion returning 0 or 10000.
    for (double const v : sequential)
        EXPECT_TRUE(v > 0.0 && v < 0.05) << v;

    auto&             api     = smp_tools_api::GetInstance();
    // Saved and restored at the end, so later tests run on the back end that was active before.
    smp_backend const backend = api.GetBackend();
    for (auto const b : {smp_backend::sequential, smp_backend::std_thread, smp_backend::tbb})
    {
        api.SetBackend(b);
        // Vector equality compares every volatility exactly, not within a tolerance.
        EXPECT_EQ(price_all(true), sequential) << static_cast<int>(b);
    }
    api.SetBackend(backend);
}
}  // namespace
}  // namespace quvira
