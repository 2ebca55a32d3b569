#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "Zivuzevad/models/hjm_decomposition_record.h"
#include "aad_test_support.h"

namespace quvira
{
using namespace hjm_aad_test;

namespace
{
// Dates on a model date, between two, and past the last one (the last rows hold there).
std::vector<datetime> const probes = dates({1, 1.3, 4.5});

using probe_value   = std::function<std::vector<double>(model_markovian_hjm const&, datetime const&)>;
using probe_adjoint = std::function<void(model_markovian_hjm const&, double const*, datetime const&, double*)>;

// A quantity of the model at every probe date, flattened; its adjoint takes each date's piece of W.
quantity at_probes(char const* name, probe_value value, probe_adjoint adjoint)
{
    return {name,
            [=](model_markovian_hjm const& m) {
                std::vector<double> v;
                for (auto const& t : probes)
                {
                    std::vector<double> const piece = value(m, t);
                    v.insert(v.end(), piece.begin(), piece.end());
                }
                return v;
            },
            [=](model_markovian_hjm const& m, std::vector<double> const& w, double* adjoints) {
                double const* seed = w.data();
                for (auto const& t : probes)
                {
                    adjoint(m, seed, t, adjoints);
                    seed += value(m, t).size();
                }
            }};
}

template <typename Container>
std::vector<double> values_of(Container const& c)
{
    return std::vector<double>(c.begin(), c.end());
}

vector<double> decay_at(model_markovian_hjm const& m, datetime const& t)
{
    vector<double> d;
    m.decay(t, m.date_offset(t), d);
    return d;
}

// Each quantity of the model the adjoints serve, and the adjoint operation that takes it apart again.
std::vector<quantity> quantities()
{
    std::vector<quantity> out;
    out.push_back({"every table",
                   [](model_markovian_hjm const& m) {
                       std::vector<double> v(m.state_parameters_size());
                       m.get_state_parameters(v.data());
                       return v;
                   },
                   [](model_markovian_hjm const& m, std::vector<double> const& w, double* adjoints) {
                       // For speeds the decay block takes adjoints of log D.
                       bool const log_decay = m.number_of_factors() > 0 && m.decay()(0, 0) == 1.0;
                       for (size_t i = 0; i < w.size(); ++i)
                           adjoints[m.state_parameters_offset() + i] +=
                               log_decay && i < m.decay().size() ? w[i] * m.decay().data()[i] : w[i];
                   }});
    out.push_back(at_probes(
        "decay", [](model_markovian_hjm const& m, datetime const& t) { return values_of(decay_at(m, t)); },
        [](model_markovian_hjm const& m, double const* seed, datetime const& t, double* adjoints) {
            m.decay_aad(vector<double>(seed, m.number_of_factors()), decay_at(m, t), t, m.date_offset(t), adjoints);
        }));
    out.push_back(at_probes(
        "integral decay",
        [](model_markovian_hjm const& m, datetime const& t) {
            vector<double> i;
            m.integral_decay(t, i);
            return values_of(i);
        },
        [](model_markovian_hjm const& m, double const* seed, datetime const& t, double* adjoints) {
            m.integral_decay_aad(vector<double>(seed, m.number_of_factors()), t, adjoints);
        }));
    out.push_back(at_probes(
        "state covariance",
        [](model_markovian_hjm const& m, datetime const& t) {
            matrix<double> c;
            m.states_variable_covariance(t, c);
            return values_of(c);
        },
        [](model_markovian_hjm const& m, double const* seed, datetime const& t, double* adjoints) {
            size_t const   F = m.number_of_factors();
            matrix<double> a(F, F);
            std::copy_n(seed, F * F, a.data());
            m.states_variable_covariance_aad(a, t, adjoints);
        }));
    // Maturities before, on and between model dates and past the last one.
    std::vector<datetime> const maturities = dates({0.5, 2, 2.6, 3.7, 6});
    // Each also through a record of the forward pass, which the reverse pass reads instead of recomputing.
    for (bool recorded : {false, true})
        for (bool from_date : {true, false})
            out.push_back(at_probes(
                recorded ? (from_date ? "recorded decomposition from the date" : "recorded decomposition from the start")
                         : (from_date ? "decomposition from the date" : "decomposition from the start"),
                [=](model_markovian_hjm const& m, datetime const& t) {
                    matrix<double> loadings(maturities.size(), m.number_of_factors());
                    m.decompose(loadings, t, maturities, from_date);
                    return values_of(loadings);
                },
                [=](model_markovian_hjm const& m, double const* seed, datetime const& t, double* adjoints) {
                    matrix<double> a(maturities.size(), m.number_of_factors());
                    std::copy_n(seed, a.size(), a.data());
                    if (!recorded)
                        return m.decompose_aad(a, t, maturities, adjoints, from_date);
                    matrix<double>           loadings(maturities.size(), m.number_of_factors());
                    hjm_decomposition_record record;
                    m.decompose(loadings, t, maturities, from_date, record);
                    m.decompose_aad(a, record, adjoints);
                }));
    return out;
}

class finite_differences : public ::testing::TestWithParam<model_case>
{
};
}  // namespace

// Every adjoint operation followed by fill_aad gives the gradient of sum(W o quantity) with respect to
// the parameter's state parameters that central differences through set_state_parameters and fill()
// give, in both modes and both model types.
TEST_P(finite_differences, adjoints_match_central_differences)
{
    hjm_setup s(GetParam());
    for (auto const& q : quantities())
    {
        SCOPED_TRACE(q.name);
        std::vector<double> const w          = weights(q.value(*s.model).size());
        std::vector<double> const expected   = finite_difference_gradient(s, q, w);
        std::vector<double> const actual     = adjoint_gradient(s, q, w, 0.25);
        double                    largest    = 0.0;
        for (double g : expected)
            largest = std::max(largest, std::fabs(g));
        // With one model date the tables are constant: their gradient is zero, not merely small.
        if (s.model->model_dates().size() > 1 || q.name != std::string("every table"))
        {
            ASSERT_GT(largest, 0.0);
        }
        for (size_t p = 0; p < expected.size(); ++p)
            EXPECT_NEAR(actual[p], expected[p], 1e-7 * (std::fabs(expected[p]) + 1e-2 * largest)) << "parameter " << p;
    }
}

// fill_aad over many arrays at once (one per quantity and one with nothing to carry) gives each the bits that
// fill_aad gives it alone.
TEST_P(finite_differences, arrays_carried_back_together_match_each_alone)
{
    hjm_setup const s(GetParam());
    auto const      qs = quantities();
    size_t const    n  = s.array_size(), count = qs.size() + 1;
    std::vector<double> together(count * n, 0.0);
    for (size_t i = 0; i < qs.size(); ++i)
        qs[i].adjoint(*s.model, weights(qs[i].value(*s.model).size()), together.data() + (i + 1) * n);
    std::vector<double> alone = together;
    for (size_t i = 0; i < count; ++i)
        s.model->fill_aad(alone.data() + i * n);
    s.model->fill_aad(together.data(), count, n);
    for (size_t e = 0; e < together.size(); ++e)
        ASSERT_EQ(together[e], alone[e]) << "array " << e / n << ", slot " << e % n;
}

// Without the model's slots, the arrays' parameter slots get the same bits, one array or many.
TEST_P(finite_differences, arrays_carried_back_without_the_model_slots_get_the_same_parameter_adjoints)
{
    hjm_setup const s(GetParam());
    auto const      qs = quantities();
    size_t const    n  = s.array_size();
    for (size_t count : {size_t{1}, qs.size()})
    {
        std::vector<double> with(count * n, 0.0);
        for (size_t i = 0; i < count; ++i)
            qs[i].adjoint(*s.model, weights(qs[i].value(*s.model).size()), with.data() + i * n);
        std::vector<double> without = with;
        s.model->fill_aad(with.data(), count, n);
        s.model->fill_aad(without.data(), count, n, false);
        for (size_t i = 0; i < count; ++i)
            for (size_t p = i * n; p < i * n + s.parameter_size(); ++p)
                ASSERT_EQ(std::bit_cast<std::uint64_t>(without[p]), std::bit_cast<std::uint64_t>(with[p]))
                    << count << " arrays: array " << i << ", slot " << p - i * n;
    }
}

// Arrays negligible in some tables over some intervals and not in others (signed zeros, and values below 2^-52
// that a single array's pass skips), carried back together beside full ones, enough of them to run side by side:
// each keeps every bit, signs of zeros included, that fill_aad gives it alone.
TEST_P(finite_differences, arrays_negligible_in_some_tables_keep_every_bit_when_carried_back_together)
{
    hjm_setup const s(GetParam());
    size_t const    n = s.array_size(), D = s.model->model_dates().size(), F = s.model->number_of_factors();
    size_t const    decay = s.parameter_size(), integral = decay + D * F, count = 6;
    auto const      q     = quantities().front();
    std::vector<double> together(count * n, -0.0);
    for (size_t i = 0; i < count; i += 3)
    {
        double* const array = together.data() + i * n;
        array[decay + (D - 1) * F] = 0.7;  // a chain of decays alone
        std::fill(array + n + decay, array + 2 * n, 1e-17);
        array[n + integral + D / 2 * F + F - 1] = -0.3;  // an integral decay from mid-way
        q.adjoint(*s.model, weights(q.value(*s.model).size()), array + 2 * n);
    }
    std::vector<double> alone = together;
    for (size_t i = 0; i < count; ++i)
        s.model->fill_aad(alone.data() + i * n);
    s.model->fill_aad(together.data(), count, n);
    for (size_t e = 0; e < together.size(); ++e)
        ASSERT_EQ(std::bit_cast<std::uint64_t>(together[e]), std::bit_cast<std::uint64_t>(alone[e]))
            << "array " << e / n << ", slot " << e % n << ": " << together[e] << " against " << alone[e];
}

// One decay of zero in most cases (with piecewise decays it leaves an mm column of zeros); simulation
// lists that start on and after the valuation date and leave model dates between them, one with a model
// date before the valuation date (the sv and mm rows then measure from it while row 0 stays zero);
// speeds small enough to take the limit forms, a mean reversion of 2 beside 0.1 with volatilities of 3%
// and 0.2%, four factors (the reverse passes' loops for any factor count beside those for one to three), and
// constant parameters, whose model has no interval for fill_aad to sweep.
INSTANTIATE_TEST_SUITE_P(
    model_markovian_hjm_aad, finite_differences,
    ::testing::Values(
        model_case{"speed_one_factor_calibration", MEAN_REVERSION_SPEED, {0.05}, {0.012}, 0.0, true, {}, {0.5, 3}},
        model_case{"speed_three_factors_calibration", MEAN_REVERSION_SPEED, {0.03, 0.0, 0.9}, {0.008, 0.01, 0.006},
                   0.35, true, {}, {0.5, 3}},
        model_case{"decay_one_factor_calibration", PIECEWISE_DECAY, {0.9}, {0.012}, 0.0, true, {}, {0.5, 3}},
        model_case{"decay_three_factors_calibration", PIECEWISE_DECAY, {0.95, 0.0, 0.7}, {0.008, 0.01, 0.006},
                   -0.3, true, {}, {0.5, 3}},
        model_case{"speed_one_factor_simulation", MEAN_REVERSION_SPEED, {0.05}, {0.012}, 0.0, false,
                   {0, 0.5, 1.5, 3}, {}},
        model_case{"speed_three_factors_simulation", MEAN_REVERSION_SPEED, {0.03, 0.0, 0.9}, {0.008, 0.01, 0.006},
                   0.35, false, {0, 0.5, 1.5, 3}, {}},
        model_case{"speed_simulation_with_parameter_rows_before_valuation", MEAN_REVERSION_SPEED, {0.05, 0.4},
                   {0.012, 0.007}, 0.5, false, {0, 0.5, 1.5, 3}, {}, -0.5},
        model_case{"decay_calibration_with_parameter_rows_before_valuation", PIECEWISE_DECAY, {0.9, 0.6},
                   {0.012, 0.007}, 0.5, true, {}, {2.2}, -0.5},
        model_case{"small_speeds_simulation_after_valuation", MEAN_REVERSION_SPEED, {1e-9, 1e-6, 0.0},
                   {0.008, 0.01, 0.006}, 0.35, false, {0.5, 1.5, 3}, {}},
        model_case{"decay_one_factor_simulation", PIECEWISE_DECAY, {0.9}, {0.012}, 0.0, false, {0, 0.5, 1.5, 3},
                   {}},
        model_case{"decay_three_factors_simulation", PIECEWISE_DECAY, {0.95, 0.0, 0.7}, {0.008, 0.01, 0.006},
                   -0.3, false, {0.5, 1.5, 3}, {}},
        model_case{"fast_and_slow_speeds_large_and_small_volatilities_calibration", MEAN_REVERSION_SPEED, {2.0, 0.1},
                   {0.03, 0.002}, -0.6, true, {}, {0.5, 3}},
        model_case{"speed_four_factors_calibration", MEAN_REVERSION_SPEED, {0.03, 0.3, 0.0, 0.9},
                   {0.008, 0.01, 0.004, 0.006}, 0.35, true, {}, {0.5, 3}},
        model_case{"constant_speeds_three_factors_one_model_date", MEAN_REVERSION_SPEED, {0.03, 0.0, 0.9},
                   {0.008, 0.01, 0.006}, 0.35, true, {}, {}, 0.0, 1},
        model_case{"constant_decays_two_factors_one_model_date", PIECEWISE_DECAY, {0.95, 0.7}, {0.008, 0.01}, -0.3,
                   true, {}, {}, 0.0, 1}),
    [](auto const& info) { return std::string(info.param.name); });
}  // namespace quvira
