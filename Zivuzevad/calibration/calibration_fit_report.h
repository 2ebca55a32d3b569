#pragma once

#include <cstddef>
#include <string>

namespace quvira
{
// How a calibration's last fit went, kept by the calibration object so that a caller can tell a fit that reached
// its targets from one that only stopped. Misfits are |market - model| in basis points of the calibrated quantity
// (normal volatility for rate targets, survival probability for credit levels).
struct calibration_fit_report
{
    bool        has_run        = false;  // false until a fit has ended
    std::string solver_status;           // the solver's termination in words
    std::size_t iterations     = 0;
    std::size_t targets        = 0;
    double      worst_misfit_bp = 0.0;
    double      rms_misfit_bp   = 0.0;
    std::string worst_target;            // names the target (or level date) of the worst misfit
};
}  // namespace quvira
