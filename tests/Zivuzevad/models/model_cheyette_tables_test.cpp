/*
 * Checks the Cheyette model's bookkeeping: state and factor counts in the full and reduced
 * layouts, the model dates each layout keeps, and the variance, average volatility and average
 * skew tables read by date. It also covers the refresh of those tables through fill(), the density
 * quadrature, and the local volatility with its cap. The tables derive from the inner HJM model's
 * incremental volatility sv and the skew rows, so the expectations are written in those terms. A
 * date outside the tables makes variance return -1, while the average lookups throw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cheyette_test_support.h"
#include "support/expect_error.h"

namespace quvira
{
using namespace cheyette_test;
using hjm_test::at;

namespace
{
// Path that the model's Error reports, shared by the expect_error_at checks below.
char const* const model_file = "Zivuzevad/models/model_cheyette";

TEST(model_cheyette_counts, states_factors_and_discounting_row)
{
    struct
    {
        size_t factors;
        bool   reduced;
        size_t states, discounting;
    } const cases[] = {{1, false, 4, 3}, {1, true, 2, 3}, {2, false, 10, 8}, {2, true, 4, 8}};
    for (auto const& c : cases)
    {
        setup const s(std::vector<double>(c.factors, 0.03), std::vector<double>(c.factors, 0.01), 0.5, {1.0},
                      {valuation}, 0.0, hjm_test::yearly(2));
        auto const  model = s.make(c.reduced);
        EXPECT_EQ(model->number_of_factors(), c.factors);
        EXPECT_EQ(model->number_of_states(), c.states);
        EXPECT_EQ(model->discounting_index(), c.discounting);
        // 16 in every case, whatever the factors or layout.
        EXPECT_EQ(model->root_size(), 16u);
    }
}

TEST(model_cheyette_model_dates, reduced_and_full)
{
    // Skew dates at 1y and 3y, against yearly simulation dates up to 2y.
    setup const later(std::vector<double>{0.03}, {0.01}, 0.0, {1.0, 2.0}, {at(1), at(3)}, 0.0, hjm_test::yearly(2));
    // Reduced keeps valuation plus the skew dates; full also merges in the simulation dates, so
    // year 2 appears.
    EXPECT_EQ(later.make(true)->model_dates(), (std::vector<datetime>{valuation, at(1), at(3)}));
    EXPECT_EQ(later.make(false)->model_dates(), (std::vector<datetime>{valuation, at(1), at(2), at(3)}));
    setup const from_valuation(std::vector<double>{0.03}, {0.01}, 0.0, {1.0, 2.0}, {valuation, at(3)}, 0.0,
                               hjm_test::yearly(2));
    // A skew date on the valuation date is not repeated.
    EXPECT_EQ(from_valuation.make(true)->model_dates(), (std::vector<datetime>{valuation, at(3)}));
}

// Skew rows 0.5 up to the valuation date, -1.5 on (0, 1.5y], 2.5 after: the simulation dates 1y and 2y
// fall under different rows, which only a lookup by date finds.
TEST(model_cheyette_tables, variance_averages_and_skews_by_date)
{
    setup const s(std::vector<double>{0.03}, {0.01}, 0.0, {0.5, -1.5, 2.5}, {valuation, at(1.5), at(3)}, 0.0,
                  hjm_test::yearly(4));
    auto const            model = s.make();
    matrix<double> const& sv    = model->hjm_model()->incremental_volatility_sv();
    // Steps ending at years 1, 2 and 3.
    double const          v1 = sv(1, 0), v2 = sv(2, 0), v3 = sv(3, 0);

    // Nothing has accrued at valuation; the average skew there is the first row's.
    EXPECT_EQ(model->variance(valuation), 0.0);
    EXPECT_EQ(model->average_volatility(valuation), 0.0);
    EXPECT_EQ(model->average_skew(valuation), 0.5);

    // Year 1 falls under -1.5, so the variance is (1.5 v1)^2 and the average skew is its absolute
    // value, 1.5.
    EXPECT_NEAR(model->variance(at(1)), std::pow(1.5 * v1, 2), 1e-18);
    EXPECT_NEAR(model->average_volatility(at(1)), 1.5 * v1, 1e-16);
    EXPECT_NEAR(model->average_skew(at(1)), 1.5, 1e-14);

    // Years 2 and 3 fall under 2.5, and the variance accumulates across steps.
    double const V3 = std::pow(1.5 * v1, 2) + std::pow(2.5 * v2, 2) + std::pow(2.5 * v3, 2);
    EXPECT_NEAR(model->variance(at(3)), V3, 1e-17);
    // The average skew is the square root of the variance over the sum of sv^2, an RMS of |skew|
    // weighted by sv^2.
    EXPECT_NEAR(model->average_skew(at(3)), std::sqrt(V3 / (v1 * v1 + v2 * v2 + v3 * v3)), 1e-14);

    // Half a year is not a simulation date: variance returns -1 here rather than throwing, unlike
    // the two averages.
    EXPECT_EQ(model->variance(at(0.5)), -1.0);
    testing::expect_error_at([&] { model->average_skew(at(0.5)); },
                             {"average_skew", model_file, 171, "is not one of the 5 simulation dates"});
    testing::expect_error_at([&] { model->average_volatility(at(5)); },
                             {"average_volatility", model_file, 171, "is not one of the 5 simulation dates"});

    setup const none(std::vector<double>{0.03}, {0.01}, 0.0, {1.0}, {valuation}, 0.0, {});
    // With no simulation dates, variance at valuation also returns -1.
    EXPECT_EQ(none.make()->variance(valuation), -1.0);
    testing::expect_error_at(
        [] {
            setup const no_skew(std::vector<double>{0.03}, {0.01}, 0.0, {}, {}, 0.0, hjm_test::yearly(1));
            // Empty skew rows are refused at initialize.
            no_skew.make();
        },
        {"initialize", model_file, 61, "no skew dates"});
}

// The reduced layout holds only the skew dates: a simulation date between two of them still falls under the later
// one's row, as in the full layout, so calibration and simulation read one model.
TEST(model_cheyette_tables, reduced_layout_reads_the_skew_dates_as_the_full_one)
{
    // Quarterly dates put simulation dates between the skew dates, where the reduced layout has no
    // entry of its own.
    setup const s(std::vector<double>{0.03}, {0.01}, 0.0, {0.5, -1.5, 2.5}, {valuation, at(1.5), at(3)}, 0.0,
                  cheyette_test::quarterly(4));
    auto const  reduced = s.make(true), full = s.make(false);
    for (datetime const& t : s.dates)
    {
        EXPECT_DOUBLE_EQ(reduced->variance(t), full->variance(t)) << t.to_string();
        if (!(t == valuation))
        {
            EXPECT_DOUBLE_EQ(reduced->average_skew(t), full->average_skew(t)) << t.to_string();
        }
    }
}

// After the HJM values change in place, fill() brings both tables along.
TEST(model_cheyette_tables, fill_follows_the_parameter)
{
    setup const s(std::vector<double>{0.03}, {0.01}, 0.0, {2.0}, {valuation}, 0.0, hjm_test::yearly(2));
    auto const  model  = s.make(true);
    double const before = model->variance(at(2));
    // Volatilities are raised in place from 0.01 to 0.02; the cached tables keep the old values
    // until fill().
    const_cast<matrix<double>&>(s.parameter->parameters()->volatilities()).fill(0.02);
    EXPECT_EQ(model->variance(at(2)), before);
    model->fill();
    // Doubling the volatility quadruples the variance.
    EXPECT_NEAR(model->variance(at(2)), 4.0 * before, 1e-15);
}

TEST(model_cheyette_density, forwards_to_the_kronrod_sets)
{
    setup const    s(std::vector<double>{0.03}, {0.01}, 0.0, {20.0}, {valuation}, 0.0, hjm_test::yearly(5));
    auto const     model = s.make(true);
    // The variance at year 5 sets the spread of the density.
    double const   V     = model->variance(at(5));
    vector<double> w(31), z(31);
    // Fills 31 weights and nodes.
    model->density(w, z, V);
    double total = 0.0, inverse_mean = 0.0;
    for (size_t i = 0; i < 31; ++i)
    {
        total += w[i];
        inverse_mean += w[i] / z[i];
    }
    // The weights sum to one.
    EXPECT_NEAR(total, 1.0, 1e-14);
    // The weighted mean of 1/z matches expm1(V) = e^V - 1 to 1e-6.
    EXPECT_NEAR(inverse_mean / std::expm1(V), 1.0, 1e-6);
}

// Step 1 of dates {0, 1y, 2y} with skew b on (0, 1y]: dv = |b| sv(1) = sqrt(V), and the cap lies five standard
// deviations of log f above 1, exp(5 sqrt(V)) (the step's cap).
TEST(model_cheyette_volatility, branches_caps_and_guards)
{
    // x runs from below -1, where 1 + x turns negative, up to 1e6, which reaches the cap.
    vector<double> const x{-3.0, 0.0, 0.5, 1e6};
    vector<double> const y{0.0, 0.02};
    struct
    {
        double skew, long_term_level;
        bool   use_integral_decay;
    } const cases[] = {{1.5, 0.0, false}, {1.5, 0.4, false}, {-0.8, 0.4, false}, {1.5, 0.0, true}};
    for (auto const& c : cases)
    {
        setup const s(std::vector<double>{0.03}, {0.01}, 0.0, {c.skew}, {at(1)}, c.long_term_level,
                      hjm_test::yearly(2));
        // With integral decay on, k becomes (1 - e^{-0.03}) / 0.03 ≈ 0.9851.
        auto const     model = s.make(false, c.use_integral_decay);
        matrix<double> out(2, 4);
        // Step 1 on a grid of two y rows by four x columns.
        model->volatility(1, x, y, out);

        double const V  = model->variance(at(1));
        double const dv = std::abs(c.skew) * model->hjm_model()->incremental_volatility_sv()(1, 0);
        double const cap = std::exp(5.0 * std::sqrt(V));
        double       k   = c.long_term_level;
        if (c.use_integral_decay)
            k = -std::expm1(-0.03) / 0.03;
        for (size_t l = 0; l < 2; ++l)
            for (size_t j = 0; j < 4; ++j)
            {
                // Without k, the factor is the signed 1 + x; with k it is |x + 1 + y k / b|. Both
                // are capped at exp(5 sqrt(V)).
                double const expected = k == 0.0 ? dv * std::min(1.0 + x[j], cap)
                                                 : dv * std::min(std::abs(x[j] + 1.0 + y[l] * k / c.skew), cap);
                EXPECT_NEAR(out(l, j), expected, 1e-15) << "skew " << c.skew << " k " << k << " at " << l << ", " << j;
            }
        if (k == 0.0)
        {
            // At x = -3 and k = 0, 1 + x = -2, so the volatility is negative there.
            EXPECT_LT(out(0, 0), 0.0);
        }
    }

    // A zero skew on the step divides nothing: no NaN even at y = 0.
    setup const    flat(std::vector<double>{0.03}, {0.01}, 0.0, {1.0, 0.0}, {at(1), at(2)}, 0.4, hjm_test::yearly(2));
    matrix<double> out(2, 4);
    // Step 2 falls under the zero skew on (1y, 2y].
    flat.make()->volatility(2, x, y, out);
    for (double v : out)
        EXPECT_NEAR(v, 0.0, 1e-9);  // the step adds no variance, up to rounding

    matrix<double> wrong(2, 3);
    // Four x columns against three: the expression evaluator reports the mismatch.
    testing::expect_error_at([&] { flat.make()->volatility(1, x, y, wrong); },
                             {"run", "Vectorization\\expressions/expressions_evaluator", 30,
                              "expression has diferrent size 4 than destination 3"});
}
}  // namespace
}  // namespace quvira
