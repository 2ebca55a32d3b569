/*
 * Tests model_extended_cir against closed-form CIR results and Monte Carlo expectations. The
 * affine tests read -B and the constant of conditional_price from prices at two states and compare
 * them with the classic A and B. The structure tests check counts and the layout of the packed
 * decay, compensator and variance tables, round-trip them, and expect construction and calls to
 * throw Error with a given function, file and message. The step tests run propagate on normal
 * draws and check one-step moments, non-negativity of x + s, the discounting row update, and that
 * E[exp(-I)] reprices the curve.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "Core/error.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "extended_cir_test_support.h"

namespace quvira
{
using namespace extended_cir_test;

namespace
{
// The model's tables through its state-parameter block.
struct tables
{
    // Packed layout: decay at k·factors + f for each model date k, then one compensator per
    // simulation date, then one variance per simulation date and factor.
    std::vector<double> values;
    size_t              model_dates, factors, dates;
    // J is the number of simulation dates, which sizes the compensator block. It is not the number
    // of model dates.
    tables(model_extended_cir const& model, size_t J)
        : values(model.state_parameters_size()), model_dates(model.model_dates().size()),
          factors(model.number_of_factors()), dates(J)
    {
        EXPECT_EQ(model.get_state_parameters(values.data()), values.size());
    }
    double decay(size_t k, size_t f) const { return values[k * factors + f]; }
    double compensator(size_t j) const { return values[model_dates * factors + j]; }
    double variance(size_t j, size_t f) const { return values[model_dates * factors + dates + j * factors + f]; }
};

// -B(t, T) and the constant of the conditional price, from the prices at x = 0 and x = 1.
std::pair<double, double> price_line(model_extended_cir const& model, datetime const& t, datetime const& T)
{
    // Column p is one path: row 0 is the factor and row 1 is the discounting state. Because the
    // log price is linear in x, evaluating at x = 0 and x = 1 gives the constant (out[0]) and the
    // slope -B (out[1] - out[0]).
    matrix<double> states{{0.0, 1.0}, {0.0, 0.0}};
    vector<double> out(2);
    model.conditional_price(states, t, T, out);
    return {out[1] - out[0], out[0]};
}

// kappa 0.5, sigma 0.1, level 0.03 over three years, priced in one interval, in three model intervals
// (simulation dates) and in three parameter intervals: A and B are the classic ones each time.
TEST(model_extended_cir_affine, recursion_matches_the_closed_form_over_one_and_three_intervals)
{
    cir const    closed{0.5, 0.1, 0.03};
    double const tau = 3.0;
    struct layout
    {
        char const*           name;
        std::vector<datetime> simulation, parameter;
    };
    // The same three years split three ways: one interval, three yearly simulation steps, or extra
    // parameter dates inside a single simulation interval. Each split must reproduce the same A
    // and B.
    std::vector<layout> const layouts{
        {"one interval", every(3 * 365, 1), {valuation}},
        {"three simulation steps", every(365, 3), {valuation}},
        {"three parameter rows", every(3 * 365, 1), every(365, 2, 365)},
    };
    for (layout const& l : layouts)
    {
        parameter_extended_cir const p     = constant_parameter({0.5}, {0.1}, {0.03}, l.parameter);
        model_extended_cir const     model(p, valuation, l.simulation, false);
        auto const [slope, constant]       = price_line(model, valuation, l.simulation.back());
        EXPECT_NEAR(-slope, closed.B(tau), 1e-15) << l.name;
        // Exact equality: at the valuation date with x = 0, the conditional log price is zero.
        EXPECT_EQ(constant, 0.0) << l.name;  // the curve itself at the valuation date
        tables const t(model, l.simulation.size());
        // The compensator accumulated up to the last simulation date equals A(τ) - B(τ)·s + s·τ
        // for constant parameters.
        double const C = t.compensator(l.simulation.size() - 1);
        EXPECT_NEAR(C, closed.A(tau) - closed.B(tau) * 0.03 + 0.03 * tau, 2e-16) << l.name;
    }
}

// At a later t the constant is A(t, T) - A(0, T) + A(0, t) - B(t, T) s + (B(0, T) - B(0, t)) s.
TEST(model_extended_cir_affine, conditional_price_at_a_later_date)
{
    cir const                    closed{0.5, 0.1, 0.03};
    parameter_extended_cir const p     = constant_parameter({0.5}, {0.1}, {0.03});
    std::vector<datetime> const  dates = every(365, 5);
    model_extended_cir const     model(p, valuation, dates, false);
    double const                 t = 2.0, T = 5.0, s = 0.03;
    // With yearly dates, dates[2] and dates[5] are years 2 and 5, so T - t is 3.
    auto const [slope, constant]     = price_line(model, dates[2], dates[5]);
    EXPECT_NEAR(-slope, closed.B(T - t), 1e-15);
    double const expected = closed.A(T - t) - closed.A(T) + closed.A(t) - closed.B(T - t) * s +
                            (closed.B(T) - closed.B(t)) * s;
    EXPECT_NEAR(constant, expected, 1e-15);

    matrix<double> states{{0.01, -0.02}, {5.0, 5.0}};
    vector<double> out(2);
    // When t equals T, the log price is zero for any state, including the extreme discounting
    // value 5.
    model.conditional_price(states, dates[3], dates[3], out);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 0.0);
}

TEST(model_extended_cir_structure, counts_tables_and_round_trip)
{
    // Parameter dates before the first simulation date: the first variance integral covers (d0, d1] only.
    std::vector<datetime> const  parameter_dates{at_days(-200), at_days(100), at_days(400)};
    // The first parameter date lies before the valuation date, so the first interval is cut at the
    // valuation date.
    parameter_extended_cir const p     = constant_parameter({0.5, 0.2}, {0.1, 0.15}, {0.03, 0.01}, parameter_dates);
    std::vector<datetime> const  dates = every(73, 5);
    model_extended_cir           model(p, valuation, dates, false);
    EXPECT_EQ(model.number_of_factors(), 2u);
    EXPECT_EQ(model.number_of_states(), 3u);
    EXPECT_EQ(model.discounting_index(), 2u);
    size_t const n = model.model_dates().size();
    ASSERT_EQ(n, 9u);  // six simulation dates and three parameter dates
    // Decay for 9 model dates and 2 factors gives 18 values, plus 6 compensators and 6·2
    // variances, for 36 in all.
    ASSERT_EQ(model.state_parameters_size(), n * 2 + 6 + 6 * 2);

    tables const t(model, dates.size());
    // Entries for the valuation date itself are zero, since no time has elapsed.
    EXPECT_EQ(t.variance(0, 0), 0.0);
    EXPECT_EQ(t.compensator(0), 0.0);
    double const kappa[] = {0.5, 0.2}, sigma[] = {0.1, 0.15};
    double const tau     = 73.0 / 365.0;
    for (size_t j = 1; j < dates.size(); ++j)
        for (size_t f = 0; f < 2; ++f)
        {
            // k is the position of simulation date j among the model dates; the decay table is
            // indexed by model date.
            size_t const k = static_cast<size_t>(std::find(model.model_dates().begin(), model.model_dates().end(),
                                                           dates[j]) - model.model_dates().begin());
            // Variance times decay over 4 must equal σ²(1 - e^(-κτ))/(4κ), the step scale c used
            // in the moment test. For κ = 0.5 and τ = 0.2, that is about 0.0475·σ².
            EXPECT_NEAR(t.variance(j, f) * t.decay(k, f) / 4,
                        sigma[f] * sigma[f] * -std::expm1(-kappa[f] * tau) / (4 * kappa[f]), 1e-16)
                << j << " " << f;
        }

    std::vector<double> again(t.values.size());
    EXPECT_EQ(model.set_state_parameters(t.values.data()), t.values.size());
    model.get_state_parameters(again.data());
    EXPECT_EQ(again, t.values);

    // Calibration mode leaves 4·2 entries, with no compensator or variance block.
    model_extended_cir const only(p, valuation, dates, true);
    EXPECT_EQ(only.state_parameters_size(), 4u * 2);
}

// One quarter from three starts (at the level, above it, and at zero): the mean and variance of the exact
// transition, with 2, 0.22 and 0.08 degrees of freedom (below one the quadratic-exponential law, both of its
// branches), and never below zero.
TEST(model_extended_cir_step, moments_of_one_step_and_the_discounting_row)
{
    double const kappa = 0.5, s = 0.04, tau = 0.25;
    for (double const sigma : {0.2, 0.6, 1.0})
    {
        parameter_extended_cir const p     = constant_parameter({kappa}, {sigma}, {s});
        std::vector<datetime> const  dates{valuation, at_days(365 * tau)};
        model_extended_cir const     model(p, valuation, dates, false);
        size_t const                 paths = 200000, starts = 3;
        std::mt19937_64              engine(11);
        std::normal_distribution<double> normal;
        matrix<double>                   current(2, paths), previous, normals(1, paths);
        // Starts cycle by path index mod 3. A start of -s puts the rate x + s at exactly zero.
        double const                     x0[] = {0.0, 0.03, -s};
        for (size_t p_ = 0; p_ < paths; ++p_)
        {
            current(0, p_) = x0[p_ % starts];
            current(1, p_) = 0.25;
            normals(0, p_) = normal(engine);
        }
        matrix<double> const entry = current;
        model.propagate(change_of_measure(), 1, normals, previous, current);
        EXPECT_EQ(previous.rows(), 2u);
        // Propagate copies the entry states into previous, resizing it to the state count.
        EXPECT_TRUE(std::equal(entry.begin(), entry.end(), previous.begin()));

        // Example for σ = 0.2: e = exp(-0.125) ≈ 0.8825 and c ≈ 0.04·0.1175/2 ≈ 0.00235.
        double const e     = std::exp(-kappa * tau), c = sigma * sigma * (1 - e) / (4 * kappa);
        double const delta = 4 * kappa * s / (sigma * sigma);
        double const compensator = tables(model, 2).compensator(1);
        for (size_t start = 0; start < starts; ++start)
        {
            // Noncentrality of the scaled chi-square. For the start at 0 with σ = 0.2, λ ≈
            // 0.04·0.8825/0.00235 ≈ 15.
            double const lambda = (x0[start] + s) * e / c;
            double       sum = 0.0, squares = 0.0, fourth = 0.0, lowest = 0.0, discounting = 0.0;
            size_t       count = 0;
            // The mean is in x: the exact mean of x + s, minus s.
            double const mean  = e * (x0[start] + s) + c * delta - s;
            for (size_t p_ = start; p_ < paths; p_ += starts, ++count)
            {
                double const d = current(0, p_) - mean;
                sum += d;
                squares += d * d;
                fourth += d * d * d * d;
                lowest = std::min(lowest, current(0, p_) + s);
                // The discounting row must rise by the trapezoid 0.5·τ·(x_before + x_after) plus
                // the step's compensator, to rounding.
                discounting = std::max(discounting, std::abs(current(1, p_) - (0.25 + 0.5 * tau * (current(0, p_) +
                                                                                          x0[start]) + compensator)));
            }
            EXPECT_LE(discounting, 1e-15) << sigma << " " << start;
            // Exact variance 2c²(δ + 2λ). For σ = 0.2 and the start at 0, this is about 5.5e-6 · 2
            // · 32 ≈ 3.5e-4.
            double const variance = c * c * 2 * (delta + 2 * lambda);
            double const m = sum / count, v = squares / count;
            EXPECT_NEAR(m, 0.0, 3 * std::sqrt(v / count)) << sigma << " " << start;
            // The standard error of the sample variance is estimated from the fourth central
            // moment.
            EXPECT_NEAR(v, variance, 3 * std::sqrt((fourth / count - v * v) / count)) << sigma << " " << start;
            // Lowest starts at 0, so it only goes negative if some path has x + s below zero.
            EXPECT_GE(lowest, 0.0) << sigma << " " << start;
        }
    }
}

// kappa 0.5, sigma 0.1, level 0.03, ten years in 40 steps: E[exp(-I)] = 1 at 1, 5 and 10 years.
TEST(model_extended_cir_step, discounting_reprices_the_curve)
{
    for (double sigma : {0.1, 1e-15})
    {
        parameter_extended_cir const p     = constant_parameter({0.5}, {sigma}, {0.03});
        // Quarterly steps, so k = 4, 20 and 40 are years 1, 5 and 10.
        std::vector<datetime> const  dates = every(365.0 / 4, 40);
        model_extended_cir const     model(p, valuation, dates, false);
        size_t const                 paths = 100000;
        std::mt19937_64              engine(5);
        std::normal_distribution<double> normal;
        matrix<double>                   current(2, paths), previous, normals(1, paths);
        for (size_t k = 1; k <= 40; ++k)
        {
            for (double& z : normals)
                z = normal(engine);
            model.propagate(change_of_measure(), k, normals, previous, current);
            if (k != 4 && k != 20 && k != 40)
                continue;
            double sum = 0.0, squares = 0.0, farthest = 0.0;
            for (size_t p_ = 0; p_ < paths; ++p_)
            {
                double const v = std::exp(-current(1, p_));
                sum += v;
                squares += v * v;
                farthest = std::max(farthest, std::abs(v - 1.0));
            }
            // The max keeps rounding from giving a negative variance in the square root.
            double const m = sum / paths, error = std::sqrt(std::max(0.0, squares / paths - m * m) / paths);
            EXPECT_NEAR(m, 1.0, 3 * error + 1e-15) << sigma << " " << k;
            // Without volatility every path is the curve itself.
            if (sigma < 1e-6)
            {
                EXPECT_LT(farthest, 1e-14) << k;
            }
        }
    }
}

// Levels that move over time, also inside a step, with speeds 0.2 to 1.5 and one or two factors, on
// quarterly steps to ten years, with antithetic normals. E[exp(-I)] = 1 at every year (to 1e-10 without
// volatility), and at 3 years, after a change of level, exp(-I(3) + conditional price(3, 7)) has the
// mean of exp(-I(7)), path by path.
TEST(model_extended_cir_step, discounting_reprices_the_curve_when_the_levels_move)
{
    struct shift_path
    {
        char const*                      name;
        std::vector<double>              kappa;
        // For example, in "rising at 2 years" the level is 0.03 up to day 730 and 0.05 after it.
        std::vector<std::vector<double>> levels;  // row r holds up to days[r], the last one beyond
        std::vector<double>              days;
    };
    std::vector<shift_path> const paths_of_levels{
        {"constant", {0.5}, {{0.03}}, {0}},
        {"rising at 2 years", {0.5}, {{0.03}, {0.05}}, {730, 3650}},
        {"falling at 2 years", {0.5}, {{0.05}, {0.01}}, {730, 3650}},
        {"changing inside steps", {1.5}, {{0.02}, {0.05}, {0.03}}, {770, 1836, 3650}},
        {"two factors, one rising, one falling", {0.2, 1.0}, {{0.01, 0.04}, {0.03, 0.02}}, {1000, 3650}},
    };
    std::vector<datetime> const dates = every(365.0 / 4, 40);
    // In quarters, t = 12 and T = 28 are years 3 and 7. Half is the number of antithetic pairs.
    size_t const                t = 12, T = 28, half = 4000;
    for (double sigma : {1e-9, 0.1})
        for (shift_path const& row : paths_of_levels)
        {
            size_t const          F = row.kappa.size();
            std::vector<datetime> shift_dates;
            for (double d : row.days)
                shift_dates.push_back(at_days(d));
            matrix<double> correlation(F, F), levels(row.levels.size(), F);
            for (size_t f = 0; f < F; ++f)
                correlation(f, f) = 1.0;
            for (size_t r = 0; r < row.levels.size(); ++r)
                for (size_t f = 0; f < F; ++f)
                    levels(r, f) = row.levels[r][f];
            // Speeds and volatilities have one row at the valuation date; only the levels change,
            // on shift_dates.
            parameter_extended_cir const p(hjm_test::rows_of(row.kappa, 1),
                                           hjm_test::rows_of(std::vector<double>(F, sigma), 1), levels, correlation,
                                           {valuation}, {valuation}, shift_dates,
                                           std::make_shared<day_count_convention const>());
            model_extended_cir const         model(p, valuation, dates, false);
            std::mt19937_64                  engine(7);
            std::normal_distribution<double> normal;
            matrix<double>                   current(F + 1, 2 * half), previous, normals(F, 2 * half);
            vector<double>                   price(2 * half), priced_at_t(2 * half);
            // For σ = 1e-9, a fixed 1e-10 tolerance with no error term. Otherwise three standard
            // errors with no fixed slack.
            double const tolerance = sigma < 1e-6 ? 1e-10 : 0.0, sigmas = sigma < 1e-6 ? 0.0 : 3.0;
            for (size_t k = 1; k <= T + 12; ++k)
            {
                for (size_t f = 0; f < F; ++f)
                    for (size_t q = 0; q < half; ++q)
                        normals(f, half + q) = -(normals(f, q) = normal(engine));
                model.propagate(change_of_measure(), k, normals, previous, current);
                double const* I = current.data() + F * 2 * half;
                if (k == t)
                {
                    // At year 3 each path is priced to year 7. exp(-I(3) + log price) must match
                    // exp(-I(7)) on average along the same paths.
                    model.conditional_price(current, dates[t], dates[T], price);
                    for (size_t q = 0; q < 2 * half; ++q)
                        priced_at_t[q] = std::exp(-I[q] + price[q]);
                }
                if (k == T)
                {
                    // Pairs of antithetic differences, so the error reflects the pairing.
                    pair_estimate difference;
                    for (size_t q = 0; q < half; ++q)
                        difference.add(std::exp(-I[q]) - priced_at_t[q],
                                       std::exp(-I[half + q]) - priced_at_t[half + q]);
                    EXPECT_NEAR(difference.mean(), 0.0, sigmas * difference.error() + tolerance)
                        << row.name << ", sigma " << sigma << ", conditional price";
                }
                if (k % 4 != 0)
                    continue;
                pair_estimate discount;
                for (size_t q = 0; q < half; ++q)
                    discount.add(std::exp(-I[q]), std::exp(-I[half + q]));
                EXPECT_NEAR(discount.mean(), 1.0, sigmas * discount.error() + tolerance)
                    << row.name << ", sigma " << sigma << ", year " << k / 4 << ", error " << discount.error();
            }
        }
}

TEST(model_extended_cir_structure, refusals)
{
    // Build must throw Error with the expected function name, file tag and message fragment.
    // Returning normally records a failure.
    auto const expect_refusal = [](auto build, char const* function, std::string const& fragment) {
        try
        {
            build();
            ADD_FAILURE() << fragment;
        }
        catch (Error const& e)
        {
            EXPECT_EQ(e.function(), function) << fragment;
            EXPECT_EQ(e.file(), "Zivuzevad/models/model_extended_cir") << fragment;
            EXPECT_NE(e.message().find(fragment), std::string::npos) << e.message();
        }
    };
    std::vector<datetime> const dates = every(30, 3);
    struct bad
    {
        double      kappa, sigma, shift;
        std::string fragment;
    };
    // Each case breaks one input: zero volatility, negative speed, negative shift, or a NaN speed.
    // All are refused in initialize.
    for (bad const& b : {bad{0.5, 0.0, 0.03, "volatilities (0, 0) is 0"}, bad{-0.1, 0.1, 0.03, "speeds (0, 0) is -0.1"},
                         bad{0.5, 0.1, -0.01, "shifts (0, 0) is -0.01"},
                         bad{NAN, 0.1, 0.03, "mean_reversion_speeds (0, 0) is nan"}})
    {
        parameter_extended_cir const p = constant_parameter({b.kappa}, {b.sigma}, {b.shift});
        expect_refusal([&] { model_extended_cir(p, valuation, dates, false); }, "initialize", b.fragment);
    }
    parameter_extended_cir const p = constant_parameter({0.5}, {0.1}, {0.03});
    // Early starts before the valuation date; unordered repeats day 10.
    std::vector<datetime> const  early{at_days(-1), at_days(10)}, unordered{valuation, at_days(10), at_days(10)};
    expect_refusal([&] { model_extended_cir(p, valuation, early, false); }, "initialize", "before the valuation date");
    expect_refusal([&] { model_extended_cir(p, valuation, unordered, false); }, "initialize", "increase strictly");

    // The calibration-mode model refuses propagate and conditional_price. The simulation-mode
    // model refuses t before the valuation date and step 4.
    model_extended_cir const only(p, valuation, dates, true), model(p, valuation, dates, false);
    matrix<double>           states(2, 1), previous, normals(1, 1);
    vector<double>           out(1);
    expect_refusal([&] { only.propagate(change_of_measure(), 1, normals, previous, states); }, "propagate",
                   "valuation date only");
    expect_refusal([&] { only.conditional_price(states, dates[1], dates[2], out); }, "conditional_price",
                   "valuation date only");
    expect_refusal([&] { model.conditional_price(states, at_days(-5), dates[2], out); }, "conditional_price",
                   "valuation date <= t <= T");
    expect_refusal([&] { model.propagate(change_of_measure(), 4, normals, previous, states); }, "propagate",
                   "step 4 does not join");
}
}  // namespace
}  // namespace quvira
