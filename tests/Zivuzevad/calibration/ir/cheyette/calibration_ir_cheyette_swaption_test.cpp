#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Core/logger.h"
#include "Market/flat_discount_curve.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_swaption.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_swaption_internal.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption.h"
#include "Zivuzevad/models/cheyette_test_support.h"
#include "family/Util/expect_error.h"
#include "support/expect_error.h"

namespace quvira
{
// The private steps of the target, for tests only.
struct calibration_ir_cheyette_swaption_access
{
    using target = calibration_ir_cheyette_swaption;
    static bool root(target const& t, matrix<double> const& G, double K, double x, double& y, unsigned long long n)
    {
        return t.swap_root_finder(G, K, x, y, n, 1e-10);
    }
    static double price(target const& t, matrix<double> const& G, double K, double x, double y, bool call)
    {
        return t.price(G, K, x, y, call);
    }
    static matrix<double> decays(target const& t, model_cheyette const& m) { return t.normalised_decays(m); }
    static double mixture(target const& t, double K, matrix<double> const& G, vector<double> const& w,
                          vector<double> const& z)
    {
        return t.mixture_price(K, G, w, z);
    }
};

namespace
{
using access = calibration_ir_cheyette_swaption_access;
using hjm_test::at;
using hjm_test::valuation;

auto const act365 = std::make_shared<day_count_convention const>();

// A one-factor Cheyette model (decay 0.03, volatility 0.01, skew 0.6 from the valuation date, long-term level -5)
// on yearly volatility dates, and a 2Y x 5Y annual payer swaption at the forward and 100bp either side.
struct fixture
{
    cheyette_test::setup                  setup{{0.03}, {0.01}, 0.0, {0.6}, {valuation}, -5.0, hjm_test::yearly(10)};
    std::shared_ptr<model_cheyette const> model = setup.make(true, false);
    std::shared_ptr<discount_curve const> curve = std::make_shared<flat_discount_curve const>(valuation, 0.03, act365);
    calibration_ir_cheyette_swaption      target = make(true, {});
    double const                          forward = target.swap_rate();

    calibration_ir_cheyette_swaption make(bool call, std::vector<double> const& strikes) const
    {
        return calibration_ir_cheyette_swaption(call, curve, at(2), at(7), tenor("1Y"), act365, strikes, true);
    }
    // The law of the state ratio at the expiry.
    std::pair<vector<double>, vector<double>> density() const
    {
        size_t const   n = 2 * model->root_size() - 1;
        vector<double> w(n), z(n);
        model->density(w, z, model->variance(at(2)));
        return {std::move(w), std::move(z)};
    }
};

struct captured_warnings
{
    std::vector<std::string> lines;
    logger::sink_type        previous = logger::set_sink([this](std::string const& l) { lines.push_back(l); });
    ~captured_warnings() { logger::set_sink(previous); }
};
}  // namespace

TEST(calibration_ir_cheyette_swaption_root, finds_the_swap_zero_at_every_node)
{
    fixture     f;
    auto const  G = access::decays(f.target, *f.model);
    auto const [w, z] = f.density();
    auto const& swap = *f.target.swaptions()->swap();
    for (size_t i = 0; i < z.size(); i += 5)
    {
        double y = std::nan("");
        ASSERT_TRUE(access::root(f.target, G, f.forward, z[i], y, 30)) << "node " << i;
        cheyette_swaption_details::conditional_factors D(G, swap.dfs(), z[i]);
        EXPECT_LT(std::abs(swap.value(f.forward, D.at(y)) / swap.annuity()), 1e-10) << "node " << i;
    }

    // No Newton step allowed: not converged, and the warning names its place.
    captured_warnings warnings;
    double            y = 0.0;
    f.target.value(y, z[10], f.forward + 0.01, G, true, 0, 1e-10);
    ASSERT_EQ(warnings.lines.size(), 1u);
    EXPECT_NE(warnings.lines[0].find("Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_swaption(483): value: "
                                     "swap root finder did not converge!"),
              std::string::npos)
        << warnings.lines[0];
}

TEST(calibration_ir_cheyette_swaption_price, parity_intrinsic_paths_and_the_nan_check)
{
    fixture     f;
    auto const  G = access::decays(f.target, *f.model);
    auto const [w, z] = f.density();
    auto const& swap = *f.target.swaptions()->swap();
    // Call - put is the swap on the curve at any node and boundary (periods pay at their ends).
    for (double const K : {f.forward - 0.005, f.forward + 0.003})
    {
        double y = 0.0;
        access::root(f.target, G, K, z[12], y, 30);
        double const parity = access::price(f.target, G, K, z[12], y, true) - access::price(f.target, G, K, z[12], y, false);
        EXPECT_NEAR(parity, swap.annuity() * (swap.swap_rate() - K), 1e-14);
    }
    double const K = f.forward - 0.01;
    EXPECT_NEAR(access::price(f.target, G, K, z[12], std::nan(""), true), swap.annuity() * (swap.swap_rate() - K), 1e-15);
    EXPECT_EQ(access::price(f.target, G, K, z[12], INFINITY, false), 0.0);

    matrix<double> broken = G;
    broken(1, 0)          = std::nan("");
    testing::expect_error_at([&, node = z[12]] { access::price(f.target, broken, K, node, 0.1, true); },
                             {"price", "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_swaption", 582,
                              "Expected !std::isnan(output) to be true, but got false.   swaption price is negatif "});
}

TEST(calibration_ir_cheyette_swaption_values, one_volatility_per_strike_with_the_skew)
{
    fixture             f;
    std::vector<double> out{1.0, 2.0};
    f.make(true, {}).values(out, f.model, f.model->variance(at(2)));
    EXPECT_TRUE(out.empty());

    std::vector<double> const strikes = {f.forward - 0.01, f.forward, f.forward + 0.01};
    f.make(true, strikes).values(out, f.model, f.model->variance(at(2)));
    ASSERT_EQ(out.size(), 3u);
    // A positive skew raises the local volatility with the rates, so the normal volatility rises with the strike.
    EXPECT_LT(out[0], out[1]);
    EXPECT_LT(out[1], out[2]);
    for (double const v : out)
        EXPECT_TRUE(v > 0.0 && v < 0.05) << v;
}

// A law handed in from outside must pair every weight with a node; none at all has no mean.
TEST(calibration_ir_cheyette_swaption_values, law_of_another_shape_is_refused)
{
    fixture             f;
    auto const [w, z] = f.density();
    std::vector<double> out;
    auto const          target = f.make(true, {f.forward});
    vector<double> const shorter(z.size() - 1), none;
    using law_t = std::pair<vector<double> const*, vector<double> const*>;
    for (law_t const& law : {law_t{&w, &shorter}, law_t{&none, &none}})
        testing::expect_error_at([&] { target.values(out, *f.model, *law.first, *law.second); },
                                 {"values", "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_swaption", 55,
                                  "the law needs as many nodes as weights"});
}

// Deep in the money the mixture is worth the swap itself.
TEST(calibration_ir_cheyette_swaption_values, deep_in_the_money_is_the_swap)
{
    fixture     f;
    auto const  G = access::decays(f.target, *f.model);
    auto const [w, z] = f.density();
    auto const& swap = *f.target.swaptions()->swap();
    double const K   = f.forward - 0.2;
    EXPECT_NEAR(access::mixture(f.target, K, G, w, z), swap.annuity() * (swap.swap_rate() - K), 1e-10);
}
// A small skew barely bends the local volatility: the at-the-money volatility of the mixture is the one-factor HJM
// (Hull-White) swaption's of the same decay and volatility, from the HJM target's exact pricer. Measured: 0.09bp
// apart at skew 0.1 (the skew's own effect and the quadrature's error together), 0.5bp at skew 0.6.
TEST(calibration_ir_cheyette_swaption_values, small_skew_is_the_hjm_swaption)
{
    fixture                           f;
    model_markovian_hjm const         hjm(*f.setup.hjm, valuation, {}, true, {});
    calibration_ir_hjm_swaption const target(f.curve, at(2), at(7), tenor("1Y"), act365);
    vector<double>                    x(1, 0.0);
    target.initial_root(x, f.forward, hjm);
    double const hull_white = target.implied_volatility(f.forward, hjm, x, 20, 1e-10);
    // Skew 0.02 puts the state ratio's total variance near 1e-7, where its law must still be computed.
    for (double const skew : {0.1, 0.02})
    {
        cheyette_test::setup setup{{0.03}, {0.01}, 0.0, {skew}, {valuation}, -5.0, hjm_test::yearly(10)};
        std::shared_ptr<model_cheyette const> const model = setup.make(true, false);
        std::vector<double>                         out;
        f.make(true, {f.forward}).values(out, model, model->variance(at(2)));
        EXPECT_NEAR(out.at(0), hull_white, 0.2e-4) << "skew " << skew;
    }
}
// The displaced-diffusion approximation averaged over the dates up to the expiry stays within 1bp of the mixture
// near the money at skew 0.6; it appends, and refuses dates past the expiry.
TEST(calibration_ir_cheyette_swaption_approximation, close_to_the_mixture_near_the_money)
{
    fixture                   f;
    std::vector<double> const strikes = {f.forward - 0.005, f.forward, f.forward + 0.005};
    auto const                target  = f.make(true, strikes);
    std::vector<double>       exact, approximate{42.0};
    target.values(exact, f.model, f.model->variance(at(2)));
    target.value_approxitmation(approximate, f.model, hjm_test::dates({0, 0.5, 1, 1.5, 2}));
    ASSERT_EQ(approximate.size(), 4u);
    EXPECT_EQ(approximate[0], 42.0);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(approximate[k + 1], exact[k], 1e-4) << "strike " << k;

    testing::expect_error([&] { target.value_approxitmation(approximate, f.model, hjm_test::dates({1, 3})); },
                          "value_approxitmation", "lies after the expiry");
    // Its displaced diffusion cannot bend the smile the other way.
    cheyette_test::setup const negative{{0.03}, {0.01}, 0.0, {-0.6}, {valuation}, -5.0, hjm_test::yearly(10)};
    testing::expect_error(
        [&] { target.value_approxitmation(approximate, negative.make(true, false), hjm_test::dates({1, 2})); },
        "value_approxitmation", "must be finite and positive, got -0.6");
}
}  // namespace quvira
