#pragma once

#include <cstddef>

namespace quvira
{
// How the steps between two consecutive required dates are laid out: in equal steps.
enum time_grid_type
{
    TIME_GRID_UNIFORM = 0
};

// The order in which a solver walks the grid. The dates themselves always increase.
enum time_grid_direction_type
{
    TIME_GRID_BACKWARD = 0,
    TIME_GRID_FORWARD  = 1
};

// The settings of a time grid. Steps are in days, as datetime differences are.
// - `clip_dates`: listed dates outside [start, end] are ignored (true) or an error (false);
// - `step`: the longest step (> 0);
// - `period`: the least number of steps between two consecutive required dates (0 counts as 1);
// - `minimum_step`: no step is made shorter than this by splitting a span, and a mandatory date this
//   close to a date already on the grid is dropped; only two event dates this close keep a shorter step.
class time_grid_config
{
public:
    time_grid_config(time_grid_type type, time_grid_direction_type direction, bool clip_dates, double step,
                     size_t period, double minimum_step);

    time_grid_type           type() const { return type_; }
    time_grid_direction_type direction() const { return direction_; }
    bool                     clip_dates() const { return clip_dates_; }
    double                   step() const { return step_; }
    size_t                   period() const { return period_; }
    double                   minimum_step() const { return minimum_step_; }

private:
    time_grid_type           type_;
    time_grid_direction_type direction_;
    bool                     clip_dates_;
    double                   step_;
    size_t                   period_;
    double                   minimum_step_;
};
}  // namespace quvira
