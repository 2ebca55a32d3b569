/*
 * Stores and checks the settings that a time_grid reads. Only the uniform type and the two
 * directions are accepted, the step must be positive and finite, and the minimum step must lie in
 * [0, step].
 */
#include "PDE/time_grid_config.h"

#include <cmath>

#include "Core/check.h"
#include "Core/check_message.h"

namespace quvira
{
namespace
{
constexpr char const* kFile = "PDE/time_grid_config";
}

time_grid_config::time_grid_config(time_grid_type type, time_grid_direction_type direction, bool clip_dates,
                                   double step, size_t period, double minimum_step)
    : type_(type), direction_(direction), clip_dates_(clip_dates), step_(step), period_(period),
      minimum_step_(minimum_step)
{
    if (type != TIME_GRID_UNIFORM)
        details::check_fail("time_grid_config", kFile, __LINE__,
                            make_check_message("unknown time grid type ", static_cast<int>(type)));
    if (direction != TIME_GRID_BACKWARD && direction != TIME_GRID_FORWARD)
        details::check_fail("time_grid_config", kFile, __LINE__,
                            make_check_message("unknown time grid direction ", static_cast<int>(direction)));
    if (!(step > 0.0) || !std::isfinite(step))
        details::check_fail("time_grid_config", kFile, __LINE__,
                            make_check_message("step must be positive and finite, got ", step));
    // The negated comparisons make a NaN fail as well; a minimum step of 0 turns off the cap on
    // the step count in time_grid.
    if (!(minimum_step >= 0.0) || !(minimum_step <= step))
        details::check_fail("time_grid_config", kFile, __LINE__,
                            make_check_message("minimum step must lie in [0, step = ", step, "], got ", minimum_step));
}
}  // namespace quvira
