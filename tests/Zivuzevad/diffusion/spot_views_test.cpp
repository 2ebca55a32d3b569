/*
 * Checks the equity and FX spot views built over lognormal diffusions. The fixture owns every
 * state block, makes two toy rate curves as views over its blocks, fills their discounting rows
 * and the log-states, and builds the spot views with those curves passed in as the earlier views.
 * The first test checks that a spot is the exponential of the state plus the domestic discounting
 * row, less the foreign row for FX. It also checks that views over one block see each other's
 * finalize, and that a forward divides the spot by the domestic bond. The second checks that
 * propagation leaves the previous block untouched and that each misuse raises an error naming its
 * function, file and message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Market/equity_spot.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/diffusion/equity/diffusion_equity_lognormal.h"
#include "Zivuzevad/diffusion/equity/equity_spot_diffusion.h"
#include "Zivuzevad/diffusion/fx/fx_spot_diffusion.h"
#include "Zivuzevad/diffusion/fx/diffusion_fx_lognormal.h"
#include "lognormal_test_support.h"
#include "support/expect_error.h"
#include "support/toy_diffusions.h"

namespace quvira
{
using namespace lognormal_test;

namespace
{
// Column count of every block; entry (row, path) sits at row * paths + path in the vectors below.
size_t const paths = 3;

// A rate whose discounting row is the whole integral of its rate, not relative to its initial curve.
struct absolute_ir : testing::toy_ir
{
    using toy_ir::toy_ir;
    // Answering false is what makes a spot view refuse this curve in the last check of the second
    // test.
    bool relative_to_initial_curve() const override { return false; }
};

// State blocks owned by the test; the views see them through non-owning matrices.
struct blocks
{
    // Each vector holds rows * paths doubles, all zero at first, and outlives every view made over
    // it.
    std::vector<double> current, previous;
    blocks(size_t rows) : current(rows * paths, 0.0), previous(rows * paths, 0.0) {}
    // rows must not exceed the count given at construction, since the matrix spans rows * paths
    // entries of the vector.
    matrix<double> current_view(size_t rows) { return matrix<double>(current.data(), rows, paths); }
    matrix<double> previous_view(size_t rows) { return matrix<double>(previous.data(), rows, paths); }
};

// Both rates discount on the same flat 3% curve; the equity starts at 50 with volatility 0.2 and
// the FX rate at 1.2 with volatility 0.1, each over one factor.
struct fixture
{
    std::vector<datetime>                 dates = yearly(2);
    std::shared_ptr<discount_curve const> eur   = std::make_shared<flat_discount_curve const>(valuation, 0.03, act365());
    std::shared_ptr<diffusion const>      domestic = std::make_shared<testing::toy_ir const>(dates, eur);
    std::shared_ptr<diffusion const>      foreign  = std::make_shared<testing::toy_ir const>(dates, eur);
    std::shared_ptr<diffusion const>      equity =
        std::make_shared<diffusion_equity_lognormal const>(dates, 50.0, eur, lognormal({0.2}, 1));
    std::shared_ptr<diffusion const> fx =
        std::make_shared<diffusion_fx_lognormal const>(dates, fixed_rate(1.2), eur, eur, lognormal({0.1}, 1));
    // Rate blocks have two rows, of which row 1 is the discounting row; the equity and FX blocks
    // have one.
    blocks d{2}, f{2}, e{1}, x{1};
    diffusion::market_data_list curves;

    fixture()
    {
        // Domestic goes in first and foreign second, since the spot views look for the domestic
        // curve at view 0 and the foreign one at view 1.
        curves.push_back(domestic->create_market_data(domestic, d.current_view(2), d.previous_view(2), {}, nullptr));
        curves.push_back(foreign->create_market_data(foreign, f.current_view(2), f.previous_view(2), {}, nullptr));
        // The curves stand at the date the tests ask them at.
        for (auto const& curve : curves)
            std::const_pointer_cast<market_data>(curve)->finalize(dates[1]);
        // For path 2 the domestic row is 0.03, the foreign row -0.06, the equity state 0.15 and
        // the FX state -0.06.
        for (size_t p = 0; p < paths; ++p)
        {
            d.current[paths + p] = 0.01 * (p + 1);   // domestic discounting row
            f.current[paths + p] = -0.02 * (p + 1);  // foreign discounting row
            e.current[p]         = 0.1 * p - 0.05;
            x.current[p]         = -0.03 * p;
        }
    }
    // The earlier list is passed through as given, which is how the error cases feed in wrong
    // curve lists.
    std::shared_ptr<market_data const> equity_view(diffusion::market_data_list const& earlier)
    {
        return equity->create_market_data(equity, e.current_view(1), e.previous_view(1), earlier, nullptr);
    }
    std::shared_ptr<market_data const> fx_view()
    {
        return fx->create_market_data(fx, x.current_view(1), x.previous_view(1), curves, nullptr);
    }
};
}  // namespace

// Path 2 gives an equity spot of exp(0.15 + 0.03) and an FX spot of exp(-0.06 + 0.06 + 0.03).
TEST(spot_views, spots_are_the_states_moved_by_the_normalised_discountings)
{
    fixture    s;
    // first and second are two distinct views over the same equity block e.
    auto const first  = std::const_pointer_cast<market_data>(s.equity_view(s.curves));
    auto const second = diffusion::diffusion_equity_spot(s.equity_view(s.curves));
    auto const fx     = std::const_pointer_cast<market_data>(s.fx_view());
    // Both equity views are brought to the date (a view shows no spots before); the block holds what the
    // later finalize wrote.
    std::const_pointer_cast<equity_spot>(second)->finalize(s.dates[1]);
    first->finalize(s.dates[1]);
    fx->finalize(s.dates[1]);
    // seen follows the block rather than keeping a snapshot, as the check after the next finalize
    // shows.
    vector<double> const seen = second->spots();
    for (size_t p = 0; p < paths; ++p)
    {
        EXPECT_DOUBLE_EQ(seen[p], std::exp(s.e.current[p] + s.d.current[paths + p]));
        EXPECT_DOUBLE_EQ(diffusion::diffusion_fx_spot(fx)->spots()[p],
                         std::exp(s.x.current[p] - s.f.current[paths + p] + s.d.current[paths + p]));
    }
    // Both views share the block: the next finalize of either shows through the earlier view.
    s.e.current[1] = 0.7;
    // The rewrite uses the new state 0.7 with the domestic row, which is unchanged.
    std::const_pointer_cast<equity_spot>(second)->finalize(s.dates[2]);
    EXPECT_DOUBLE_EQ(seen[1], std::exp(0.7 + s.d.current[paths + 1]));
    // The block is shared but each view keeps its own date.
    EXPECT_EQ(first->valuation_date(), s.dates[1]);
    EXPECT_EQ(second->valuation_date(), s.dates[2]);

    // The forward from t to T: the spot over the domestic bond, times the foreign one for FX.
    vector<double> out(paths), bond(paths);
    // The curves still stand at dates[1], so the forward is seen from there; log_df returns the
    // logarithm of the bond, so out is spot / P.
    second->forward(out, s.dates[1], s.dates[2]);
    diffusion::diffusion_discount_curve(s.curves[0])->log_df(bond, s.dates[1], s.dates[2]);
    for (size_t p = 0; p < paths; ++p)
        EXPECT_DOUBLE_EQ(out[p], seen[p] * std::exp(-bond[p]));
}

TEST(spot_views, steps_leave_the_spot_block_alone_and_bad_uses_are_named)
{
    using testing::expect_error_at;
    fixture s;
    auto    view = std::const_pointer_cast<market_data>(s.equity_view(s.curves));
    view->finalize(s.dates[1]);
    // Copied before stepping so the comparison below sees any write to the previous block.
    std::vector<double> const before = s.e.previous;
    matrix<double>            current = s.e.current_view(1), previous = s.e.previous_view(1);
    // One step with every noise 0.5 and the default change of measure, run by both diffusions into
    // the same equity matrices.
    s.equity->propagate(current, previous, 1, matrix<double>(1, paths, 0.5), change_of_measure());
    s.fx->propagate(current, previous, 1, matrix<double>(1, paths, 0.5), change_of_measure());
    // A bitwise comparison, so even a rewrite with the same values would pass but any change
    // fails.
    EXPECT_EQ(std::memcmp(before.data(), s.e.previous.data(), before.size() * sizeof(double)), 0);

    // The casts also confirm that each view has the expected concrete type.
    auto const equity = std::dynamic_pointer_cast<equity_spot_diffusion const>(view);
    auto const fx     = std::dynamic_pointer_cast<fx_spot_diffusion const>(s.fx_view());
    ASSERT_NE(equity, nullptr);
    ASSERT_NE(fx, nullptr);
    expect_error_at([&] { equity->spot(); }, {"spot", "Zivuzevad/diffusion/equity/equity_spot_diffusion", 57, "not implemented"});
    expect_error_at([&] { fx->spot(); }, {"spot", "Zivuzevad/diffusion/fx/fx_spot_diffusion", 65, "not implemented"});
    // One entry more than there are paths, so the size check of the vector expression fails.
    vector<double> more(paths + 1);
    expect_error_at([&] { equity->forward(more, s.dates[1], s.dates[2]); },
                    {"run", "Vectorization\\expressions/expressions_evaluator", 68, "expression has diferrent size 4 than destination 3"});
    // Before its first finalize a view has no spots; a forward seen from a date the curves do not stand at
    // is refused by the curve.
    expect_error_at([&] { fx->spots(); }, {"spots", "Zivuzevad/diffusion/fx/fx_spot_diffusion", 35, "no date has been simulated yet"});
    // A fresh view that has never been finalized.
    expect_error_at([&] { diffusion::diffusion_equity_spot(s.equity_view(s.curves))->spots(); },
                    {"spots", "Zivuzevad/diffusion/equity/equity_spot_diffusion", 34, "no date has been simulated yet"});
    vector<double> forward(paths);
    // The forward is seen from dates[2] while the curves stand at dates[1], so the curve's log_df
    // refuses it.
    expect_error_at([&] { fx->forward(forward, s.dates[2], s.dates[2]); },
                    {"log_df", "Zivuzevad/diffusion/ir/discount_curve_diffusion", 44,
                     "asked at " + s.dates[2].to_string() + ", but the simulation stands at " + s.dates[1].to_string()});

    char const* file = "Zivuzevad/diffusion/common/spot_curves";
    // With an empty list there is no view 0 to serve as the domestic curve.
    expect_error_at([&] { s.equity_view({}); },
                    {"create_market_data", file, 16, "the domestic curve is view 0 of the diffusions before, but 0 views were made"});
    // View 0 is an equity spot view, not a curve.
    expect_error_at([&] { s.equity_view({s.equity_view(s.curves)}); },
                    {"create_market_data", file, 21, "view 0 (the domestic curve) is not a discount curve"});
    // FX is given only the domestic curve, so view 1 is missing.
    expect_error_at([&] { s.fx->create_market_data(s.fx, s.x.current_view(1), s.x.previous_view(1), {s.curves[0]}, nullptr); },
                    {"create_market_data", file, 16, "the foreign curve is view 1"});
    auto const absolute = std::make_shared<absolute_ir const>(s.dates, s.eur);
    // The absolute view is made over the domestic block, with no earlier views.
    auto const absolute_view = absolute->create_market_data(absolute, s.d.current_view(2), s.d.previous_view(2), {}, nullptr);
    expect_error_at([&] { s.equity_view({absolute_view}); },
                    {"create_market_data", file, 25, "is not relative to its initial curve"});
}
}  // namespace quvira
