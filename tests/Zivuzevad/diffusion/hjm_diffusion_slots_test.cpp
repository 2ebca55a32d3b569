/*
 * Tests the rate and credit Markovian HJM diffusions side by side, both built on the same
 * two-factor parameters. Each hjm_case wraps one diffusion's log price, its deflator and its
 * initial curve's log behind std::function slots, so one test body checks both. The tests cover
 * the factor and state counts, zero initial states repricing the curve, an early return when t
 * equals T, and size errors that leave the output unwritten. They also check that the normalized
 * discounting is a live view of the last state row, and that null parameters are refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Market/piecewise_flat_hazard_curve.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/diffusion/credit/diffusion_credit_markovian_hjm.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"
#include "support/expect_error.h"

namespace quvira
{
using testing::expect_error_at;

namespace
{
datetime const              d0(45658.0);
std::vector<datetime> const dates{d0, d0 + 365.0, d0 + 730.0};
auto const                  act365 = std::make_shared<day_count_convention const>();

// Two factors with decays 0.1 and 0.4, volatilities 0.01 and 0.008, and correlation -0.3, with one
// date per parameter.
std::shared_ptr<parameter_markovian_hjm const> two_factors()
{
    return std::make_shared<parameter_markovian_hjm const>(
        matrix<double>{{0.1, 0.4}}, matrix<double>{{0.01, 0.008}}, matrix<double>{{1.0, -0.3}, {-0.3, 1.0}},
        std::vector<datetime>{d0}, std::vector<datetime>{d0}, act365, MEAN_REVERSION_SPEED);
}

// The rate and credit HJM diffusions seen through the same four operations: log price from t to T,
// discounting (or survival) at t, and the initial curve's scalar parts of both.
struct hjm_case
{
    char const*                                                                       name;
    std::shared_ptr<quvira::diffusion const>                                          model;
    std::function<void(vector<double>&, matrix<double> const&, datetime, datetime)> log_price;
    std::function<void(vector<double>&, matrix<double> const&, datetime)>           deflator;
    std::function<double(datetime, datetime)>                                         curve_log;
};

std::vector<hjm_case> cases()
{
    auto const rates  = std::make_shared<flat_discount_curve>(d0, 0.03, act365);
    auto const hazard = std::make_shared<piecewise_flat_hazard_curve>(d0, std::vector<datetime>{dates[2]},
                                                                      std::vector<double>{0.015}, act365);
    auto const ir     = std::make_shared<diffusion_ir_markovian_hjm const>(dates, rates, two_factors());
    auto const credit = std::make_shared<diffusion_credit_markovian_hjm const>(dates, hazard, two_factors());
    // Each lambda captures its shared pointer by value, so the diffusions and curves outlive
    // cases() for as long as the returned vector lives.
    return {
        {"rate", ir, [ir](auto& o, auto const& s, datetime t, datetime T) { ir->log_df(o, s, t, T); },
         [ir](auto& o, auto const& s, datetime t) { ir->discounting(o, s, t); },
         [rates](datetime t, datetime T) { return rates->log_df(t, T); }},
        {"credit", credit,
         [credit](auto& o, auto const& s, datetime t, datetime T) { credit->log_conditional_survival_probability(o, s, t, T); },
         [credit](auto& o, auto const& s, datetime t) { credit->survival_probability(o, s, t); },
         [hazard](datetime t, datetime T) { return hazard->log_survival_probability(t, T); }},
    };
}
}  // namespace

TEST(hjm_diffusion_slots, counts_zero_states_and_no_model_call_when_t_equals_T)
{
    for (auto const& c : cases())
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.model->number_of_factors(), 2u);
        // Two factors give three states.
        EXPECT_EQ(c.model->number_of_states(), 3u);
        EXPECT_EQ(c.model->factor_correlation()->operator()(0, 1), -0.3);

        // The matrix is filled with 5 so that initialization must overwrite every entry of the 3 x
        // 33 states.
        matrix<double> states(3, 33, 5.0);
        c.model->states_initialize(states);
        for (double v : states)
            EXPECT_EQ(v, 0.0);
        vector<double> out(33);
        // At zero states the deflator at dates[2] must equal exp of the initial curve's log from
        // d0, on each of the 33 paths.
        c.deflator(out, states, dates[2]);
        for (double v : out)
            EXPECT_DOUBLE_EQ(v, std::exp(c.curve_log(d0, dates[2])));

        // t == T answers zeros without asking the model: these states would fail its size check.
        matrix<double> const mismatched(3, 5);
        vector<double>       zeros(33, 1.0);
        c.log_price(zeros, mismatched, dates[1], dates[1]);
        for (double v : zeros)
            EXPECT_EQ(v, 0.0);
        // The same mismatched states with t different from T do reach the model and throw.
        EXPECT_ANY_THROW(c.log_price(zeros, mismatched, dates[1], dates[2]));
    }
}

TEST(hjm_diffusion_slots, a_deflator_of_the_wrong_size_fails_and_writes_nothing)
{
    for (auto const& c : cases())
    {
        SCOPED_TRACE(c.name);
        matrix<double> const states(3, 4);
        vector<double>       out(5, 2.5);
        // The error comes from the expression evaluator, which compares the expression size 4, one
        // per path, with the output size 5. The output keeps its 2.5 fill, so the size is checked
        // before any write.
        expect_error_at([&] { c.deflator(out, states, dates[1]); },
                        {"run", "Vectorization\\expressions/expressions_evaluator", 68,
                         "expression has diferrent size 4 than destination 5"});
        for (double v : out)
            EXPECT_EQ(v, 2.5);
    }
}

TEST(hjm_diffusion_slots, the_normalised_discounting_is_a_live_view_of_the_last_row)
{
    auto const ir = std::static_pointer_cast<diffusion_ir const>(cases()[0].model);
    // The discounting state is row 2, the last of 3 rows, so with 4 paths its row starts 2 * 4 = 8
    // doubles into the states.
    EXPECT_EQ(ir->discounting_index(), 2u);
    matrix<double>       states(3, 4);
    vector<double> const row = ir->log_normalized_discounting(states);
    EXPECT_EQ(row.data(), states.data() + 8);
    EXPECT_FALSE(row.owner());
    states(2, 3) = 0.25;
    EXPECT_EQ(row[3], 0.25);
}

TEST(hjm_diffusion_slots, null_parameters_are_refused)
{
    auto const rates = std::make_shared<flat_discount_curve>(d0, 0.03, act365);
    // A null parameter pointer is refused in the shared model diffusion base class.
    expect_error_at([&] { diffusion_ir_markovian_hjm(dates, rates, nullptr); },
                    {"diffusion", "Zivuzevad/diffusion/common/model_diffusion", 56, "null model parameters"});
}
}  // namespace quvira
