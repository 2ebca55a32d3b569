/*
 * Tests the diffusion base classes through toy rate and credit diffusions. It covers the
 * constructor checks, the unimplemented coefficients and scalar curve queries, and the casts of a
 * market-data view to its discount-curve or survival-curve kind. The simulated helper gives each
 * diffusion its own states_variables storage of 3 paths, builds a view over that storage and
 * initializes the states. The market_data_views fixture then casts those views. The tests check
 * that a view answers only at its last finalized date, that it reads the states live, and that it
 * keeps the storage alive once every other owner has been dropped.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Core/not_implemented_error.h"
#include "Market/flat_discount_curve.h"
#include "Market/piecewise_flat_hazard_curve.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/states_variables.h"
#include "support/expect_error.h"
#include "support/toy_diffusions.h"

namespace quvira
{
using testing::expect_error_at;
using testing::toy_credit;
using testing::toy_ir;

namespace
{
// Three dates, each 365 days after the one before.
std::vector<datetime> const dates{datetime(45658.0), datetime(46023.0), datetime(46388.0)};

std::shared_ptr<discount_curve const> flat_curve()
{
    return std::make_shared<flat_discount_curve>(dates[0], 0.02, std::make_shared<day_count_convention const>());
}

std::shared_ptr<survival_curve const> hazard_curve()
{
    // A single hazard pillar at the last date, with rate 0.01.
    return std::make_shared<piecewise_flat_hazard_curve>(dates[0], std::vector<datetime>{dates[2]},
                                                         std::vector<double>{0.01},
                                                         std::make_shared<day_count_convention const>());
}

// A diffusion's view over its own block of a shared storage of 3 paths.
struct simulated
{
    std::shared_ptr<quvira::diffusion const> model;
    std::shared_ptr<states_variables>        storage;
    std::shared_ptr<market_data const>       view;

    // The storage holds one diffusion with 2 states and 3 paths. The view must be created with the
    // diffusion itself passed as self, which another test enforces. Passing the storage to the
    // view keeps it alive after this object releases it. Only the current states are initialized.
    explicit simulated(std::shared_ptr<quvira::diffusion const> d)
        : model(std::move(d)), storage(std::make_shared<states_variables>(std::vector<size_t>{2}, 3))
    {
        view = model->create_market_data(model, storage->current_states(0), storage->previous_states(0), {}, storage);
        matrix<double> current = storage->current_states(0);
        model->states_initialize(current);
    }

    // Steps from the previous block into the current block at date index 1, with one 1 x 3 matrix
    // giving every path the same normal draw and a default change of measure.
    void step(double normal) const
    {
        matrix<double> current = storage->current_states(0), previous = storage->previous_states(0);
        model->propagate(current, previous, 1, matrix<double>(1, 3, normal), change_of_measure());
    }
};
}  // namespace

// A toy rate and a toy credit diffusion with their views, and a view query that should fail at a site.
class market_data_views : public ::testing::Test
{
protected:
    // Gives the query to run, and the function, file and line expected in the error it raises.
    struct refused_query
    {
        std::function<void()> call;
        char const*           function;
        char const*           file;
        int                   line;
    };

    // Members are initialized in declaration order, so rate and credit build their views before
    // curve and survival cast them.
    simulated  rate{std::make_shared<toy_ir>(dates, flat_curve())};
    simulated  credit{std::make_shared<toy_credit>(dates, hazard_curve())};
    std::shared_ptr<discount_curve const> curve    = diffusion::diffusion_discount_curve(rate.view);
    std::shared_ptr<survival_curve const> survival = diffusion::diffusion_survival_curve(credit.view);
};

TEST(diffusion_family, a_diffusion_without_dates_is_refused)
{
    // The first expected failure is an empty date list, checked in the diffusion base class. The
    // second and third are null initial curves, checked in the rate and credit subclasses.
    expect_error_at([] { toy_ir({}, flat_curve()); },
                    {"diffusion", "Zivuzevad/diffusion/common/diffusion", 31, "at least one simulation date"});
    expect_error_at([] { toy_ir(dates, nullptr); },
                    {"diffusion_ir", "Zivuzevad/diffusion/ir/diffusion_ir", 17, "null initial discount curve"});
    expect_error_at([] { toy_credit(dates, nullptr); }, {"diffusion_credit", "Zivuzevad/diffusion/credit/diffusion_credit",
                                                         18, "null initial survival curve"});
}

TEST(diffusion_family, coefficients_are_not_implemented)
{
    toy_ir const ir(dates, flat_curve());
    EXPECT_EQ(ir.dates(), dates);
    try
    {
        ir.coefficients(nullptr, dates[0], dates[1]);
        ADD_FAILURE() << "no throw";
    }
    catch (NotImplementedError const& e)
    {
        EXPECT_EQ(e.function(), "coefficients");
        EXPECT_EQ(e.file(), "Zivuzevad/diffusion/common/diffusion");
        EXPECT_EQ(e.line(), 52);
        EXPECT_EQ(e.message(), "coefficients function not implemented!");
    }
}

TEST(diffusion_family, casts_give_the_view_of_its_kind_or_nothing)
{
    simulated const rate(std::make_shared<toy_ir>(dates, flat_curve()));
    simulated const credit(std::make_shared<toy_credit>(dates, hazard_curve()));

    // The cast shares ownership with the view, so the use count goes up by exactly one. It also
    // points at the same object rather than a copy.
    long const before = rate.view.use_count();
    auto const curve  = diffusion::diffusion_discount_curve(rate.view);
    ASSERT_TRUE(curve);
    EXPECT_EQ(static_cast<market_data const*>(curve.get()), rate.view.get());
    EXPECT_EQ(rate.view.use_count(), before + 1);
    // A cast to the wrong kind gives an empty pointer, not an error.
    EXPECT_FALSE(diffusion::diffusion_survival_curve(rate.view));
    EXPECT_TRUE(diffusion::diffusion_survival_curve(credit.view));
    EXPECT_FALSE(diffusion::diffusion_discount_curve(credit.view));
    EXPECT_FALSE(diffusion::diffusion_equity_spot(rate.view));
    EXPECT_FALSE(diffusion::diffusion_fx_spot(rate.view));

    // An empty view gives an empty result from every cast.
    std::shared_ptr<market_data const> const none;
    EXPECT_FALSE(diffusion::diffusion_discount_curve(none));
    EXPECT_FALSE(diffusion::diffusion_survival_curve(none));
    EXPECT_FALSE(diffusion::diffusion_equity_spot(none));
    EXPECT_FALSE(diffusion::diffusion_fx_spot(none));
}

TEST(diffusion_family, a_view_must_be_made_with_the_diffusion_itself)
{
    auto const             ir = std::make_shared<toy_ir>(dates, flat_curve());
    auto const             other = std::make_shared<toy_ir>(dates, flat_curve());
    states_variables const storage({2}, 3);
    // Passing a different diffusion object as self is refused, even though it has the same type
    // and the same inputs.
    expect_error_at([&] { ir->create_market_data(other, storage.current_states(0), storage.previous_states(0), {}, {}); },
                    {"create_market_data", "Zivuzevad/diffusion/common/diffusion", 38, "diffusion itself as self"});
}

// The scalar queries on a view throw NotImplementedError, and the message is just the function
// name.
TEST_F(market_data_views, scalar_queries_are_not_implemented)
{
    refused_query const cases[] = {
        {[&] { curve->df(dates[1]); }, "df", "Zivuzevad/diffusion/ir/discount_curve_diffusion", 52},
        {[&] { curve->log_df(dates[0], dates[1]); }, "log_df", "Zivuzevad/diffusion/ir/discount_curve_diffusion", 46},
        {[&] { survival->log_survival_probability(dates[0], dates[1]); }, "log_survival_probability",
         "Zivuzevad/diffusion/credit/survival_curve_diffusion", 42},
        {[&] { survival->survival_probability(dates[0], dates[1]); }, "survival_probability",
         "Zivuzevad/diffusion/credit/survival_curve_diffusion", 49},
    };
    for (auto const& c : cases)
    {
        try
        {
            c.call();
            ADD_FAILURE() << c.function << " did not throw";
        }
        catch (NotImplementedError const& e)
        {
            EXPECT_EQ(e.function(), c.function);
            EXPECT_EQ(e.message(), c.function);
            EXPECT_EQ(e.file(), c.file);
            EXPECT_EQ(e.line(), c.line);
        }
    }
}

// A view answers at the date of its last finalize only: before the first, and at any other date, its
// per-path queries fail naming both dates.
TEST_F(market_data_views, queries_at_a_date_not_simulated_are_refused)
{
    char const*         ir_file = "Zivuzevad/diffusion/ir/discount_curve_diffusion";
    char const*         cr_file = "Zivuzevad/diffusion/credit/survival_curve_diffusion";
    vector<double>      out(3);
    refused_query const cases[] = {
        {[&] { curve->discounting(out, dates[1]); }, "discounting", ir_file, 50},
        {[&] { curve->log_df(out, dates[1], dates[2]); }, "log_df", ir_file, 44},
        {[&] { survival->survival_probability(out, dates[1]); }, "survival_probability", cr_file, 42},
        {[&] { survival->log_survival_probability(out, dates[1], dates[2]); }, "log_survival_probability", cr_file, 36},
    };
    for (auto const& c : cases)
        expect_error_at(c.call, {c.function, c.file, c.line, "no date has been simulated yet"});
    // The views are held as const, so finalize needs a const_cast. Once the views are finalized at
    // dates[2], a query at dates[1] fails with both dates named instead of with the earlier
    // message.
    const_cast<market_data&>(*rate.view).finalize(dates[2]);
    const_cast<market_data&>(*credit.view).finalize(dates[2]);
    for (auto const& c : cases)
        expect_error_at(c.call, {c.function, c.file, c.line, "asked at 2026-01-01, but the simulation stands at 2027-01-01"});
}

// The views answer from the current states at each call, record the finalised date, and keep the storage
// alive after every other owner is gone.
TEST_F(market_data_views, views_answer_live_and_keep_their_storage)
{
    auto const& toy     = static_cast<toy_ir const&>(*rate.model);
    const_cast<market_data&>(*rate.view).finalize(dates[1]);
    const_cast<market_data&>(*credit.view).finalize(dates[1]);

    vector<double> out(3, 9.0);
    // With t equal to T the answer is zeros without the toy model being called at all, which
    // model_calls confirms.
    curve->log_df(out, dates[1], dates[1]);
    EXPECT_EQ(toy.model_calls, 0);
    for (double v : out)
        EXPECT_EQ(v, 0.0);

    // This vector is taken before the step but reads 0.5 after it, so it is a view onto the
    // current states rather than a copy.
    vector<double> const live = curve->log_normalized_discounting();
    rate.step(0.5);
    credit.step(0.25);
    const_cast<market_data&>(*rate.view).finalize(dates[1]);
    EXPECT_EQ(curve->valuation_date(), dates[1]);
    EXPECT_EQ(live[2], 0.5);

    // Drop every other owner of the diffusions and storages: the views still answer.
    rate.storage.reset();
    credit.storage.reset();
    rate.model.reset();
    credit.model.reset();
    rate.view.reset();
    credit.view.reset();
    curve->discounting(out, dates[1]);
    EXPECT_EQ(out[1], 0.5);
    curve->log_df(out, dates[1], dates[2]);
    // With the toy state at 0.5 and 365 days between the two dates, the expected log bond is -0.5
    // * 365 = -182.5.
    EXPECT_EQ(out[0], -0.5 * (dates[2] - dates[1]));
    survival->survival_probability(out, dates[1]);
    EXPECT_EQ(out[2], 0.25);
    survival->log_survival_probability(out, dates[1], dates[1]);
    EXPECT_EQ(out[0], 0.0);
}
}  // namespace quvira
