#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Instrument/instrument.h"
#include "PDE/pde_model_coefficients.h"
#include "PDE/space_grid.h"
#include "PDE/time_grid.h"
#include "Zivuzevad/common/pde_manager.h"
#include "family/Util/expect_error.h"
#include "support/expect_error.h"
#include "support/pde_test_diffusion.h"

namespace quvira
{
using testing::expect_error;
using testing::pde_test_diffusion;

namespace
{
datetime const t0{45000.0};
double const   D = 0.1;  // diffusion of every interval

using grids_t = std::vector<std::shared_ptr<space_grid const>>;

std::shared_ptr<time_grid const> five_days(time_grid_direction_type direction, double end = 5.0)
{
    return std::make_shared<time_grid const>(time_grid_config(TIME_GRID_UNIFORM, direction, true, 1.0, 0, 0.0), t0,
                                             t0 + end, std::vector<datetime>{t0 + 3.0}, std::vector<datetime>{});
}

grids_t axes(std::vector<size_t> const& sizes)
{
    grids_t out;
    for (size_t n : sizes)
        out.push_back(std::make_shared<space_grid const>(space_grid::uniform(n, 0.0, 1.0)));
    return out;
}

// Everything the manager asked of the diffusion and the instruments, in order.
struct record
{
    std::vector<std::pair<double, double>> intervals;   // coefficients(earlier, later), in days from t0
    std::vector<double>                    pre, post;   // from() and to() seen by the first instrument
    std::vector<double>                    thetas;      // theta read off each step's growth
    std::vector<std::vector<size_t>>       shapes;      // view dimensions per instrument
    std::vector<double const*>             starts;      // view data per instrument
    std::vector<bool>                      life_cycle;  // post_step got a life-cycle object
};

// Diffusion D alone on every interval: on three nodes 0, 0.5, 1 the step scales the middle value of
// (0, 1, 0) by (1 - 8 (1 - theta) D) / (1 + 8 theta D), which tells the theta it was given.
std::shared_ptr<diffusion const> heat_diffusion(record& log)
{
    return std::make_shared<pde_test_diffusion>(
        std::vector<datetime>{t0}, [&log](std::shared_ptr<pde_model_coefficients const>* sets, datetime const& a,
                                          datetime const& b) {
            log.intervals.emplace_back(a - t0, b - t0);
            sets[0]->diffusion().fill(D);
        });
}

// n results; value (global result g, node p) = 100 g + p written after every step; the first instrument
// sets (0, 1, 0, ...) before each step and reads theta off the middle value after it.
class recording_instrument : public instrument
{
public:
    recording_instrument(size_t results, size_t first_result, record* log) : n_(results), g_(first_result), log_(log) {}

    void pre_step(datetime const& from, market_data_list const&, tensor<double>& values) const override
    {
        if (!seen_)
        {
            log_->shapes.push_back(values.dimensions());
            log_->starts.push_back(values.data());
            seen_ = true;
        }
        if (g_ == 0)
        {
            log_->pre.push_back(from - t0);
            values.fill(0.0);
            values[1] = 1.0;
        }
    }
    void post_step(datetime const& to, market_data_list const&, life_cycle_data* life_cycle,
                   tensor<double>& values) const override
    {
        if (g_ == 0)
        {
            log_->post.push_back(to - t0);
            double const f = values[1];
            log_->thetas.push_back((1 - 8 * D - f) / (8 * D * (f - 1)));
            log_->life_cycle.push_back(life_cycle != nullptr);
        }
        size_t const grid = values.size() / n_;
        for (size_t r = 0; r < n_; ++r)
            for (size_t p = 0; p < grid; ++p)
                values[r * grid + p] = 100.0 * static_cast<double>(g_ + r) + static_cast<double>(p);
    }
    size_t number_of_results() const override { return n_; }

private:
    size_t       n_, g_;
    record*      log_;
    mutable bool seen_ = false;
};

std::vector<double> const thetas = {0.0, 0.1, 0.3, 0.5, 0.7, 0.9};  // one per grid date
}  // namespace

// Steps run between consecutive event dates (0, 3, 5): forward with indices 0..4, backward with 5..1; each
// passes the scheme the value of the interval's later date; a single event date makes no step.
TEST(pde_manager_walk, steps_dates_and_values_by_direction)
{
    struct
    {
        time_grid_direction_type                 direction;
        double                                   end;
        std::vector<std::pair<double, double>>   intervals;
        std::vector<double>                      from, to;
    } const cases[] = {
        {TIME_GRID_FORWARD, 5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}, {0, 1, 2, 3, 4}, {1, 2, 3, 4, 5}},
        {TIME_GRID_BACKWARD, 5, {{4, 5}, {3, 4}, {2, 3}, {1, 2}, {0, 1}}, {5, 4, 3, 2, 1}, {4, 3, 2, 1, 0}},
        {TIME_GRID_BACKWARD, 0, {}, {}, {}},
    };
    for (auto const& c : cases)
    {
        record                                        log;
        std::vector<std::shared_ptr<diffusion const>> diffusions = {heat_diffusion(log), heat_diffusion(log)};
        std::vector<size_t> const                     node       = {1};
        pde_manager manager(diffusions, five_days(c.direction, c.end), node, axes({3}), {}, {}, DOUGLAS_ADI, false,
                            matrix<double>{});
        std::vector<std::shared_ptr<life_cycle_data>> life_cycle = {std::make_shared<life_cycle_data>()};
        manager.run({std::make_shared<recording_instrument>(1, 0, &log)},
                    std::vector<double>(thetas.begin(), thetas.begin() + static_cast<long>(c.end) + 1), life_cycle);

        std::vector<std::pair<double, double>> once;  // both diffusions are asked; keep the first of each pair
        for (size_t k = 0; k < log.intervals.size(); k += 2)
            once.push_back(log.intervals[k]);
        EXPECT_EQ(once, c.intervals);
        EXPECT_EQ(log.pre, c.from);
        EXPECT_EQ(log.post, c.to);
        for (size_t k = 0; k < c.intervals.size(); ++k)
            EXPECT_NEAR(log.thetas[k], thetas[static_cast<size_t>(c.intervals[k].second)], 1e-12) << k;
        EXPECT_EQ(log.life_cycle, std::vector<bool>(c.to.size(), true));
        for (auto const& d : diffusions)
            EXPECT_EQ(static_cast<pde_test_diffusion const&>(*d).views_before.size(), 1u);
        EXPECT_EQ(static_cast<pde_test_diffusion const&>(*diffusions[1]).views_before[0], 1u);
    }
}

// Three results from instruments of 2 and 1: backward on grids of 5 and 4 nodes (dimensions [4, 5]), read at
// node (2, 3); forward (one axis) on 5 nodes, summed. One instrument of one result has the whole result,
// also on two grids.
TEST(pde_manager_results, view_shapes_offsets_and_present_values)
{
    struct
    {
        std::vector<size_t>      counts;
        time_grid_direction_type direction;
        std::vector<size_t>      grids;
        std::vector<double>      pv;
    } const cases[] = {
        {{2, 1}, TIME_GRID_BACKWARD, {5, 4}, {13, 113, 213}},
        {{2, 1}, TIME_GRID_FORWARD, {5}, {10, 510, 1010}},
        {{1}, TIME_GRID_BACKWARD, {5, 4}, {13}},
        {{1}, TIME_GRID_FORWARD, {5}, {10}},
    };
    for (auto const& c : cases)
    {
        record                                        log;
        std::vector<std::shared_ptr<diffusion const>> diffusions = {heat_diffusion(log)};
        std::vector<size_t> const                     node       = {2, 3};
        pde_manager manager(diffusions, five_days(c.direction), node, axes(c.grids), {}, {}, DOUGLAS_ADI, true,
                            matrix<double>{});
        std::vector<size_t> const dimensions(c.grids.rbegin(), c.grids.rend());
        EXPECT_EQ(manager.dimensions(), dimensions);
        EXPECT_EQ(manager.size(), 0u);
        std::vector<std::shared_ptr<instrument const>> instruments;
        size_t                                        first = 0;
        for (size_t n : c.counts)
        {
            instruments.push_back(std::make_shared<recording_instrument>(n, first, &log));
            first += n;
        }
        manager.run(instruments, thetas, {});
        ASSERT_EQ(manager.size(), c.pv.size());
        std::vector<double> pv(c.pv.size());
        manager.pv(pv);
        EXPECT_EQ(pv, c.pv);
        EXPECT_EQ(log.life_cycle, std::vector<bool>(5, false));
        std::vector<size_t> pair = dimensions;
        pair.insert(pair.begin(), 2);
        EXPECT_EQ(log.shapes[0], c.counts.size() == 2 ? pair : dimensions);
        if (c.counts.size() == 2)
        {
            EXPECT_EQ(log.shapes[1], dimensions);
            EXPECT_EQ(log.starts[1] - log.starts[0], static_cast<long>(2 * (c.grids.size() == 2 ? 20 : 5)));
        }
    }

    std::vector<std::shared_ptr<diffusion const>> none;
    std::vector<size_t> const                     node;
    pde_manager const manager(none, five_days(TIME_GRID_BACKWARD), node, axes({50, 80}), {}, {}, DOUGLAS_ADI, true,
                              matrix<double>{});
    EXPECT_EQ(manager.dimensions(), (std::vector<size_t>{80, 50}));
    EXPECT_EQ(manager.dates().size(), 6u);
}

TEST(pde_manager_results, misuse_fails_clearly)
{
    record                                        log;
    std::vector<std::shared_ptr<diffusion const>> diffusions = {heat_diffusion(log)};
    std::vector<size_t> const                     node       = {1, 2, 0};
    pde_manager manager(diffusions, five_days(TIME_GRID_BACKWARD), node, axes({3, 4}), {}, {}, DOUGLAS_ADI, true,
                        matrix<double>{});
    std::vector<std::shared_ptr<instrument const>> one = {std::make_shared<recording_instrument>(1, 0, &log)};
    std::vector<double>                            out(1);
    expect_error([&] { manager.pv(out); }, "pv", "pv before a completed run");
    expect_error([&] { manager.run(one, {0.5, 0.5}, {}); }, "run", "one entry per grid date (6), got 2");
    expect_error([&] { manager.run(one, thetas, {nullptr, nullptr}); }, "run", "empty or one per instrument (1), got 2");
    expect_error([&] { manager.run({std::make_shared<recording_instrument>(0, 0, &log)}, thetas, {}); }, "run",
                 "instrument 0 reports no result");
    diffusions.push_back(nullptr);  // the caller's vector is read at every run
    expect_error([&] { manager.run(one, thetas, {}); }, "run", "diffusion 1 is missing");
    diffusions.pop_back();
    manager.run(one, thetas, {});
    testing::expect_error_at([&] { manager.pv(out); }, {"linearized_index", "Vectorization\\terminals/tensor", 246,
                                                        "number of idx is defferent from dimension!"});
    std::vector<double> none;
    expect_error([&] { manager.pv(none); }, "pv", "pv needs room for 1 values, got 0");
}
}  // namespace quvira
