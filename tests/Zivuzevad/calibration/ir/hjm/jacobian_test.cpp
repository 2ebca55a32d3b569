/*
 * Checks the adjoint derivatives of the HJM swaption calibration against central finite
 * differences and against each other. stepped_model builds a piecewise model whose adjoint offsets
 * are assigned, and most tests price targets on it. The tests run upward through the layers: the
 * decomposition adjoints, the value gradient in state parameters (from a record or recomputed from
 * the root), the rules under which a record may be reused, the unconstrained transform with its
 * Tikhonov rows, and the inputs on which the volatility adjoint must write nothing. Finally,
 * objective_fixture wires a whole objective so its Jacobian can be compared with differenced
 * residuals, across back ends, and in a full recovery.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>
#include <tuple>
#include <string>
#include <vector>

#include "Core/error.h"
#include "Core/logger.h"
#include "Core/smp_tools.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_objective.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_transform.h"
#include "fit_fixture.h"
#include "support/expect_error.h"

namespace quvira
{
using namespace calibration_test;
using namespace hjm_calibration;
using access = calibration_ir_hjm_swaption_access;

namespace
{
// Decays on two dates, volatilities on three, per factor; a model on it with adjoint offsets assigned.
struct stepped_model
{
    // Owns the parameter the model is built on; it is declared first so it is destroyed after
    // model.
    std::unique_ptr<parameter_markovian_hjm> parameter;
    std::unique_ptr<model_markovian_hjm>     model;
    // The length of the adjoint arrays that value_aad and fill_aad write into, as returned by
    // assign_adjoint_offsets.
    size_t                                   adjoint_size;

    // Factor k gets decays 0.03 + 0.4k and 0.04 + 0.3k, and volatilities (0.009 − 0.003k)(1 +
    // 0.1r) on the three dates. For example, factor 1 has decays 0.43 and 0.34 and volatilities
    // 0.006, 0.0066 and 0.0072.
    stepped_model(size_t F, double rho, parameter_markovian_hjm_type type = MEAN_REVERSION_SPEED)
    {
        matrix<double> decays(2, F), vols(3, F);
        for (size_t k = 0; k < F; ++k)
        {
            decays(0, k) = 0.03 + 0.4 * static_cast<double>(k);
            decays(1, k) = 0.04 + 0.3 * static_cast<double>(k);
            for (size_t r = 0; r < 3; ++r)
                vols(r, k) = (0.009 - 0.003 * static_cast<double>(k)) * (1.0 + 0.1 * static_cast<double>(r));
        }
        // Decays change at valuation and at 3Y, volatilities at valuation, 1Y and 4Y, all under
        // act365; type selects how the decays are read.
        parameter = std::make_unique<parameter_markovian_hjm>(
            decays, vols, correlation_of(F, rho), std::vector{valuation, after(valuation, "3Y")},
            std::vector{valuation, after(valuation, "1Y"), after(valuation, "4Y")}, act365, type);
        model = std::make_unique<model_markovian_hjm>(*parameter, valuation, std::vector<datetime>{}, true,
                                                      std::vector<datetime>{});
        // Offsets must be assigned before any adjoint call, because they decide where each
        // quantity's adjoint lands in the array.
        adjoint_size = assign_adjoint_offsets(*parameter, *model);
    }

    // Reprices t at strike K with state parameter k moved by h, using this fixture's parameter and
    // model.
    double bumped_price(calibration_ir_hjm_swaption const& t, double K, size_t k, double h)
    {
        return calibration_test::bumped_price(*parameter, *model, t, K, k, h);
    }
};

// The price from the boundary with x and g held, and the caplet price, in every element of D that they read.
TEST(calibration_ir_hjm_swaption_adjoints, decomposition_adjoints_match_differences)
{
    auto const     curve = flat_curve(0.025);
    stepped_model  m(2, -0.5);
    // Y seeds the adjoint, so each finite difference is multiplied by Y before the comparison; h
    // is the half-width of the central difference.
    double const   Y = 1.7, h = 1e-6;
    for (auto const& [expiry, length, frequency] :
         std::vector<std::tuple<char const*, char const*, char const*>>{{"3Y", "7Y", "1Y"}, {"2Y", "6M", "6M"}})
    {
        auto const     t = target(curve, expiry, length, frequency);
        double const   K = t.swap_rate() + 0.003;
        auto const     D = decomposition(t, *m.model);
        vector<double> x(2), g(2);
        // Solving the root first leaves x and g at this strike's boundary, and the price lambda
        // then holds them fixed while D is bumped.
        t.initial_root(x, K, *m.model);
        t.value(K, *m.model, x, g, 20, 1e-10);
        bool const     caplet = t.swaption()->is_caplet();
        auto const     price  = [&](matrix<double> const& d) {
            return caplet ? access::caplet_value(t, K, d) : access::value_from_boundary(t, K, d, x, g);
        };
        // Zeroed so that each entry holds only what the aad call below writes.
        matrix<double> Dbar(D.rows(), 2, 0.0);
        if (caplet)
            access::caplet_value_aad(t, Y, K, D, Dbar);
        else
            access::value_from_boundary_aad(t, Y, K, D, x, g, Dbar);
        for (size_t j = 0; j < D.rows(); ++j)
            for (size_t k = 0; k < 2; ++k)
            {
                matrix<double> up = D, down = D;
                up(j, k) += h;
                down(j, k) -= h;
                // The central difference over 2h, scaled by Y, with a tolerance of 1e-7·(1 + |fd|)
                // so entries near zero are compared absolutely.
                double const fd = Y * (price(up) - price(down)) / (2 * h);
                EXPECT_NEAR(Dbar(j, k), fd, 1e-7 * (1.0 + std::abs(fd))) << expiry << " " << j << "," << k;
                // A caplet's price reads only row 1 of D, so every other row's adjoint must be
                // exactly zero.
                if (caplet && j != 1)
                {
                    EXPECT_EQ(Dbar(j, k), 0.0);
                }
            }
    }
}

// value_aad then fill_aad against repricing with each state parameter bumped, from a record and recomputing. With
// one factor (and for every caplet) the held boundary is exact; with more the swaption's gradient ignores the
// boundary's movement: the gap measured here is 1.0e-6 of the largest entry with two factors (1.5e-6 on 1.52) and
// 1.7e-6 with three (2.9e-6 on 1.68), hence their bounds; the other rows agree within 2e-8.
TEST(calibration_ir_hjm_swaption_adjoints, value_gradient_in_state_parameters)
{
    auto const curve = flat_curve(0.025);
    struct row
    {
        size_t                       factors;
        char const *                 expiry, *length, *frequency;
        parameter_markovian_hjm_type type;
        // Each bound is multiplied by d.scale, so a 2e-6 row allows 2e-6 times the largest finite
        // difference.
        double                       tolerance;  // relative to the largest entry
    };
    for (auto const& c : std::vector<row>{{1, "2Y", "1Y", "1Y", MEAN_REVERSION_SPEED, 1e-6},
                                          {1, "1Y", "5Y", "6M", MEAN_REVERSION_SPEED, 1e-6},
                                          {1, "3Y", "7Y", "1Y", PIECEWISE_DECAY, 1e-6},
                                          {2, "2Y", "6M", "6M", MEAN_REVERSION_SPEED, 1e-6},
                                          {2, "1Y", "5Y", "1Y", MEAN_REVERSION_SPEED, 2e-6},
                                          {2, "2Y", "4Y", "1Y", PIECEWISE_DECAY, 1e-6},
                                          {3, "3Y", "1Y", "1Y", PIECEWISE_DECAY, 1e-6},
                                          {3, "2Y", "8Y", "1Y", MEAN_REVERSION_SPEED, 3e-6}})
    {
        SCOPED_TRACE(std::to_string(c.factors) + " " + c.expiry + "x" + c.length + " type " +
                     std::to_string(c.type));
        stepped_model       m(c.factors, c.factors < 3 ? -0.5 : -0.3, c.type);
        auto const          t = target(curve, c.expiry, c.length, c.frequency);
        // 20 basis points below the swap rate, so every row is priced slightly in the money for
        // the payer.
        double const        K = t.swap_rate() - 0.002;
        vector<double>      x(c.factors), g(c.factors), x_plain(c.factors);
        hjm_swaption_record record;
        t.initial_root(x, K, *m.model);
        // The copy lets the run without a record start from the same root as the recording run.
        x_plain          = x;
        double const price = t.value(K, *m.model, x, g, 50, 1e-15, record);
        // Exact equality: writing the record must not change the price.
        EXPECT_EQ(price, t.value(K, *m.model, x_plain, g, 50, 1e-15));
        std::vector<double> recorded(m.adjoint_size, 0.0), recomputed(m.adjoint_size, 0.0);
        // The same seed of 1.0 is pulled back twice, once through the record and once from the
        // converged x, and fill_aad then carries each array into the state parameters.
        t.value_aad(1.0, K, *m.model, record, recorded.data());
        m.model->fill_aad(recorded.data());
        t.value_aad(1.0, K, *m.model, x, recomputed.data());
        m.model->fill_aad(recomputed.data());
        // Holds a central difference of the price for each state parameter in fd, and the largest
        // magnitude among them in scale.
        price_differences const d(*m.parameter, *m.model, t, K);
        for (size_t k = 0; k < d.fd.size(); ++k)
        {
            EXPECT_NEAR(recorded[k], d.fd[k], c.tolerance * d.scale) << k;
            // The recorded and recomputed gradients must agree to 1e-13 of the scale whatever the
            // factor count, even where both differ from fd.
            EXPECT_NEAR(recorded[k], recomputed[k], 1e-13 * d.scale) << k;
        }
    }
}

// A record holds one target's price at one strike on one model until that model is refilled: anything else is
// refused before an adjoint is written, also through the volatility's adjoint.
TEST(calibration_ir_hjm_swaption_adjoints, a_record_serves_its_target_strike_and_model_until_the_next_fill)
{
    auto const          curve = flat_curve(0.025);
    // other has the same values as m but is a different model object, so only identity tells them
    // apart.
    stepped_model       m(2, -0.5), other(2, -0.5);
    auto const          swaption = target(curve, "2Y", "5Y", "1Y"), caplet = target(curve, "2Y", "1Y", "1Y");
    double const        K = swaption.swap_rate();
    vector<double>      x(2), g(2);
    hjm_swaption_record record, unused;
    std::vector<double> adjoints(m.adjoint_size, 0.0);
    // The refusal expected whenever the record does not match the target or the strike.
    testing::error_site const not_written{"value_aad", "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption", 19,
                                          "the record was not written by this target at the strike"};
    // implied_volatility writes the record, which the next call reads successfully.
    double const vol = swaption.implied_volatility(K, *m.model, x, 20, 1e-12, record);
    swaption.value_aad(1.0, K, *m.model, record, adjoints.data());
    // Refused in turn: a record never written, a strike 1bp away, a different target, and the
    // volatility adjoint at the shifted strike.
    testing::expect_error_at([&] { swaption.value_aad(1.0, K, *m.model, unused, adjoints.data()); }, not_written);
    testing::expect_error_at([&] { swaption.value_aad(1.0, K + 1e-4, *m.model, record, adjoints.data()); },
                             not_written);
    testing::expect_error_at([&] { caplet.value_aad(1.0, K, *m.model, record, adjoints.data()); }, not_written);
    testing::expect_error_at(
        [&] { swaption.implied_volatility_aad(1.0, vol, K + 1e-4, *m.model, record, adjoints.data()); }, not_written);
    // A null adjoint array is refused with its own message, even with a valid record.
    testing::expect_error_at([&] { swaption.value_aad(1.0, K, *m.model, record, nullptr); },
                             {"value_aad", not_written.file, 29, "the adjoints array is null!"});
    // A snapshot that proves the refusals below leave the adjoints untouched.
    std::vector<double> before = adjoints;
    testing::expect_refused([&] { swaption.value_aad(1.0, K, *other.model, record, adjoints.data()); },
                            "decompose_aad", "the decomposition record was written by another model");
    // Refilling the model invalidates the record even though the values are unchanged.
    m.model->fill();
    testing::expect_refused([&] { swaption.implied_volatility_aad(1.0, vol, K, *m.model, record, adjoints.data()); },
                            "decompose_aad", "before this model's last fill()");
    EXPECT_EQ(adjoints, before);
    // Priced again, it serves again, until the model's tables are set from outside.
    swaption.value(K, *m.model, x, g, 20, 1e-12, record);
    swaption.value_aad(1.0, K, *m.model, record, adjoints.data());
    // The tables are read and written back unchanged, yet set_state_parameters alone still
    // invalidates the record.
    std::vector<double> tables(m.model->state_parameters_size());
    m.model->get_state_parameters(tables.data());
    m.model->set_state_parameters(tables.data());
    before = adjoints;
    testing::expect_refused([&] { swaption.value_aad(1.0, K, *m.model, record, adjoints.data()); }, "decompose_aad",
                            "before this model's last set_state_parameters()");
    EXPECT_EQ(adjoints, before);
    // A caplet's record likewise.
    swaption.value(K, *m.model, x, g, 20, 1e-12, record);
    swaption.value_aad(1.0, K, *m.model, record, adjoints.data());
    // Pricing the caplet into the same record replaces the swaption's entry, so the swaption is
    // refused again.
    caplet.value(K, *m.model, x, g, 20, 1e-12, record);
    caplet.value_aad(1.0, K, *m.model, record, adjoints.data());
    testing::expect_error_at([&] { swaption.value_aad(1.0, K, *m.model, record, adjoints.data()); }, not_written);
}

// The chain through the transform, the correlation block with a clamped factor row included, against
// differences of map_from_R; the Tikhonov rows against differences of the Tikhonov terms.
TEST(calibration_ir_hjm_transform_adjoints, map_and_tikhonov_match_differences)
{
    // Three factors with correlation 0.2 give one correlation unknown per factor pair.
    stepped_model        m(3, 0.2);
    auto&                p = *m.parameter;
    // db bounds the decays to [0, 1] and vb the volatilities to [0.001, 0.03] in the transform.
    std::vector<double> const db{0.0, 1.0}, vb{0.001, 0.03};
    // The unknowns are 6 decays (2 dates × 3 factors), 9 volatilities (3 × 3) and 3 correlation
    // entries, so x[15] to x[17] are the correlation block.
    size_t const         u = 6 + 9 + 3;
    vector<double>       x(u);
    map_to_R(x, p, db, vb, true);
    x[16] = 30.0;  // row 2 of the factor: unit length reached, clamped
    x[17] = -25.0;
    // Weights sin(1 + k) are nonzero and distinct, so every state parameter contributes to the
    // scalar and a misplaced adjoint shows up.
    std::vector<double> w(p.state_parameters_size());
    for (size_t k = 0; k < w.size(); ++k)
        w[k] = std::sin(1.0 + static_cast<double>(k));
    // A scalar whose gradient in y is exactly what map_from_R_aad returns when seeded with w.
    auto const weighted = [&](vector<double> const& y) {
        map_from_R(y, p, db, vb, true);
        std::vector<double> state(w.size());
        p.get_state_parameters(state.data());
        double sum = 0.0;
        for (size_t k = 0; k < w.size(); ++k)
            sum += w[k] * state[k];
        return sum;
    };
    // Leaves p mapped from x, the point at which the adjoint is taken.
    weighted(x);
    vector<double> adjoints(w.size()), gradient(u);
    for (size_t k = 0; k < w.size(); ++k)
        adjoints[k] = w[k];
    map_from_R_aad(adjoints, x, p, db, vb, true, gradient);
    for (size_t k = 0; k < u; ++k)
    {
        vector<double> up = x, down = x;
        up[k] += 1e-5;
        down[k] -= 1e-5;
        // A step of 1e-5 each way with an absolute tolerance of 1e-9; the clamped row must also
        // match.
        EXPECT_NEAR(gradient[k], (weighted(up) - weighted(down)) / 2e-5, 1e-9) << k;
    }

    // Remaps x, because the last difference left p at a bumped point.
    weighted(x);
    // Per factor, one difference between the two decays and two between the three volatilities: 3
    // × (1 + 2) = 9 rows, written after the first 2 rows.
    size_t const   r = 3 * (1 + 2);
    matrix<double> J(2 + r, u, 0.0);
    tikhonov_regularization_aad(p, 2, 10.0, x, db, vb, J);
    // Each Tikhonov row must have exactly two nonzero entries with opposite signs, the shape of a
    // difference of two unknowns.
    for (size_t q = 2; q < 2 + r; ++q)
    {
        int nonzero = 0;
        double product = 1.0;
        for (size_t k = 0; k < u; ++k)
            if (J(q, k) != 0.0)
                ++nonzero, product *= J(q, k);
        EXPECT_EQ(nonzero, 2) << q;
        EXPECT_LT(product, 0.0) << q;
    }
    // Only the first 15 unknowns, the decays and volatilities, are differenced here.
    for (size_t k = 0; k < 15; ++k)
    {
        vector<double> up = x, down = x, r_up(2 + r), r_down(2 + r);
        up[k] += 1e-5;
        down[k] -= 1e-5;
        map_from_R(up, p, db, vb, true);
        tikhonov_regularization(r_up, p, 2, 10.0);
        map_from_R(down, p, db, vb, true);
        tikhonov_regularization(r_down, p, 2, 10.0);
        for (size_t q = 2; q < 2 + r; ++q)
            EXPECT_NEAR(J(q, k), (r_up[q] - r_down[q]) / 2e-5, 1e-9) << q << "," << k;
    }
}

TEST(calibration_ir_hjm_swaption_adjoints, volatility_adjoint_no_ops)
{
    stepped_model  m(1, 0.0);
    auto const     t = target(flat_curve(0.025), "2Y", "5Y", "1Y");
    double const   K = t.swap_rate();
    vector<double> x(1);
    t.initial_root(x, K, *m.model);
    double const   vol = t.implied_volatility(K, *m.model, x, 20, 1e-10);
    double const   inf = std::numeric_limits<double>::infinity();
    struct call
    {
        double vbar, vol;
        double root;
        double strike_shift = 0.0;  // far from the money a small volatility has a vega that underflows to 0
    };
    // The cases are invalid volatilities (zero, negative, NaN, ±infinity, 10000), a NaN root, a
    // zero seed, and a tiny volatility 50% out of the money.
    for (auto const& c : std::vector<call>{{1.0, 0.0, x[0]},
                                           {1.0, -1.0, x[0]},
                                           {1.0, std::numeric_limits<double>::quiet_NaN(), x[0]},
                                           {1.0, inf, x[0]},
                                           {1.0, -inf, x[0]},
                                           {1.0, 10000.0, x[0]},
                                           {1.0, vol, std::numeric_limits<double>::quiet_NaN()},
                                           {0.0, vol, x[0]},
                                           {1.0, 1e-4, x[0], 0.5}})
    {
        // Filled with 0.5 instead of zero, so any write, even a zero, is detected.
        std::vector<double> adjoints(m.adjoint_size, 0.5);
        vector<double>      root(1, c.root);
        t.implied_volatility_aad(c.vbar, c.vol, K + c.strike_shift, *m.model, root, adjoints.data());
        EXPECT_EQ(adjoints, std::vector<double>(m.adjoint_size, 0.5)) << c.vbar << " " << c.vol << " " << c.root;
    }
}

// A caplet with no variance to its expiry (zero volatilities) or no time (expiring today) is worth its intrinsic
// value: its price and adjoints are finite and the adjoints agree with central differences, in and out of the money.
TEST(calibration_ir_hjm_swaption_adjoints, caplet_without_variance_or_time)
{
    struct caplet_case
    {
        char const* name;
        char const* expiry;
        bool        zero_volatilities;
        double      strike_shift;
    };
    auto const curve = flat_curve(0.025);
    for (auto const& c : std::vector<caplet_case>{{"no variance, at the money", "2Y", true, 0.0},
                                                  {"no variance, in the money", "2Y", true, -0.01},
                                                  {"no time, out of the money", "0D", false, 0.01},
                                                  {"no time, in the money", "0D", false, -0.01}})
    {
        SCOPED_TRACE(c.name);
        stepped_model       m(1, 0.0);
        // One factor has 2 decays and 3 volatilities, so n is 5 and entries 2 to 4 are the
        // volatilities.
        size_t const        n = m.parameter->state_parameters_size();
        std::vector<double> state(n);
        m.parameter->get_state_parameters(state.data());
        if (c.zero_volatilities)
            for (size_t k = 2; k < 5; ++k)  // after the two decays
                state[k] = 0.0;
        m.parameter->set_state_parameters(state.data());
        // The model must be refilled after the parameter changes, before it prices.
        m.model->fill();
        // An expiry of "0D" makes the caplet expire on the valuation date.
        auto const     t = target(curve, c.expiry, "1Y", "1Y");
        double const   K = t.swap_rate() + c.strike_shift;
        vector<double> x(1), g(1);
        double const   price = t.value(K, *m.model, x, g, 20, 1e-12);
        EXPECT_TRUE(std::isfinite(price));
        if (c.strike_shift > 0.0)
        {
            // Out of the money with no optionality left, the price must be exactly zero.
            EXPECT_EQ(price, 0.0);
        }
        if (c.strike_shift < 0.0)
        {
            EXPECT_GT(price, 0.0);
        }
        std::vector<double> adjoints(m.adjoint_size, 0.0);
        t.value_aad(1.0, K, *m.model, x, adjoints.data());
        m.model->fill_aad(adjoints.data());
        for (size_t k = 0; k < n; ++k)
        {
            double const h  = 1e-6;
            // A central difference with h = 1e-6 and an absolute tolerance of 1e-9 on each of the
            // five state parameters.
            double const fd = (m.bumped_price(t, K, k, h) - m.bumped_price(t, K, k, -h)) / (2 * h);
            EXPECT_TRUE(std::isfinite(adjoints[k])) << k;
            EXPECT_NEAR(adjoints[k], fd, 1e-9) << k;
        }
    }
}

// The whole Jacobian against differences of the residual function: a caplet configuration (exact, correlation
// block included) and a one-factor swaption configuration (exact by the envelope argument).
struct jacobian_case
{
    char const*                                         name;
    std::shared_ptr<calibration_ir_targets_configuration const> configuration;
    size_t                                              factors;
    // Whether the fit also calibrates the factor correlation.
    bool                                                correlation;
};

struct objective_fixture
{
    calibration_ir_hjm                       calibration;
    std::shared_ptr<calibration_hjm_settings const> settings;
    std::vector<double>                      market, no_strikes, evaluated;
    std::shared_ptr<parameter_markovian_hjm> P;
    std::unique_ptr<model_markovian_hjm>     model;
    // One root row per target, in factors columns, reused as the starting point between residual
    // calls.
    matrix<double>                           roots;
    std::vector<double>                      vols;
    // One record per target, written by residuals and read by jacobian when the fixture is
    // recorded.
    std::vector<hjm_swaption_record>         records;
    std::unique_ptr<objective>               fit;
    size_t                                   u, r;

    // recorded: the residuals keep a record per target that the Jacobian reads, as the fit runs; otherwise the
    // Jacobian refills the model and recomputes each target's gradient.
    objective_fixture(jacobian_case const& c, bool recorded = true)
        : calibration(valuation, flat_curve(0.02), c.configuration, act365),
          settings(settings_of({.factors = c.factors, .correlation = c.correlation, .decay = {0.0, 1.0}}))
    {
        // Market volatilities cycle through 0.008 to 0.0088 in steps of 2bp; for example, target 7
        // gets 0.008 + 0.0002·2 = 0.0084.
        for (size_t i = 0; i < calibration.swaptions().size(); ++i)
            market.push_back(0.008 + 0.0002 * static_cast<double>(i % 5));
        P     = calibration_ir_hjm_access::initial_parameter(calibration, market, *settings, correlation_of(c.factors, -0.4),
                                                             nullptr);
        model = std::make_unique<model_markovian_hjm>(*P, valuation, std::vector<datetime>{}, true, std::vector<datetime>{});
        // The offsets must be assigned before the objective can pull adjoints through this model.
        size_t const adjoint_size = assign_adjoint_offsets(*P, *model);
        size_t const m            = calibration.swaptions().size();
        roots                     = matrix<double>(m, c.factors, 0.0);
        vols.assign(m, 0.0);
        records.resize(m);
        // Passing a null record vector makes the objective recompute each target's gradient in
        // jacobian.
        fit = std::make_unique<objective>(objective{calibration.swaptions(), no_strikes, market, *settings, *P, *model,
                                                    roots, vols, &evaluated, adjoint_size,
                                                    recorded ? &records : nullptr});
        u   = number_of_unknowns(*settings, *P);
        r   = number_of_regularization_terms(*settings, *P);
    }
    // A start with rows and factors apart.
    vector<double> point() const
    {
        vector<double> x(u);
        map_to_R(x, *P, settings->decay_bounds(), settings->volatility_bounds(), settings->calibrate_correlation_flag());
        for (size_t k = 0; k < u; ++k)
            x[k] += 0.4 * std::sin(3.0 * static_cast<double>(k) + 1.0);
        return x;
    }
    matrix<double> jacobian(vector<double> const& x) const
    {
        vector<double> out(vols.size() + r);
        matrix<double> J(vols.size() + r, u, 0.0);
        // The residuals must run first at the same x, because jacobian refuses a point that
        // residuals did not see.
        fit->residuals(x, out);
        fit->jacobian(x, J);
        return J;
    }
};

std::vector<jacobian_case> jacobian_cases()
{
    auto const caplets = std::make_shared<calibration_ir_targets_configuration const>(
        tenor("1Y"), tenors({"1Y", "2Y", "3Y", "5Y"}), tenor("10Y"), tenors({}), std::vector<std::vector<double>>{},
        true, false, false);
    // The caplet case checks the correlation block; the one-factor swaption case has no boundary
    // movement to ignore.
    return {{"caplets, two factors and their correlation", caplets, 2, true},
            {"swaptions, one factor", all_kinds({"1Y", "2Y", "4Y"}, "6Y", {"2Y"}), 1, false}};
}

TEST(calibration_ir_hjm_jacobian, matches_differences_of_the_residuals)
{
    for (auto const& c : jacobian_cases())
    {
        SCOPED_TRACE(c.name);
        // Two independent fixtures at the same point, one reading records and one recomputing,
        // must agree to 1e-13 relative.
        objective_fixture    f(c), recomputing(c, false);
        vector<double> const x = f.point();
        matrix<double> const J = f.jacobian(x), J_recomputed = recomputing.jacobian(x);
        size_t const         rows = J.rows();
        for (size_t i = 0; i < rows; ++i)
            for (size_t k = 0; k < f.u; ++k)
                EXPECT_NEAR(J(i, k), J_recomputed(i, k), 1e-13 * (1.0 + std::abs(J(i, k)))) << i << "," << k;
        vector<double>       up(rows), down(rows);
        for (size_t k = 0; k < f.u; ++k)
        {
            vector<double> xu = x, xd = x;
            // Steps of 1e-4 each way, with a tolerance of 1e-5·(1 + |fd|).
            xu[k] += 1e-4;
            xd[k] -= 1e-4;
            f.fit->residuals(xu, up);
            f.fit->residuals(xd, down);
            for (size_t i = 0; i < rows; ++i)
            {
                double const fd = (up[i] - down[i]) / 2e-4;
                EXPECT_NEAR(J(i, k), fd, 1e-5 * (1.0 + std::abs(fd))) << i << "," << k;
            }
        }
        // Asked at a point the residuals did not see, it refuses instead of reading stale volatilities.
        vector<double> other = x;
        // After the loop the residuals last saw a bumped point, and other differs from x as well,
        // so the call must throw.
        other[0] += 1.0;
        matrix<double> J2(rows, f.u, 0.0);
        EXPECT_THROW(f.fit->jacobian(other, J2), Error);
    }
}

TEST(calibration_ir_hjm_jacobian, bit_identical_across_back_ends)
{
    // The one-factor swaption case, built afresh inside each evaluation so no state carries over
    // between back ends.
    auto const c        = jacobian_cases()[1];
    auto const evaluate = [&] {
        objective_fixture    f(c);
        matrix<double> const J = f.jacobian(f.point());
        return std::vector<double>(J.data(), J.data() + J.size());
    };
    expect_same_on_every_back_end(evaluate);
}

// The recovery of a one-factor truth reaches the same fit with the analytic Jacobian, in fewer evaluations.
TEST(calibration_ir_hjm_jacobian, recovery_with_the_analytic_jacobian)
{
    calibration_ir_hjm const calibration(valuation, flat_curve(0.02),
                                         all_kinds({"1Y", "2Y", "3Y", "5Y", "7Y"}, "10Y", {"1Y", "2Y", "5Y"}), act365);
    // A one-factor truth with decay 0.03, volatility 0.009 and zero correlation.
    auto const                truth_set = truth({0.03}, {0.009}, 0.0);
    model_markovian_hjm const truth_model(*truth_set, valuation, {}, true, {});
    // Prices the targets with the truth model, so an exact fit exists to be recovered.
    auto const                surface = model_surface(calibration, truth_model);
    // Runs one calibration and returns the evaluation count parsed from the log, or -1 if no line
    // reports it.
    auto const                run     = [&](bool analytic, std::shared_ptr<parameter_markovian_hjm const>& fitted) {
        std::vector<std::string> lines;
        // Log lines are captured into lines, and the previous sink is restored after the
        // calibration.
        auto const previous = logger::set_sink([&lines](std::string const& l) { lines.push_back(l); });
        auto settings = std::make_shared<calibration_hjm_settings const>(
            1, std::vector<double>{0.001, 0.03}, std::vector<double>{0.0, 0.1}, MEAN_REVERSION_SPEED, true, 100,
            analytic, false, 1e-14, 100.0, true, true);
        fitted = calibration.calibrate(surface, correlation_of(1, 0.0), settings, {}, nullptr);
        logger::set_sink(previous);
        std::smatch match;
        std::regex const evaluations("residual evaluations: ([0-9]+)");
        for (auto const& l : lines)
            if (std::regex_search(l, match, evaluations))
                return std::stoi(match[1]);
        return -1;
    };
    std::shared_ptr<parameter_markovian_hjm const> differenced, analytic;
    int const with_differences = run(false, differenced);
    int const with_adjoints    = run(true, analytic);
    // A positive count confirms the log line was found for the analytic run.
    EXPECT_GT(with_adjoints, 0);
    EXPECT_LT(with_adjoints, with_differences);
    // Both the decay and the volatility must be recovered to within 1e-4 relative.
    for (double const d : analytic->decays())
        EXPECT_NEAR(d, 0.03, 1e-4 * 0.03);
    for (double const v : analytic->volatilities())
        EXPECT_NEAR(v, 0.009, 1e-4 * 0.009);
}
}  // namespace
}  // namespace quvira
