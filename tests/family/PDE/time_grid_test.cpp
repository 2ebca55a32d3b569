#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "PDE/time_grid.h"
#include "family/Util/expect_error.h"

namespace quvira
{
using testing::expect_error;

namespace
{
datetime const t0{45000.0};

std::vector<datetime> days(std::vector<double> const& offsets)
{
    std::vector<datetime> out;
    for (double d : offsets)
        out.push_back(t0 + d);
    return out;
}

std::vector<size_t> events_of(time_grid const& grid)
{
    std::vector<size_t> out;
    for (size_t k = 0; k < grid.event_dates_size(); ++k)
        out.push_back(grid.event_dates_indexs(k));
    return out;
}

}  // namespace

TEST(time_grid_layout, required_dates_equal_steps_and_event_positions)
{
    struct
    {
        char const*           name;
        double                step, minimum;
        size_t                period;
        bool                  clip;
        std::vector<double>   events, mandatory;
        double                end;
        std::vector<double>   dates;
        std::vector<size_t>   event_indices;
    } const cases[] = {
        // Spans of 30, 25, 17 and 28 days cut into 3, 3, 2 and 3 steps; the mandatory date is no event.
        {"spans", 10, 0, 0, false, {55, 30}, {72}, 100,
         {0, 10, 20, 30, 30 + 25.0 / 3, 30 + 50.0 / 3, 55, 63.5, 72, 72 + 28.0 / 3, 72 + 56.0 / 3, 100}, {0, 3, 6, 11}},
        {"period", 50, 0, 4, false, {}, {}, 20, {0, 5, 10, 15, 20}, {0, 4}},
        // A mandatory date closer than the minimum step to an event goes; repeats and unsorted lists merge.
        {"minimum", 10, 4, 0, false, {10, 10}, {12, 3, 15, 18}, 20, {0, 10, 15, 20}, {0, 1, 3}},
        // The minimum step caps the period: a 9-day span asked for 4 steps of at least 4 days takes 2.
        {"cap", 5, 4, 4, false, {}, {}, 9, {0, 4.5, 9}, {0, 2}},
        {"clipped", 10, 0, 0, true, {-5, 5, 40}, {25}, 10, {0, 5, 10}, {0, 1, 2}},
        {"one date", 10, 0, 0, false, {}, {}, 0, {0}, {0}},
    };
    for (auto const& c : cases)
        for (auto direction : {TIME_GRID_BACKWARD, TIME_GRID_FORWARD})
        {
            time_grid_config const config(TIME_GRID_UNIFORM, direction, c.clip, c.step, c.period, c.minimum);
            time_grid const        grid(config, t0, t0 + c.end, days(c.events), days(c.mandatory));
            ASSERT_EQ(grid.size(), c.dates.size()) << c.name;
            for (size_t i = 0; i < grid.size(); ++i)
                EXPECT_NEAR(grid.date(i) - t0, c.dates[i], 1e-9) << c.name << " " << i;
            EXPECT_EQ(grid.dates().back(), t0 + c.end) << c.name;
            EXPECT_EQ(events_of(grid), c.event_indices) << c.name;
            EXPECT_EQ(grid.is_direction_forward(), direction == TIME_GRID_FORWARD);
        }
}

TEST(time_grid_layout, bad_settings_dates_and_indices_fail_clearly)
{
    auto const config = [](double step, double minimum) {
        return time_grid_config(TIME_GRID_UNIFORM, TIME_GRID_BACKWARD, false, step, 0, minimum);
    };
    expect_error([&] { config(0.0, 0.0); }, "time_grid_config", "step must be positive");
    expect_error([&] { config(NAN, 0.0); }, "time_grid_config", "step must be positive");
    expect_error([&] { config(5.0, 6.0); }, "time_grid_config", "minimum step must lie in [0, step = 5]");
    expect_error([&] { time_grid_config(TIME_GRID_UNIFORM, time_grid_direction_type(7), false, 1, 0, 0); },
                 "time_grid_config", "unknown time grid direction 7");

    auto const c = config(10.0, 0.0);
    expect_error([&] { time_grid(c, t0 + 5, t0, {}, {}); }, "time_grid", "lies before start");
    expect_error([&] { time_grid(c, t0, t0 + 50, {datetime()}, {}); }, "time_grid", "event date 0 is not a date");
    expect_error([&] { time_grid(c, t0, t0 + 50, {}, days({10, 60})); }, "time_grid", "mandatory date 1");

    time_grid const grid(c, t0, t0 + 20, {}, {});
    expect_error([&] { grid.date(3); }, "date", "grid index 3 past the last of 3 dates");
    expect_error([&] { grid.event_dates_indexs(2); }, "event_dates_indexs", "event 2 past the last of 2 events");
}

// A step or a period that would lay out more than a million dates is refused before anything is
// allocated (a period of SIZE_MAX included, which no count can hold); a million dates are laid out.
TEST(time_grid_layout, grids_beyond_a_million_dates_are_refused)
{
    struct
    {
        double      step;
        size_t      period;
        double      days;
        char const* fragment;  // empty: accepted
    } const cases[] = {
        {1e-4, 0, 3650, "the grid would hold 3.65e+07 dates, more than 1e+06: the step (0.0001 days)"},
        {1.0, 100000000, 10, "the period (100000000) is too fine for 1 spans over 10 days"},
        {1.0, SIZE_MAX, 10, "the period (18446744073709551615)"},
        {1.0, 999999, 10, ""},
    };
    for (auto const& c : cases)
    {
        time_grid_config const config(TIME_GRID_UNIFORM, TIME_GRID_BACKWARD, false, c.step, c.period, 0.0);
        auto const             make = [&] { return time_grid(config, t0, t0 + c.days, {}, {}); };
        if (*c.fragment == '\0')
            EXPECT_EQ(make().size(), 1000000u);
        else
            expect_error(make, "time_grid", c.fragment);
    }
}
}  // namespace quvira
