#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Core/error.h"
#include "Zivuzevad/models/hjm_decomposition_record.h"
#include "support/expect_error.h"
#include "aad_test_support.h"

namespace quvira
{
using namespace hjm_aad_test;

namespace
{
using seed_function = std::function<double(size_t)>;

datetime const              between    = at(1.3);
std::vector<datetime> const maturities = dates({2, 3, 5});
std::vector<datetime> const simulation = dates({0.5, 1.5, 3});

// Every public adjoint operation: how many incoming adjoints it takes and the call. fill_aad reads them
// from the model's slots of the array, the others from the matrix or vector they are given.
struct operation
{
    char const*                                                                         name;
    size_t                                                                              count;
    bool                                                                                seeds_in_array;
    std::function<void(model_markovian_hjm const&, std::vector<double> const&, double*)> run;
};

std::vector<operation> operations(model_markovian_hjm const& model)
{
    size_t const F = model.number_of_factors();
    auto const   matrix_of = [](std::vector<double> const& seeds, size_t rows, size_t columns) {
        matrix<double> m(rows, columns);
        std::copy(seeds.begin(), seeds.end(), m.data());
        return m;
    };
    auto const vector_of = [](std::vector<double> const& seeds) {
        vector<double> v(seeds.size());
        std::copy(seeds.begin(), seeds.end(), v.data());
        return v;
    };
    return {
        {"decay_aad", F, false,
         [=](model_markovian_hjm const& m, std::vector<double> const& seeds, double* adjoints) {
             vector<double> value;
             m.decay(between, m.date_offset(between), value);
             m.decay_aad(vector_of(seeds), value, between, m.date_offset(between), adjoints);
         }},
        {"integral_decay_aad", F, false,
         [=](model_markovian_hjm const& m, std::vector<double> const& seeds, double* adjoints) {
             m.integral_decay_aad(vector_of(seeds), between, adjoints);
         }},
        {"states_variable_covariance_aad", F * F, false,
         [=](model_markovian_hjm const& m, std::vector<double> const& seeds, double* adjoints) {
             matrix<double> a = matrix_of(seeds, F, F);
             m.states_variable_covariance_aad(a, between, adjoints);
         }},
        {"decompose_aad", maturities.size() * F, false,
         [=](model_markovian_hjm const& m, std::vector<double> const& seeds, double* adjoints) {
             m.decompose_aad(matrix_of(seeds, maturities.size(), F), between, maturities, adjoints, true);
         }},
        {"incremental_volatility_sv_aad", simulation.size() * F, false,
         [=](model_markovian_hjm const& m, std::vector<double> const& seeds, double* adjoints) {
             m.incremental_volatility_sv_aad(matrix_of(seeds, simulation.size(), F), m.incremental_volatility_sv(),
                                             simulation, adjoints);
         }},
        {"incremental_volatility_mm_aad", simulation.size() * F, false,
         [=](model_markovian_hjm const& m, std::vector<double> const& seeds, double* adjoints) {
             m.incremental_volatility_mm_aad(matrix_of(seeds, simulation.size(), F), m.incremental_volatility_mm(),
                                             simulation, adjoints);
         }},
        {"fill_aad", model.state_parameters_size(), true,
         [](model_markovian_hjm const& m, std::vector<double> const&, double* adjoints) { m.fill_aad(adjoints); }},
    };
}

model_case const two_factors{"two_factors", MEAN_REVERSION_SPEED, {0.05, 0.4}, {0.012, 0.007}, 0.5, false,
                             {0.5, 1.5, 3}, {}};

// The array before and after an operation, starting from zeros.
struct arrays
{
    std::vector<double> before, after;
};

arrays run(hjm_setup const& s, operation const& op, seed_function const& seed)
{
    std::vector<double> seeds(op.count);
    for (size_t i = 0; i < seeds.size(); ++i)
        seeds[i] = seed(i);
    std::vector<double> adjoints(s.array_size(), 0.0);
    if (op.seeds_in_array)
        std::copy(seeds.begin(), seeds.end(), adjoints.begin() + static_cast<long>(s.parameter_size()));
    arrays out{adjoints, {}};
    op.run(*s.model, seeds, adjoints.data());
    out.after = adjoints;
    return out;
}
}  // namespace

// Incoming adjoints all below 2^-52 in magnitude record nothing; one NaN among zeros is carried through.
TEST(model_markovian_hjm_aad_conventions, negligible_adjoints_return_at_once_and_nan_goes_through)
{
    hjm_setup const s(two_factors);
    double const    below = std::nextafter(std::numeric_limits<double>::epsilon(), 0.0);
    seed_function const tiny = [=](size_t i) { return i % 3 == 0 ? below : i % 3 == 1 ? -below : 0.0; };
    for (auto const& op : operations(*s.model))
    {
        SCOPED_TRACE(op.name);
        arrays const quiet = run(s, op, tiny);
        EXPECT_EQ(quiet.after, quiet.before);

        // The last entry reaches the parameters in every operation (it is no constant of the forward).
        size_t const        last = op.count - 1;
        std::vector<double> out  = run(s, op, [=](size_t i) { return i == last ? std::nan("") : 0.0; }).after;
        out.resize(s.parameter_size());
        EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](double a) { return std::isnan(a); }));
    }

    // The comparison is strict: 2^-52 itself is carried.
    std::vector<double> adjoints(s.array_size(), 0.0);
    s.model->integral_decay_aad(vector<double>{0.0, std::numeric_limits<double>::epsilon()}, between,
                                adjoints.data());
    EXPECT_NE(adjoints, std::vector<double>(s.array_size(), 0.0));
}

// A factor without volatility has zero sv and mm columns and no variance; a date without covariance has
// zero loadings. Their adjoints are finite (the zero entries pass nothing back), even with seeds on them.
TEST(model_markovian_hjm_aad_conventions, zero_tables_and_zero_variance_pass_nothing_back)
{
    model_case one_still = two_factors;
    one_still.volatilities = {0.012, 0.0};
    hjm_setup const s(one_still);
    ASSERT_EQ(s.model->incremental_volatility_sv()(1, 1), 0.0);
    ASSERT_EQ(s.model->incremental_volatility_mm()(1, 1), 0.0);
    seed_function const ones = [](size_t) { return 1.0; };
    for (auto const& op : operations(*s.model))
    {
        SCOPED_TRACE(op.name);
        for (double a : run(s, op, ones).after)
            EXPECT_TRUE(std::isfinite(a));
    }

    hjm_setup const     moving(two_factors);
    std::vector<double> adjoints(moving.array_size(), 0.0);
    moving.model->decompose_aad(matrix<double>(maturities.size(), 2, 1.0), valuation, maturities, adjoints.data(),
                                true);
    EXPECT_EQ(adjoints, std::vector<double>(moving.array_size(), 0.0));
}

// Between model dates the adjoint of the mirrored covariance is folded into the caller's lower
// triangle; at a model date the slice is copied whole and the matrix is left alone.
TEST(model_markovian_hjm_aad_conventions, covariance_adjoint_is_folded_only_after_a_model_date)
{
    hjm_setup const     s(two_factors);
    std::vector<double> adjoints(s.array_size(), 0.0);
    matrix<double>      a{{1.0, 2.0}, {3.0, 4.0}};
    s.model->states_variable_covariance_aad(a, between, adjoints.data());
    EXPECT_EQ(std::vector<double>(a.begin(), a.end()), (std::vector<double>{1.0, 0.0, 5.0, 4.0}));

    matrix<double> b{{1.0, 2.0}, {3.0, 4.0}};
    s.model->states_variable_covariance_aad(b, at(1.5), adjoints.data());
    EXPECT_EQ(std::vector<double>(b.begin(), b.end()), (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
}

// A listed date that is not a model date stops the forward walk: its row and the later ones are never
// written, so their adjoints pass nothing back, and the rows before it answer as if the list ended there.
TEST(model_markovian_hjm_aad_conventions, incremental_volatility_rows_left_unwritten_pass_nothing_back)
{
    hjm_setup const             s(two_factors);
    model_markovian_hjm const&  m       = *s.model;
    std::vector<datetime> const broken  = dates({1, 1.3, 2}), cut = dates({1});
    using table_adjoint = void (model_markovian_hjm::*)(matrix<double> const&, matrix<double> const&,
                                                        std::vector<datetime> const&, double*) const;
    using table_forward = void (model_markovian_hjm::*)(std::vector<datetime> const&, matrix<double>&) const;
    struct pair
    {
        table_forward forward;
        table_adjoint adjoint;
    };
    for (auto const& [forward, adjoint] :
         {pair{&model_markovian_hjm::incremental_volatility_sv, &model_markovian_hjm::incremental_volatility_sv_aad},
          pair{&model_markovian_hjm::incremental_volatility_mm, &model_markovian_hjm::incremental_volatility_mm_aad}})
    {
        matrix<double> table(3, 2, 1.0);
        (m.*forward)(broken, table);
        EXPECT_EQ(std::vector<double>(table.begin() + 2, table.end()), std::vector<double>(4, 1.0));

        std::vector<double> quiet(s.array_size(), 0.0);
        (m.*adjoint)(matrix<double>{{0.0, 0.0}, {1.0, 2.0}, {3.0, 4.0}}, table, broken, quiet.data());
        EXPECT_EQ(quiet, std::vector<double>(s.array_size(), 0.0));

        std::vector<double> first(s.array_size(), 0.0), alone(s.array_size(), 0.0);
        (m.*adjoint)(matrix<double>{{1.0, 2.0}, {1.0, 2.0}, {3.0, 4.0}}, table, broken, first.data());
        (m.*adjoint)(matrix<double>{{1.0, 2.0}, {0.0, 0.0}, {0.0, 0.0}}, table, cut, alone.data());
        EXPECT_NE(alone, quiet);
        EXPECT_EQ(first, alone);
    }
}

TEST(model_markovian_hjm_aad_conventions, adjoints_of_the_wrong_shape_are_errors)
{
    hjm_setup const            s(two_factors);
    model_markovian_hjm const& m = *s.model;
    std::vector<double>        adjoints(s.array_size(), 0.0);
    double*                    a = adjoints.data();
    auto const                 expect_error = [](auto&& call, char const* function) {
        try
        {
            call();
            ADD_FAILURE() << "no error from " << function;
        }
        catch (Error const& e)
        {
            EXPECT_EQ(e.function(), function);
        }
    };
    vector<double> const two{1.0, 1.0}, three{1.0, 1.0, 1.0};
    expect_error([&] { m.decompose_aad(matrix<double>(3, 3, 1.0), between, maturities, a, true); }, "run");
    expect_error([&] { m.decompose_aad(matrix<double>(2, 2, 1.0), between, maturities, a, true); }, "decompose_aad");
    expect_error(
        [&] {
            matrix<double> wide(2, 3, 1.0);
            m.states_variable_covariance_aad(wide, between, a);
        },
        "run");
    expect_error([&] { m.decay_aad(three, three, between, 1, a); }, "run");
    expect_error([&] { m.decay_aad(two, two, between, m.model_dates().size(), a); }, "decay_aad");
    expect_error([&] { m.integral_decay_aad(three, between, a); }, "run");
    expect_error(
        [&] { m.incremental_volatility_sv_aad(matrix<double>(2, 2, 1.0), m.incremental_volatility_sv(), simulation, a); },
        "incremental_volatility_aad");
    expect_error(
        [&] { m.incremental_volatility_mm_aad(matrix<double>(3, 2, 1.0), matrix<double>(3, 1, 1.0), simulation, a); },
        "run");
}

// A record holds what one model computed from its tables: another model, or the same one after fill() or
// set_state_parameters() (which may write other tables, here the packed tables of another parameter set),
// refuses it rather than read loadings of other values.
TEST(model_markovian_hjm_aad_conventions, a_decomposition_record_serves_its_model_until_the_next_fill)
{
    hjm_setup                 s(two_factors), other(two_factors);
    std::vector<double>       adjoints(s.array_size(), 0.0);
    matrix<double>            loadings(maturities.size(), 2), seed(maturities.size(), 2, 1.0);
    hjm_decomposition_record  record;
    char const* const         file = "Zivuzevad/models/model_markovian_hjm";
    testing::error_site const stale{"decompose_aad", file, 188, "the decomposition record was written by another model"};
    testing::error_site const reset{"decompose_aad", file, 192,
                                    "written before this model's last set_state_parameters()"};
    auto const                bumped = [&] {
        hjm_setup           b(two_factors);
        std::vector<double> tables(b.model->state_parameters_size());
        b.model->get_state_parameters(tables.data());
        for (double& v : tables)
            v *= 1.5;
        return tables;
    }();
    struct
    {
        char const*                name;
        std::function<void()>      change;
        model_markovian_hjm const* reader;
        testing::error_site const& site;
    } const cases[] = {
        {"another model", [] {}, other.model.get(), stale},
        {"after fill()", [&] { s.model->fill(); }, s.model.get(), stale},
        {"after set_state_parameters()", [&] { s.model->set_state_parameters(bumped.data()); }, s.model.get(), reset},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        s.model->decompose(loadings, between, maturities, true, record);
        EXPECT_EQ(record.number_of_dates(), maturities.size());
        s.model->decompose_aad(seed, record, adjoints.data());
        c.change();
        std::vector<double> const before = adjoints;
        testing::expect_error_at([&] { c.reader->decompose_aad(seed, record, adjoints.data()); }, c.site);
        EXPECT_EQ(adjoints, before);
    }
    s.model->decompose(loadings, between, maturities, true, record);
    testing::expect_error_at([&] { s.model->decompose_aad(matrix<double>(2, 2, 1.0), record, adjoints.data()); },
                             {"decompose_aad", file, 22, "the adjoint has 2 rows for 3 dates"});
}

// A record reused for another decomposition holds nothing of the last one: from the start (b = 0) after one
// from a date, its loadings and gradient are those of a fresh decomposition.
TEST(model_markovian_hjm_aad_conventions, a_reused_decomposition_record_keeps_nothing_of_the_last_one)
{
    hjm_setup                s(two_factors);
    matrix<double>           recorded(maturities.size(), 2), fresh(maturities.size(), 2), seed(maturities.size(), 2);
    hjm_decomposition_record record;
    for (size_t i = 0; i < seed.size(); ++i)
        seed.data()[i] = 1.0 - 0.3 * static_cast<double>(i);
    s.model->decompose(recorded, between, maturities, true, record);
    s.model->decompose(recorded, between, maturities, false, record);
    s.model->decompose(fresh, between, maturities, false);
    for (size_t i = 0; i < fresh.size(); ++i)
        EXPECT_EQ(recorded.data()[i], fresh.data()[i]) << i;
    std::vector<double> from_record(s.array_size(), 0.0), recomputed(s.array_size(), 0.0);
    s.model->decompose_aad(seed, record, from_record.data());
    s.model->decompose_aad(seed, between, maturities, recomputed.data(), false);
    for (size_t i = 0; i < recomputed.size(); ++i)
        EXPECT_EQ(from_record[i], recomputed[i]) << i;
}

// Arrays carried back together must each have room for the model's and the parameter's slots, and exist.
TEST(model_markovian_hjm_aad_conventions, arrays_carried_back_together_are_refused_when_they_would_overlap)
{
    hjm_setup const     s(two_factors);
    size_t const        n = s.array_size();
    std::vector<double> block(2 * n, 0.0);
    std::string const   file = "Zivuzevad/models/model_markovian_hjm";
    testing::expect_error_at([&] { s.model->fill_aad(block.data(), 2, n - 1); },
                             {"fill_aad", file, 68, "adjoint arrays " + std::to_string(n - 1) + " apart would overlap"});
    testing::expect_error_at([&] { s.model->fill_aad(nullptr, 2, n); }, {"fill_aad", file, 63, "adjoints array is null"});
    s.model->fill_aad(block.data(), 2, n);  // adjacent arrays are fine, and so is none at all
    s.model->fill_aad(nullptr, 0, 0);
}
}  // namespace quvira
