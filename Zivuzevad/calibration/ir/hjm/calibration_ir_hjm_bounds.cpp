/*
 * Checks the two-number bounds read from the settings, and pulls a starting value strictly inside
 * such an interval, replacing NaN with the midpoint.
 */
#include <algorithm>
#include <cmath>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_transform.h"

namespace quvira::hjm_calibration
{
// Only the first two entries are read, and no order between them is required here.
void check_bounds(char const* function, char const* source, int line, char const* name, std::vector<double> const& b)
{
    if (b.size() < 2)
        details::check_fail(function, source, line, make_check_message(name, " need two entries, got ", b.size()));
    if (!std::isfinite(b[0]) || !std::isfinite(b[1]) || b[0] == b[1])
        details::check_fail(function, source, line,
                            make_check_message(name, " must be two different finite numbers, got ", b[0], " and ",
                                               b[1]));
}

double clamp_inside(double v, bounds const& b)
{
    // A millionth of the width: lo 0 and hi 2 give 2e-6, so 5 becomes 1.999998.
    double const margin = 1e-6 * (b.hi - b.lo);
    // std::clamp would hand NaN back unchanged, hence the separate midpoint case.
    return std::isnan(v) ? 0.5 * (b.lo + b.hi) : std::clamp(v, b.lo + margin, b.hi - margin);
}
}  // namespace quvira::hjm_calibration
