/*
 * Checks how the lognormal equity and FX hybrids cut the caller's correlation matrix, with rate
 * factors first and then asset factors, into an asset block, an asset-rate block and the HJM rate
 * correlation, along with the signs each one receives. It also checks how the FX hybrid merges the
 * domestic and foreign HJM parameter rows onto the union of their dates, and that the base
 * constructor takes over moved blocks without copying. The remaining tests check that malformed
 * matrices and parameter sets fail with errors naming the function, file and message. The helpers
 * build matrices from nested rows and uncorrelated single-date HJM sets.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "hybrid_test_support.h"
#include "support/expect_error.h"
#include "Zivuzevad/hybrids/lognormal_equity_with_mhjm_ir.h"
#include "Zivuzevad/hybrids/lognormal_fx_with_mhjm_ir.h"

namespace quvira
{
using namespace hybrid_test;

namespace
{
using rows = std::vector<std::vector<double>>;

// The column count comes from the first row, and an empty list gives a 0 by 0 matrix.
matrix<double> of(rows const& r)
{
    matrix<double> m(r.size(), r.empty() ? 0 : r.front().size());
    for (size_t i = 0; i < r.size(); ++i)
        for (size_t j = 0; j < r[i].size(); ++j)
            m(i, j) = r[i][j];
    return m;
}

// Compares exactly, not within a tolerance; expected must have at least one row because its front
// is read.
void expect_matrix(matrix<double> const& actual, rows const& expected)
{
    ASSERT_EQ(actual.rows(), expected.size());
    ASSERT_EQ(actual.columns(), expected.front().size());
    for (size_t i = 0; i < expected.size(); ++i)
        for (size_t j = 0; j < expected[i].size(); ++j)
            EXPECT_EQ(actual(i, j), expected[i][j]) << i << "," << j;
}

// Every factor gets decay 0.1 and volatility 0.01, with the factors uncorrelated and both dates
// set to the valuation date.
std::shared_ptr<parameter_markovian_hjm const> flat(size_t factors, parameter_markovian_hjm_type type = MEAN_REVERSION_SPEED)
{
    return hjm({std::vector<double>(factors, 0.1)}, {std::vector<double>(factors, 0.01)}, unit_correlation(factors, 0.0),
               {valuation}, {valuation}, type);
}

// Exposes the protected constructor that takes the blocks over.
struct taking_over : lognormal_model_with_mhjm_ir
{
    // b is the asset-rate block and a the asset block, as the storage check in the third test
    // shows.
    taking_over(std::shared_ptr<parameter_markovian_hjm const> const& p, matrix<double>&& b, matrix<double>&& a)
        : lognormal_model_with_mhjm_ir(valuation, p, std::move(b), std::move(a))
    {
    }
};

constexpr char const* base_file = "Zivuzevad/hybrids/lognormal_model_with_mhjm_ir";
}  // namespace

TEST(lognormal_hybrids_blocks, equity_and_fx_cut_the_caller_matrix_with_their_signs)
{
    double const r = 0.3, a = 0.2, b = -0.4, c = 0.5;
    // With one rate factor the asset block is the lower-right entry, and the asset-rate entry
    // comes negated.
    lognormal_equity_with_mhjm_ir const equity(valuation, of({{1, r}, {r, 1}}), flat(1));
    expect_matrix(equity.correlation_asset(), {{1}});
    expect_matrix(equity.correlation_asset_ir(), {{-r}});

    // The caller's order is domestic, foreign, FX: the domestic-FX entry b is negated while the
    // foreign-FX entry c is kept, and the domestic-foreign entry a is negated in the rate
    // correlation.
    lognormal_fx_with_mhjm_ir const fx(valuation, of({{1, a, b}, {a, 1, c}, {b, c, 1}}), flat(1), flat(1));
    expect_matrix(fx.correlation_asset(), {{1}});
    expect_matrix(fx.correlation_asset_ir(), {{-b, c}});
    expect_matrix(fx.ir_parameters()->correlation(), {{1, -a}, {-a, 1}});

    // Two equity factors: the asset block is read transposed and every asset-rate entry negated.
    lognormal_equity_with_mhjm_ir const two(valuation, of({{1, 0.1, 0.2}, {0.7, 1, 0.3}, {0.8, 0.6, 1}}), flat(1));
    // The caller's (2,1) entry, 0.6, becomes asset entry (0,1) and its (1,2) entry, 0.3, becomes
    // (1,0); the asset-rate entries are taken from row 0 above the diagonal.
    expect_matrix(two.correlation_asset(), {{1, 0.6}, {0.3, 1}});
    expect_matrix(two.correlation_asset_ir(), {{-0.1}, {-0.2}});

    // A rate block that is not symmetric: the lower triangle, except the domestic-foreign pairs, which
    // come negated from above the diagonal (one domestic, two foreign factors).
    lognormal_fx_with_mhjm_ir const skew(valuation,
                                         of({{1, 0.11, 0.12, 0.13}, {0.21, 1, 0.23, 0.24}, {0.31, 0.32, 1, 0.34},
                                             {0.41, 0.42, 0.43, 1}}),
                                         flat(1), flat(2));
    // The foreign pair comes from below the diagonal, 0.32 and not 0.23, while 0.11 and 0.12 come
    // from row 0 and are negated; in the last column only the domestic 0.13 is negated.
    expect_matrix(skew.ir_parameters()->correlation(), {{1, -0.11, -0.12}, {-0.11, 1, 0.32}, {-0.12, 0.32, 1}});
    expect_matrix(skew.correlation_asset_ir(), {{-0.13, 0.24, 0.34}});
    EXPECT_EQ(skew.ir_parameters_domestic()->number_of_factors(), 1u);
    EXPECT_EQ(skew.ir_parameters_foreign()->number_of_factors(), 2u);
}

TEST(lognormal_hybrids_blocks, fx_merges_the_parameter_rows_on_interleaved_dates)
{
    // The merged rows take, for each date, the value of the first own date at or after it, and the
    // last value past the end; so at d1 the domestic decay is already 0.3 and the domestic
    // volatility already 0.04.
    auto const d = grid({0, 200, 400, 700});
    // Domestic decays on d0 and d2, foreign on d1; volatilities on d0, d3 and on d0, d1.
    auto const domestic = hjm({{0.1}, {0.3}}, {{0.01}, {0.04}}, unit_correlation(1, 0.0), {d[0], d[2]}, {d[0], d[3]});
    auto const foreign  = hjm({{0.2}}, {{0.02}, {0.03}}, unit_correlation(1, 0.0), {d[1]}, {d[0], d[1]});
    lognormal_fx_with_mhjm_ir const fx(valuation, unit_correlation(3, 0.0), domestic, foreign);
    auto const&                     merged = *fx.ir_parameters();
    EXPECT_EQ(merged.decays_dates(), (std::vector<datetime>{d[0], d[1], d[2]}));
    expect_matrix(merged.decays(), {{0.1, 0.2}, {0.3, 0.2}, {0.3, 0.2}});
    EXPECT_EQ(merged.volatilities_dates(), (std::vector<datetime>{d[0], d[1], d[3]}));
    expect_matrix(merged.volatilities(), {{0.01, 0.02}, {0.04, 0.03}, {0.04, 0.03}});
    // The merged set takes the domestic day count.
    EXPECT_EQ(merged.day_convention(), domestic->day_convention());
}

TEST(lognormal_hybrids_blocks, the_base_takes_the_blocks_over)
{
    matrix<double> b = of({{-0.2}}), a = of({{1}});
    // The pointer is kept to show that the asset block is moved, not copied.
    double const*  storage = a.data();
    taking_over const hybrid(flat(1), std::move(b), std::move(a));
    EXPECT_EQ(hybrid.correlation_asset().data(), storage);
    EXPECT_TRUE(hybrid.correlation_asset().owner());
    // The sources are left empty and still usable.
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(b.size(), 0u);
    // Assigning to a moved-from matrix gives a working matrix again.
    a = of({{2, 3}});
    EXPECT_EQ(a(0, 1), 3.0);
}

TEST(lognormal_hybrids_blocks, bad_inputs_are_named)
{
    using testing::expect_error_at;
    char const* equity = "lognormal_equity_with_mhjm_ir";
    char const* fx     = "lognormal_fx_with_mhjm_ir";
    // Fewer rows than rate factors used to wrap the asset count round.
    expect_error_at([&] { lognormal_equity_with_mhjm_ir(valuation, unit_correlation(1, 0.0), flat(2)); },
                    {equity, base_file, 97, "the correlation matrix has 1 rows for 2 rate factors"});
    // Rows must exceed the rate factors: two rows for two factors leave no asset factor.
    expect_error_at([&] { lognormal_equity_with_mhjm_ir(valuation, unit_correlation(2, 0.0), flat(2)); },
                    {equity, base_file, 97, "the correlation matrix has 2 rows for 2 rate factors"});
    expect_error_at([&] { lognormal_fx_with_mhjm_ir(valuation, matrix<double>(3, 4), flat(1), flat(1)); },
                    {fx, base_file, 93, "must be square, but it has 3 rows and 4 columns"});
    expect_error_at([&] { lognormal_equity_with_mhjm_ir(valuation, unit_correlation(2, 0.0), nullptr); },
                    {equity, base_file, 83, "the rate HJM parameter set is missing"});
    expect_error_at([&] { lognormal_fx_with_mhjm_ir(valuation, unit_correlation(3, 0.0), flat(1), nullptr); },
                    {fx, base_file, 83, "the foreign HJM parameter set is missing"});

    // Checks that compare the domestic and foreign sets raise their errors in the FX class's own
    // file.
    char const* fx_file = "Zivuzevad/hybrids/lognormal_fx_with_mhjm_ir";
    // One set uses mean reversion speeds and the other piecewise decays, so their model types
    // differ.
    expect_error_at([&] { lognormal_fx_with_mhjm_ir(valuation, unit_correlation(3, 0.0), flat(1), flat(1, PIECEWISE_DECAY)); },
                    {fx, fx_file, 79, "different model types (0 and 1)"});
    auto const calendar = std::make_shared<quvira::calendar const>(true, std::vector<datetime>{});
    // Same numbers as flat(1), but with an ACT_365F convention on its own calendar, which the FX
    // hybrid takes as a different day count.
    auto const other    = std::make_shared<parameter_markovian_hjm const>(
        matrix<double>(1, 1, 0.1), matrix<double>(1, 1, 0.01), unit_correlation(1, 0.0), std::vector<datetime>{valuation},
        std::vector<datetime>{valuation}, std::make_shared<day_count_convention const>(ACT_365F, calendar),
        MEAN_REVERSION_SPEED);
    expect_error_at([&] { lognormal_fx_with_mhjm_ir(valuation, unit_correlation(3, 0.0), flat(1), other); },
                    {fx, fx_file, 76, "different day count conventions"});
}
}  // namespace quvira

namespace quvira
{
// The caller's matrix, as far as the hybrids read it, obeys the HJM model's rules: the asset block is a
// correlation and each asset-rate entry lies in [-1, 1]. Rate factors first, then the asset factors.
TEST(lognormal_hybrids_blocks, correlations_that_are_none_are_refused)
{
    using testing::expect_error_at;
    // A NaN entry must still be caught, since every comparison with it is false.
    double const nan = std::numeric_limits<double>::quiet_NaN();
    char const*  equity = "lognormal_equity_with_mhjm_ir";
    char const*  fx     = "lognormal_fx_with_mhjm_ir";
    struct refusal
    {
        char const*         name;
        // When false, the hybrid has one rate factor, so the asset factors start at row 1.
        bool                is_fx;  // one domestic and one foreign factor, else one rate factor
        rows                correlation;
        char const*         function;
        int                 line;
        std::string         fragment;
    };
    // In the last row, the three asset factors are pairwise -0.6, so their sum would have variance
    // 3 + 6 × (-0.6) = -0.6, which no correlation allows.
    std::vector<refusal> const table{
        {"equity: asset-rate 1.5", false, {{1, 1.5}, {1.5, 1}}, equity, 122,
         "the correlation (0, 1) of rate factor 0 and asset factor 0 is 1.5, outside [-1, 1]"},
        {"fx: foreign-asset NaN", true, {{1, 0, 0.2}, {0, 1, nan}, {0.2, nan, 1}}, fx, 122,
         "the correlation (1, 2) of rate factor 1 and asset factor 0 is nan"},
        {"equity: asset diagonal 2", false, {{1, 0.1}, {0.1, 2}}, equity, 118,
         "the asset block (rows and columns 1 to 1) of the correlation's diagonal entry 0 is 2, not 1"},
        {"equity: asset entry beyond -1", false, {{1, 0, 0}, {0, 1, -1.2}, {0, -1.2, 1}}, equity, 118,
         "the asset block (rows and columns 1 to 2) of the correlation (1, 0) is -1.2, outside [-1, 1]"},
        {"fx: indefinite asset block", true,
         {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, -0.6, -0.6}, {0, 0, -0.6, 1, -0.6}, {0, 0, -0.6, -0.6, 1}}, fx, 118,
         "the asset block (rows and columns 2 to 4) of the correlation is not positive semi-definite"},
    };
    for (refusal const& r : table)
    {
        // Labels any failure with the row's name.
        SCOPED_TRACE(r.name);
        matrix<double> const correlation = of(r.correlation);
        if (r.is_fx)
            expect_error_at([&] { lognormal_fx_with_mhjm_ir(valuation, correlation, flat(1), flat(1)); },
                            {r.function, base_file, r.line, r.fragment});
        else
            expect_error_at([&] { lognormal_equity_with_mhjm_ir(valuation, correlation, flat(1)); },
                            {r.function, base_file, r.line, r.fragment});
    }
}
}  // namespace quvira
