#pragma once

#include <cstddef>
#include <cstdint>

namespace quvira
{
// Settings of levenberg_marquardt. The damped step solves (J'J + mu D) h = -J'r, D the identity or, with
// scale_damping, the running maximum of diag(J'J). A step is taken when it lowers the sum of squares; its gain
// ratio (actual over predicted reduction) then adapts mu: above good_gain_ratio mu shrinks by damping_decrease,
// below poor_gain_ratio it grows by damping_increase. A refused step multiplies mu by a factor that starts at
// damping_increase and doubles with every refusal in a row.
struct lm_parameters
{
    lm_parameters(size_t residuals, size_t unknowns, size_t iterations)
        : number_of_residuals(residuals), number_of_unknowns(unknowns), max_iterations(iterations)
    {
    }

    // The settings of the rate calibrations: no scaling, damping 0.01 of the largest curvature, no gradient or
    // step stop, so that only `relative_reduction` (the sum-of-squares test), the iteration count or the damping
    // limit ends a fit.
    void apply_calibration_preset(double relative_reduction)
    {
        scale_damping      = false;
        good_gain_ratio    = 0.75;
        gradient_tolerance = 0.0;
        step_tolerance     = 0.0;
        tolerance          = relative_reduction;
        initial_damping    = 0.01;
        poor_gain_ratio    = 0.1;
        damping_increase   = 2;
    }

    size_t number_of_residuals;
    size_t number_of_unknowns;
    size_t max_iterations;  // trial steps, taken or refused

    bool   scale_damping      = false;
    double good_gain_ratio    = 0.75;
    double gradient_tolerance = 1e-12;  // stop when max |J'r| is at most this
    double step_tolerance     = 1e-12;  // stop when |h| <= step_tolerance (|x| + step_tolerance)
    double tolerance          = 1e-10;  // stop when a step lowers the sum of squares by at most this fraction
    double initial_damping    = 1e-3;   // mu starts at initial_damping * max diag(J'J)
    double difference_step    = 1.4901161193847656e-08;  // relative step of the finite-difference Jacobian
    double poor_gain_ratio    = 0.25;
    double damping_decrease   = 1.0 / 3.0;
    double maximum_damping    = 1e32;  // stop when refusals push mu beyond this
    int32_t damping_increase  = 2;
};
}  // namespace quvira
