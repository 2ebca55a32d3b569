#include "Zivuzevad/calibration/calibration_fit_record.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Core/check_message.h"
#include "Core/warning.h"
#include "Math/optimization_algorithm_output.h"

namespace quvira::calibration_fit
{
calibration_fit_report summarize(optimization_algorithm_output const& output, std::vector<double> const& misfits_bp,
                                 std::function<std::string(size_t)> const& name_of)
{
    calibration_fit_report report;
    report.has_run       = true;
    report.solver_status = output.termination_text();
    report.iterations    = output.iterations;
    report.targets       = misfits_bp.size();
    double squares = 0.0, worst = -1.0;
    size_t worst_index = 0;
    for (size_t i = 0; i < misfits_bp.size(); ++i)
    {
        double const misfit = std::isnan(misfits_bp[i]) ? std::numeric_limits<double>::infinity() : misfits_bp[i];
        squares += misfit * misfit;
        if (misfit > worst)
        {
            worst       = misfit;
            worst_index = i;
        }
    }
    if (misfits_bp.empty())
        return report;
    report.worst_misfit_bp = misfits_bp[worst_index];
    report.rms_misfit_bp   = std::sqrt(squares / static_cast<double>(misfits_bp.size()));
    report.worst_target    = name_of(worst_index);
    return report;
}

void warn_on_miss(calibration_fit_report const& report, double tolerance, SourceLocation const& where)
{
    double const threshold = std::max(1e4 * tolerance, floor_bp);
    if (report.targets == 0 || report.worst_misfit_bp <= threshold)  // a NaN misfit warns
        return;
    Warning::warn(where,
                  make_check_message("the fit misses ", report.worst_target, " by ", report.worst_misfit_bp,
                                     "bp, beyond the tolerance of ", threshold, "bp (root-mean-square ",
                                     report.rms_misfit_bp, "bp over ", report.targets, " quotes; solver: ",
                                     report.solver_status, " after ", report.iterations, " iterations)"),
                  false);
}
}  // namespace quvira::calibration_fit
