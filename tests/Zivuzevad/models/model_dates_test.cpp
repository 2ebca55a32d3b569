/*
 * Tests how model_markovian_hjm builds its model dates and packs its state-parameter tables. The
 * model dates are built from the parameter dates, the simulation dates (only outside calibration
 * mode) and the extra dates. Each date is listed once, and the valuation date is always included.
 * The sizes of the decay, integral decay, sv, mm and covariance tables follow from D model dates,
 * S simulation dates and F factors. Other tests check the date_offset lookup, the offsets at which
 * the adjoint operations write, a get/set round trip between two models, and the refusal of
 * simulation dates that do not increase.
 */
#include <gtest/gtest.h>

#include "Core/error.h"
#include "hjm_test_support.h"

namespace quvira
{
using namespace hjm_test;

namespace
{
// One scenario: the mode, the simulation and extra dates in year fractions, and the model dates
// that must result.
struct dates_case
{
    char const*         name;
    // When true, the simulation dates are left out of the model dates, as the first case shows
    // with {1, 2} being dropped.
    bool                calibration;
    std::vector<double> simulation;
    std::vector<double> extra;
    std::vector<double> expected;
};

// Parameter dates 0.5 and 3 years (simulation dates before the valuation date are refused).
dates_case const dates_cases[] = {
    {"calibration ignores simulation dates", true, {1, 2}, {}, {0, 0.5, 3}},
    {"calibration with extra dates", true, {}, {2, 0.5, 7}, {0, 0.5, 2, 3, 7}},
    {"simulation starting later adds the valuation date", false, {1, 2}, {}, {0, 0.5, 1, 2, 3}},
    {"simulation starting at the valuation date", false, {0, 3, 4}, {}, {0, 0.5, 3, 4}},
    {"no simulation dates", false, {}, {}, {0, 0.5, 3}},
    {"shared and extra dates listed once", false, {0.5, 3, 5}, {5, 6}, {0, 0.5, 3, 5, 6}},
};
}  // namespace

TEST(model_markovian_hjm_dates, model_dates_follow_the_mode_and_merge_every_list)
{
    auto const parameter = constant_parameter({0.1, 0.3}, {0.01, 0.02}, 0.5, dates({0.5, 3}));
    for (auto const& c : dates_cases)
    {
        model_markovian_hjm const model(*parameter, valuation, dates(c.simulation), c.calibration, dates(c.extra));
        EXPECT_EQ(model.model_dates(), dates(c.expected)) << c.name;

        // S is zero in calibration mode. In the "shared and extra dates listed once" case, D = 5,
        // S = 3 and F = 2, so the size is 2·5·2 + 2·3·2 + 5·2·2 = 52.
        size_t const D = c.expected.size(), F = 2, S = c.calibration ? 0 : c.simulation.size();
        EXPECT_EQ(model.state_parameters_size(), 2 * D * F + 2 * S * F + D * F * F) << c.name;
        EXPECT_EQ(model.incremental_volatility_sv().rows(), S) << c.name;
        EXPECT_EQ(model.incremental_volatility_mm().rows(), S) << c.name;
        EXPECT_EQ(model.decay().rows(), D) << c.name;
        // With two factors the state count and the discounting index do not depend on the dates or
        // the mode.
        EXPECT_EQ(model.number_of_states(), 3u);
        EXPECT_EQ(model.discounting_index(), 2u);
    }
}

TEST(model_markovian_hjm_dates, date_offset_gives_the_last_model_date_on_or_before)
{
    auto const                parameter = constant_parameter({0.1}, {0.01}, 0.0, dates({1, 2}));
    model_markovian_hjm const model(*parameter, valuation, {}, true, {});
    // Model dates are {0, 1, 2}. A time before the first date gives 0, 1.5 falls back to index 1,
    // and 9 stays on the last index, 2.
    EXPECT_EQ(model.date_offset(at(-1)), 0u);
    EXPECT_EQ(model.date_offset(at(1)), 1u);
    EXPECT_EQ(model.date_offset(at(1.5)), 1u);
    EXPECT_EQ(model.date_offset(at(9)), 2u);
}

// The blocks follow one another from the model's own offset: decay at 0, integral decay at D F, sv at
// 2 D F, mm at 2 D F + S F, covariance at 2 D F + 2 S F (at 2 D F in calibration mode), and the adjoint
// operations address the same slots.
TEST(model_markovian_hjm_dates, state_parameter_blocks_and_their_offsets)
{
    auto const   parameter = constant_parameter({0.2, 0.6}, {0.01, 0.015}, -0.3, dates({0, 2}));
    // D is 4 because the merged dates are {0, 1, 2, 3}. Own is a nonzero offset, so the adjoint
    // slots below it must stay zero.
    size_t const D = 4, F = 2, own = 5;
    for (bool calibration : {false, true})
    {
        model_markovian_hjm model(*parameter, valuation, dates({0, 1, 3}), calibration, dates({1, 3}));
        ASSERT_EQ(model.model_dates(), dates({0, 1, 2, 3}));
        // The covariance block starts at 2·4·2 + 2·3·2 = 28 in simulation mode and at 16 in
        // calibration mode.
        size_t const S = calibration ? 0 : 3, covariance = 2 * D * F + 2 * S * F;
        std::vector<double> packed(model.state_parameters_size());
        // The return value is the number of doubles written: 28 + 16 = 44 in simulation mode, or
        // 32 in calibration mode.
        ASSERT_EQ(model.get_state_parameters(packed.data()), covariance + D * F * F);
        for (size_t r = 0; r < D; ++r)
            for (size_t f = 0; f < F; ++f)
            {
                EXPECT_EQ(packed[r * F + f], model.decay()(r, f));
                EXPECT_EQ(packed[D * F + r * F + f], model.integral_decay()(r, f));
                if (r < S)
                {
                    EXPECT_EQ(packed[2 * D * F + r * F + f], model.incremental_volatility_sv()(r, f));
                    EXPECT_EQ(packed[2 * D * F + S * F + r * F + f], model.incremental_volatility_mm()(r, f));
                }
            }
        matrix<double> slice;
        // Time 3 is model date index 3, the last one, so its F·F slice fills the tail of the
        // packed vector.
        model.states_variable_covariance(at(3), slice);
        EXPECT_EQ(std::vector<double>(packed.begin() + static_cast<long>(covariance + 3 * F * F), packed.end()),
                  std::vector<double>(slice.begin(), slice.end()));

        // At a model date an adjoint lands on the table entry alone.
        model.set_state_parameters_offset(own);
        std::vector<double> adjoints(own + packed.size(), 0.0), expected = adjoints;
        // Time 2 is model date index 2, so the factor-1 adjoint goes to integral-decay slot D·F +
        // 2·F + 1, past the own offset.
        model.integral_decay_aad(vector<double>{0.0, 1.0}, at(2), adjoints.data());
        expected[own + D * F + 2 * F + 1] = 1.0;
        // Only entry (1, 0) is seeded. Row-major, that is position 1·F + 0 = 2 inside the block of
        // model date 1.
        matrix<double> seed{{0.0, 0.0}, {2.0, 0.0}};
        model.states_variable_covariance_aad(seed, at(1), adjoints.data());
        expected[own + covariance + F * F + 2] = 2.0;
        EXPECT_EQ(adjoints, expected) << calibration;
    }
}

TEST(model_markovian_hjm_dates, state_parameters_round_trip_restores_every_table)
{
    // Same dates, different values: the target's tables can only match the source after
    // set_state_parameters.
    auto const parameter = constant_parameter({0.2, 0.6}, {0.01, 0.015}, -0.3, dates({0, 1, 2}));
    auto const other     = constant_parameter({0.4, 0.1}, {0.03, 0.005}, 0.2, dates({0, 1, 2}));
    for (bool calibration : {true, false})
    {
        model_markovian_hjm const source(*parameter, valuation, yearly(4), calibration, {});
        model_markovian_hjm       target(*other, valuation, yearly(4), calibration, {});
        std::vector<double>       packed(source.state_parameters_size(), -1.0);
        EXPECT_EQ(source.get_state_parameters(packed.data()), packed.size());
        // Both get and set report the full block size, so set reads every entry that get writes.
        EXPECT_EQ(target.set_state_parameters(packed.data()), packed.size());

        std::vector<double> unpacked(packed.size());
        target.get_state_parameters(unpacked.data());
        EXPECT_EQ(unpacked, packed);
        // Besides the raw packed values, the derived decay rows and covariance slices must match
        // after the set.
        EXPECT_EQ(values(target.decay().row(2)), values(source.decay().row(2)));
        matrix<double> expected, actual;
        source.states_variable_covariance(at(2), expected);
        target.states_variable_covariance(at(2), actual);
        EXPECT_EQ(std::vector<double>(actual.begin(), actual.end()), std::vector<double>(expected.begin(), expected.end()));
    }
}

// Outside calibration mode, both decreasing and repeated simulation dates throw. In calibration
// mode the same repeated dates are accepted, which agrees with simulation dates being left out
// there.
TEST(model_markovian_hjm_dates, simulation_dates_must_increase)
{
    auto const parameter = constant_parameter({0.1}, {0.01});
    EXPECT_THROW(model_markovian_hjm(*parameter, valuation, dates({1, 3, 2}), false, {}), Error);
    EXPECT_THROW(model_markovian_hjm(*parameter, valuation, dates({1, 1}), false, {}), Error);
    EXPECT_NO_THROW(model_markovian_hjm(*parameter, valuation, dates({1, 1}), true, {}));
}
}  // namespace quvira
