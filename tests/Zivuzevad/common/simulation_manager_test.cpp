/*
 * Checks simulation_manager, which takes diffusions, one change of measure each, a factor
 * correlation, random settings and the simulation dates. The constructor validates these, keeps a
 * lower-triangular factor of the correlation and builds each diffusion's view. After
 * states_initialize, propagate(step) draws correlated normals and gives each diffusion its own
 * rows of factors. Only once every diffusion has stepped are the views finalised at dates[step].
 * recording_diffusion stands in for a model and logs these calls. Other tests cover construction
 * errors, singular correlations, the HJM correlation warning, call order and batch
 * reproducibility.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Core/logger.h"
#include "Market/flat_discount_curve.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/random_manager.h"
#include "Zivuzevad/common/simulation_manager.h"
#include "Zivuzevad/diffusion/common/diffusion.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"
#include "support/expect_error.h"

namespace quvira
{
using testing::expect_error_at;

namespace
{
// Three dates, so step k joins dates[k - 1] and dates[k] and only steps 1 and 2 exist; 0 and 3 are
// refused.
std::vector<datetime> const sim_dates{datetime(45658.0), datetime(46023.0), datetime(46388.0)};

// One logged call. propagate receives no date, so its date is 0; finalize has no step, so its step
// is 0. The defaulted == lets whole logs be compared.
struct event
{
    std::string what;  // "propagate" or "finalize"
    size_t      diffusion;
    size_t      step;
    datetime    date;
    bool operator==(event const&) const = default;
};

// Records what the manager hands it: the normals and change of measure of each step, and the order of the
// steps and of its view's finalisation.
class recording_diffusion : public diffusion
{
public:
    // The view handed back by create_market_data. It keeps the moved state matrices so a test can
    // see what states_initialize does to them, and it logs its finalisation with the date.
    struct view : market_data
    {
        view(std::vector<event>* l, size_t i, matrix<double>&& c, matrix<double>&& p)
            : log(l), index(i), current(std::move(c)), previous(std::move(p))
        {
        }
        std::vector<event>* log;
        size_t              index;
        matrix<double>      current, previous;
        void finalize(datetime const& date) override { log->push_back({"finalize", index, 0, date}); }
    };

    // Dates default to sim_dates; passing others lets a test trigger the "built on other dates"
    // check.
    recording_diffusion(size_t index, size_t factors, std::vector<event>& log, std::vector<datetime> const& d = sim_dates)
        : diffusion(d), index_(index), factors_(factors), log_(&log)
    {
    }

    void states_initialize(matrix<double>& states) const override { states.fill(0.0); }
    // Copies the flattened normals, one row of paths per factor, and keeps the measure's address,
    // so tests can check which slice and which change of measure each diffusion got.
    void propagate(matrix<double>&, matrix<double>&, size_t step, matrix<double> const& normals,
                   change_of_measure const& measure) const override
    {
        log_->push_back({"propagate", index_, step, datetime(0.0)});
        normals_.push_back(std::vector<double>(normals.begin(), normals.end()));
        measures_.push_back(&measure);
    }
    size_t number_of_states() const override { return 2; }
    size_t number_of_factors() const override { return factors_; }
    // Records how many views were built before this one, showing the manager builds views in
    // diffusion order and passes the earlier ones along.
    std::shared_ptr<market_data const> create_market_data(std::shared_ptr<diffusion const> const&, matrix<double>&& current,
                                                          matrix<double>&& previous, market_data_list const& earlier,
                                                          std::shared_ptr<void const> const&) const override
    {
        earlier_count_ = earlier.size();
        return std::make_shared<view>(log_, index_, std::move(current), std::move(previous));
    }

    // Mutable because the diffusion interface calls these members through const methods.
    mutable std::vector<std::vector<double>>        normals_;
    mutable std::vector<change_of_measure const*> measures_;
    // 99 marks create_market_data as never called, distinct from a real count of 0.
    mutable size_t                                  earlier_count_ = 99;

private:
    size_t              index_, factors_;
    std::vector<event>* log_;
};

// Settings for the given paths, factors and dates, batch 0, everything else fixed; equal arguments
// give equal draws, which lets a separate random_manager reproduce the manager's normals.
std::shared_ptr<random_config const> per_step(size_t paths, size_t brownians, size_t dates_count = 3)
{
    return std::make_shared<random_config const>(MERSENNE_TWISTER, 7, paths, dates_count, brownians, 0, true, false,
                                                  MERSENNE_TWISTER, CPU);
}

// Relies on matrix(n, n) starting at zero, so only the diagonal is set.
matrix<double> identity(size_t n)
{
    matrix<double> m(n, n);
    for (size_t i = 0; i < n; ++i)
        m(i, i) = 1.0;
    return m;
}

// Separate objects, so their addresses tell which diffusion received which change of measure.
std::vector<std::shared_ptr<change_of_measure const>> measures(size_t n)
{
    std::vector<std::shared_ptr<change_of_measure const>> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(std::make_shared<change_of_measure const>());
    return out;
}
}  // namespace

// Diffusions of 1 and 2 factors on an identity correlation: the first gets row 0 of the step's normals, the
// second rows 1 and 2; each its own change of measure; all step before any view is finalised at dates[step].
TEST(simulation_manager_wiring, factor_slices_measures_and_order)
{
    std::vector<event> log;
    auto const         one = std::make_shared<recording_diffusion>(0, 1, log);
    auto const         two = std::make_shared<recording_diffusion>(1, 2, log);
    auto               com = measures(2);
    auto const         com0 = com[0].get(), com1 = com[1].get();
    // The constructor already builds both views, so the counts below are known before any step.
    simulation_manager manager({one, two}, std::move(com), identity(3), per_step(5, 3), sim_dates);
    EXPECT_EQ(one->earlier_count_, 0u);
    EXPECT_EQ(two->earlier_count_, 1u);

    // Built from the same settings as the manager's, so it draws the same normals.
    random_manager const reference(per_step(5, 3));
    manager.states_initialize();
    for (size_t step : {1u, 2u})
    {
        log.clear();
        manager.propagate(step);
        // Both diffusions propagate, in order, before either view is finalised, and the views are
        // finalised at the date the step reaches.
        EXPECT_EQ(log, (std::vector<event>{{"propagate", 0, step, datetime(0.0)},
                                           {"propagate", 1, step, datetime(0.0)},
                                           {"finalize", 0, 0, sim_dates[step]},
                                           {"finalize", 1, 0, sim_dates[step]}}));
        // Three factors over 5 paths give 15 values: one gets values 0 to 4 (factor 0), two gets 5
        // to 14 (factors 1 and 2).
        matrix<double> const z = reference.correlate(step, identity(3));
        EXPECT_EQ(one->normals_.back(), std::vector<double>(z.begin(), z.begin() + 5));
        EXPECT_EQ(two->normals_.back(), std::vector<double>(z.begin() + 5, z.end()));
        EXPECT_EQ(one->measures_.back(), com0);
        EXPECT_EQ(two->measures_.back(), com1);
    }
}

TEST(simulation_manager_wiring, states_initialize_zeroes_only_the_current_blocks)
{
    std::vector<event> log;
    simulation_manager manager({std::make_shared<recording_diffusion>(0, 1, log), std::make_shared<recording_diffusion>(1, 2, log)},
                               measures(2), identity(3), per_step(4, 3), sim_dates);
    std::vector<recording_diffusion::view*> views;
    for (size_t i = 0; i < 2; ++i)
    {
        // data returns a const view; casting it away lets the test write to the matrices the view
        // holds.
        views.push_back(const_cast<recording_diffusion::view*>(
            static_cast<recording_diffusion::view const*>(manager.data(i).get())));
        // Filling both blocks with 7 shows which one states_initialize resets: the test expects
        // current back at 0 and previous untouched.
        views.back()->current.fill(7.0);
        views.back()->previous.fill(7.0);
    }
    manager.states_initialize();
    for (auto* v : views)
        for (size_t k = 0; k < v->current.size(); ++k)
        {
            EXPECT_EQ(v->current[k], 0.0);
            EXPECT_EQ(v->previous[k], 7.0);
        }
}

TEST(simulation_manager_wiring, the_kept_factor_is_lower_triangular)
{
    std::vector<event>   log;
    // For this matrix L(0, 0) = 1, L(1, 0) = 0.5 and L(1, 1) = sqrt(0.75); the checks below
    // rebuild row 1's unit variance and the 0.5 cross term.
    matrix<double> const correlation{{1.0, 0.5}, {0.5, 1.0}};
    simulation_manager   manager({std::make_shared<recording_diffusion>(0, 2, log)}, measures(1), correlation,
                                 per_step(4, 2), sim_dates);
    matrix<double> const& L = manager.cholesky();
    // The upper entry must be exactly zero, not merely small.
    EXPECT_EQ(L(0, 1), 0.0);
    EXPECT_DOUBLE_EQ(L(1, 0) * L(1, 0) + L(1, 1) * L(1, 1), 1.0);
    EXPECT_DOUBLE_EQ(L(1, 0) * L(0, 0), 0.5);
}

TEST(simulation_manager_checks, inconsistent_inputs_fail_with_a_message)
{
    char const* const  file = "Zivuzevad/common/simulation_manager";
    std::vector<event> log;
    auto const         a      = std::make_shared<recording_diffusion>(0, 1, log);
    auto const         b      = std::make_shared<recording_diffusion>(1, 2, log);
    // Built on the first and last dates only, so its dates differ from the manager's.
    auto const         other  = std::make_shared<recording_diffusion>(1, 2, log, std::vector<datetime>{sim_dates[0], sim_dates[2]});
    // SOBOL settings over 2 dates with 3 factors, matching the diffusions but not the 3 simulation
    // dates.
    auto const         sobol  = std::make_shared<random_config const>(SOBOL, 7, 4, 2, 3, 0, true, false, SOBOL, CPU);
    // The manager is discarded; only the constructor's checks matter here.
    auto const         make   = [](std::vector<std::shared_ptr<diffusion const>> d,
                         std::vector<std::shared_ptr<change_of_measure const>> m, matrix<double> const& c,
                         std::shared_ptr<random_config const> const& config) {
        simulation_manager(std::move(d), std::move(m), c, config, sim_dates);
    };
    auto with_null_measure = measures(2);
    // Only the second entry is emptied, so the message names index 1.
    with_null_measure[1].reset();
    // Within check_correlation's rounding (smallest eigenvalue -6.7e-13) but not semi-definite: factors 0 and 1
    // move as one, yet correlate differently with factor 2.
    matrix<double> const not_semidefinite{{1.0, 1.0, 0.5}, {1.0, 1.0, 0.500001}, {0.5, 0.500001, 1.0}};
    // What the HJM model refuses as a correlation, the manager refuses too (its factor reads only the
    // lower triangle and would take any of these silently).
    matrix<double> asymmetric = identity(3), four = identity(3), tiny = identity(3), nan = identity(3);
    // Only the lower entry is set, so (1, 2) stays 0 and the pair disagrees.
    asymmetric(2, 1)          = 0.3;
    four(1, 1)                = 4.0;
    // Close to zero but not 1, so the diagonal check must be exact rather than merely positive.
    tiny(2, 2)                = 1e-300;
    // Set on both sides, so the entry fails on its value rather than on symmetry.
    nan(1, 0) = nan(0, 1) = std::nan("");

    struct
    {
        std::function<void()> call;
        int                   line;
        char const*           message;
    } const cases[] = {
        {[&] { make({}, {}, identity(0), per_step(4, 0)); }, 54, "no diffusion to simulate"},
        {[&] { make({a, b}, measures(1), identity(3), per_step(4, 3)); }, 56, "1 changes of measure for 2 diffusions"},
        {[&] { make({a, nullptr}, measures(2), identity(3), per_step(4, 3)); }, 62, "diffusion 1 is null"},
        {[&] { make({a, b}, with_null_measure, identity(3), per_step(4, 3)); }, 63, "change of measure 1 is null"},
        {[&] { make({a, other}, measures(2), identity(3), per_step(4, 3)); }, 64, "diffusion 1 was built on other dates"},
        {[&] { make({a, b}, measures(2), identity(2), per_step(4, 3)); }, 70, "the correlation is 2 x 2 for 3 random factors"},
        {[&] { make({a, b}, measures(2), asymmetric, per_step(4, 3)); }, 74,
         "the correlation is not symmetric: (2, 1) is 0.3 but (1, 2) is 0"},
        {[&] { make({a, b}, measures(2), four, per_step(4, 3)); }, 74, "the correlation's diagonal entry 1 is 4, not 1"},
        {[&] { make({a, b}, measures(2), tiny, per_step(4, 3)); }, 74, "diagonal entry 2 is 1e-300, not 1"},
        {[&] { make({a, b}, measures(2), nan, per_step(4, 3)); }, 74, "the correlation (1, 0) is nan, outside [-1, 1]"},
        {[&] { make({a, b}, measures(2), not_semidefinite, per_step(4, 3)); }, 77,
         "correlation matrix is bad! It is not positive semi-definite: factor 1 has no variance left after the "
         "factors before it (0), yet its correlation with factor 2 differs by 1e-06 from what they explain"},
        {[&] { make({a, b}, measures(2), identity(3), per_step(4, 2)); }, 96, "number_of_brownians is 2 for 3 random factors"},
        // Fewer dates in the settings than in the simulation: up front too few blocks, per step batches
        // whose blocks overlap.
        {[&] { make({a, b}, measures(2), identity(3), sobol); }, 98,
         "over 2 dates, fewer than the 3 simulation dates: batches would share draws"},
        {[&] { make({a, b}, measures(2), identity(3), per_step(4, 3, 2)); }, 98,
         "over 2 dates, fewer than the 3 simulation dates"},
    };
    // Each case must fail inside the constructor, named simulation_manager, with this file and
    // message.
    for (auto const& c : cases)
        expect_error_at(c.call, {"simulation_manager", file, c.line, c.message});

    // A valid manager, so the calls below fail on their arguments alone.
    simulation_manager manager({a, b}, measures(2), identity(3), per_step(4, 3), sim_dates);
    // Only indices 0 and 1 exist for two diffusions.
    expect_error_at([&] { manager.data(2); }, {"data", file, 160, "diffusion index 2 is out of range"});
    expect_error_at([&] { manager.propagate(0); }, {"propagate", file, 137, "step 0 does not join two of the 3"});
    expect_error_at([&] { manager.propagate(3); }, {"propagate", file, 137, "step 3 does not join"});
}

// A correlation that is positive semi-definite but singular (factors that move as one, as an FX rate perfectly
// correlated with a rate, which the hybrid calibrations accept) is factored with zero pivots: the factor is
// lower triangular and gives back the correlation to rounding, perfectly correlated factors draw the same
// normals (or their negatives) to rounding, and the others are correlated as asked within 4 standard errors.
TEST(simulation_manager_wiring, a_singular_correlation_is_factored_exactly)
{
    // Correlation of the factors that are not tied together; its sampling tolerance below is 4 *
    // 0.91 / 64, about 0.057.
    double const r = 0.3;
    struct
    {
        char const*    name;
        matrix<double> correlation;
        size_t         same, as;  // factor `same` draws the normals of factor `as` (or their negatives)
    } const cases[] = {
        {"all one", matrix<double>(3, 3, 1.0), 2, 0},
        {"FX moving with the first rate", {{1.0, r, 1.0}, {r, 1.0, r}, {1.0, r, 1.0}}, 2, 0},
        {"FX moving against the second rate", {{1.0, r, -r}, {r, 1.0, -1.0}, {-r, -1.0, 1.0}}, 2, 1},
        {"two of four moving as one",
         {{1.0, 0.2, 0.2, -0.4}, {0.2, 1.0, 1.0, 0.1}, {0.2, 1.0, 1.0, 0.1}, {-0.4, 0.1, 0.1, 1.0}},
         2,
         1},
    };
    // 4096 paths make the standard error 1 / 64 per unit of 1 - rho squared.
    size_t const paths = 4096;
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        size_t const       N = c.correlation.rows();
        std::vector<event> log;
        // One diffusion with all N factors, so its normals are the whole correlated block, one row
        // of paths per factor.
        auto const         d = std::make_shared<recording_diffusion>(0, N, log);
        simulation_manager manager({d}, measures(1), c.correlation, per_step(paths, N), sim_dates);
        matrix<double> const& L = manager.cholesky();
        for (size_t i = 0; i < N; ++i)
            for (size_t j = 0; j < N; ++j)
            {
                double product = 0.0;
                for (size_t k = 0; k < N; ++k)
                    product += L(i, k) * L(j, k);
                // L times its transpose must give back every entry to rounding, zero pivots
                // included.
                EXPECT_NEAR(product, c.correlation(i, j), 4e-16) << i << ", " << j;
                if (j > i)
                {
                    // Zero pivots must not leave entries above the diagonal.
                    EXPECT_EQ(L(i, j), 0.0);
                }
            }
        manager.states_initialize();
        manager.propagate(1);
        ASSERT_EQ(d->normals_.size(), 1u);
        auto const& z    = d->normals_[0];
        // Start of factor i's row of paths in the flattened normals.
        auto const  row  = [&](size_t i) { return z.data() + i * paths; };
        // The tied pair's correlation is 1 or -1, which gives the sign linking their draws.
        double const sign = c.correlation(c.same, c.as);
        for (size_t p = 0; p < paths; ++p)
            ASSERT_NEAR(row(c.same)[p], sign * row(c.as)[p], 1e-14) << p;
        for (size_t i = 0; i < N; ++i)
            for (size_t j = 0; j < i; ++j)
            {
                double xy = 0.0, xx = 0.0, yy = 0.0;
                for (size_t p = 0; p < paths; ++p)
                {
                    xy += row(i)[p] * row(j)[p];
                    xx += row(i)[p] * row(i)[p];
                    yy += row(j)[p] * row(j)[p];
                }
                double const rho = c.correlation(i, j);
                // Sample correlation without removing means. The added 1e-15 lets pairs at exactly
                // plus or minus 1 pass, where the sampling term is 0.
                EXPECT_NEAR(xy / std::sqrt(xx * yy), rho, 4.0 * (1.0 - rho * rho) / std::sqrt(double(paths)) + 1e-15)
                    << i << ", " << j;
            }
    }
}

// The drift of an HJM diffusion assumes its parameter correlation; drawing with another block warns.
TEST(simulation_manager_checks, a_correlation_block_unlike_the_model_s_warns)
{
    // Two factors whose parameter correlation is -0.4; the manager compares its own block against
    // this.
    auto const parameter = std::make_shared<parameter_markovian_hjm const>(
        matrix<double>{{0.1, 0.3}}, matrix<double>{{0.01, 0.01}}, matrix<double>{{1.0, -0.4}, {-0.4, 1.0}},
        std::vector<datetime>{sim_dates[0]}, std::vector<datetime>{sim_dates[0]}, std::make_shared<day_count_convention const>(),
        MEAN_REVERSION_SPEED);
    auto const curve = std::make_shared<flat_discount_curve>(sim_dates[0], 0.02, std::make_shared<day_count_convention const>());
    // The diffusion built from this parameter, whose drift assumes that correlation.
    auto const hjm   = std::make_shared<diffusion_ir_markovian_hjm const>(sim_dates, curve, parameter);

    std::vector<std::string> lines;
    // Captures log lines; set_sink returns the previous sink, restored below so later tests log as
    // before.
    auto const previous = logger::set_sink([&](std::string const& line) { lines.push_back(line); });
    // Drawing with the model's own correlation must stay silent.
    simulation_manager(std::vector<std::shared_ptr<diffusion const>>{hjm}, measures(1), parameter->correlation(),
                       per_step(4, 2), sim_dates);
    EXPECT_TRUE(lines.empty());
    // Identity differs from the model's off-diagonal -0.4 by 0.4, so exactly one warning is
    // expected.
    simulation_manager(std::vector<std::shared_ptr<diffusion const>>{hjm}, measures(1), identity(2), per_step(4, 2),
                       sim_dates);
    logger::set_sink(previous);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Zivuzevad/common/simulation_manager(87): simulation_manager: diffusion 0: the correlation "
                            "of its factors differs from its model's by 0.4"),
              std::string::npos)
        << lines[0];
}

// Steps run 1, 2, ... in turn from states_initialize; a view answers only at the date just reached.
TEST(simulation_manager_checks, steps_and_views_out_of_order_are_refused)
{
    char const* const file      = "Zivuzevad/common/simulation_manager";
    char const* const view_file = "Zivuzevad/diffusion/ir/discount_curve_diffusion";
    auto const parameter = std::make_shared<parameter_markovian_hjm const>(
        matrix<double>{{0.1}}, matrix<double>{{0.01}}, identity(1), std::vector<datetime>{sim_dates[0]},
        std::vector<datetime>{sim_dates[0]}, std::make_shared<day_count_convention const>(), MEAN_REVERSION_SPEED);
    auto const curve = std::make_shared<flat_discount_curve>(sim_dates[0], 0.02, std::make_shared<day_count_convention const>());
    auto const hjm   = std::make_shared<diffusion_ir_markovian_hjm const>(sim_dates, curve, parameter);
    // Each case gets a fresh manager, replays its calls, then asks the curve of diffusion 0's
    // view.
    auto const run   = [&](std::vector<int> const& calls, std::function<void(discount_curve const&)> const& ask) {
        simulation_manager manager(std::vector<std::shared_ptr<diffusion const>>{hjm}, measures(1), identity(1),
                                   per_step(4, 1), sim_dates);
        for (int call : calls)
            call == 0 ? manager.states_initialize() : manager.propagate(static_cast<size_t>(call));
        ask(*diffusion::diffusion_discount_curve(manager.data(0)));
    };
    // One value per path, matching the 4 paths of the settings.
    vector<double> out(4);
    auto const     nothing     = [](discount_curve const&) {};
    // Asks discounting at sim_dates[k]; k is captured by value so each case keeps its own date.
    auto const     discounting = [&](size_t k) { return [&, k](discount_curve const& c) { c.discounting(out, sim_dates[k]); }; };
    struct
    {
        std::vector<int>                              calls;  // 0: states_initialize, k: propagate(k)
        std::function<void(discount_curve const&)>   ask;
        char const*                                   function;
        char const*                                   file;
        int                                           line;
        char const*                                   message;
    } const cases[] = {
        {{1}, nothing, "propagate", file, 140, "step 1 before states_initialize"},
        {{0, 2}, nothing, "propagate", file, 142, "step 2 after step 0: the steps run 1, 2, ... in turn"},
        {{0, 1, 1}, nothing, "propagate", file, 142, "step 1 after step 1"},
        {{0, 1, 2, 1}, nothing, "propagate", file, 142, "step 1 after step 2"},
        {{}, discounting(0), "discounting", view_file, 50, "no date has been simulated yet"},
        {{0}, discounting(1), "discounting", view_file, 50, "asked at 2026-01-01, but the simulation stands at 2025-01-01"},
        {{0, 1}, discounting(2), "discounting", view_file, 50, "asked at 2027-01-01, but the simulation stands at 2026-01-01"},
        {{0, 1}, [&](discount_curve const& c) { c.log_df(out, sim_dates[0], sim_dates[2]); }, "log_df", view_file, 44,
         "asked at 2025-01-01, but the simulation stands at 2026-01-01"},
    };
    for (auto const& c : cases)
        expect_error_at([&] { run(c.calls, c.ask); }, {c.function, c.file, c.line, c.message});

    // The date reached answers, dates[0] included: discounting there is 1 on every path.
    run({0}, [&](discount_curve const& c) {
        c.discounting(out, sim_dates[0]);
        for (double v : out)
            EXPECT_EQ(v, 1.0);
    });
    // After steps 1 and 2 the view stands at dates[2] and answers there.
    run({0, 1, 2}, [&](discount_curve const& c) { EXPECT_NO_THROW(c.discounting(out, sim_dates[2])); });
}

// A batch restarted with states_initialize repeats its normals bit for bit, and two batches share none, for
// every generator type; the settings' dates must cover the simulation's (else batches would overlap).
TEST(simulation_manager_batches, restarts_repeat_and_batches_never_share_draws)
{
    for (random_type type : {SOBOL, SOBOL_BROWNIAN_BRIDGE, WELL_19937, WELL_44497, MERSENNE_TWISTER})
    {
        SCOPED_TRACE(::testing::Message() << "type " << type);
        // 8 paths, 3 dates, 2 factors and the given batch. Each run restarts with
        // states_initialize and steps to the end, recording 2 normal sets.
        auto const simulate = [&](size_t batch, size_t runs) {
            std::vector<event> log;
            auto const         recorder = std::make_shared<recording_diffusion>(0, 2, log);
            simulation_manager manager({recorder}, measures(1), matrix<double>{{1.0, 0.5}, {0.5, 1.0}},
                                       std::make_shared<random_config const>(type, 7, 8, 3, 2, batch, true, false, type, CPU),
                                       sim_dates);
            for (size_t run = 0; run < runs; ++run)
            {
                manager.states_initialize();
                manager.propagate(1);
                manager.propagate(2);
            }
            return recorder->normals_;
        };
        // Two runs of batch 0 give 4 sets: the second run must repeat the first, and steps 1 and 2
        // must differ.
        auto const twice = simulate(0, 2);
        ASSERT_EQ(twice.size(), 4u);
        EXPECT_EQ(twice[2], twice[0]);
        EXPECT_EQ(twice[3], twice[1]);
        EXPECT_NE(twice[1], twice[0]);
        // Every value drawn in batch 0. Batch 1 must hit none of them, which stands for the
        // batches sharing no draw.
        std::set<double> first;
        for (auto const& step : twice)
            first.insert(step.begin(), step.end());
        for (auto const& step : simulate(1, 1))
            for (double v : step)
                EXPECT_EQ(first.count(v), 0u);
    }
}
}  // namespace quvira
