#pragma once

#include <cstddef>
#include <vector>

#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"

namespace quvira
{
class calibration_hjm_settings;
class parameter_markovian_hjm;
}  // namespace quvira

// The map between a parameter set and the solver's unbounded unknowns, and the sizes of a fit. Internal to the
// rate calibrations (the Cheyette calibration maps its unknowns with the same bounds, checks and transform).
namespace quvira::hjm_calibration
{
inline constexpr char const* file = "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm";

// The first two entries of a bounds list, ordered.
struct bounds
{
    double lo, hi;
    explicit bounds(std::vector<double> const& b);
    bounds(double low, double high) : lo(low), hi(high) {}
};

// v in (lo, hi) <-> x = 10 atanh((2v - hi - lo) / (hi - lo)), and dv/dx.
double to_x(double v, bounds const& b);
double from_x(double x, bounds const& b);
double from_x_derivative(double x, bounds const& b);

// A bounds list must hold two different finite numbers; else check_fail(function, source, line) names it.
void check_bounds(char const* function, char const* source, int line, char const* name, std::vector<double> const& b);
// Within (lo, hi), at least 1e-6 of the width inside, so that the unknowns start finite; NaN gives the middle.
double clamp_inside(double v, bounds const& b);

// Decays and volatilities element by element, then with the flag the strictly-lower entries of the
// correlation's Cholesky factor by rows.
size_t number_of_unknowns(calibration_hjm_settings const& settings, parameter_markovian_hjm const& p);
// One difference per factor between consecutive rows of the decays and of the volatilities (with the flag).
size_t number_of_regularization_terms(calibration_hjm_settings const& settings, parameter_markovian_hjm const& p);

// x must have number_of_unknowns entries (else "out of range!").
void map_to_R(vector<double>& x, parameter_markovian_hjm const& p, std::vector<double> const& decay_bounds,
              std::vector<double> const& volatility_bounds, bool calibrate_correlation);
// Writes p's decays, volatilities and (with the flag) correlation through its state parameters: the correlation
// stays symmetric with a unit diagonal. Dates, day count and type are left alone.
void map_from_R(vector<double> const& x, parameter_markovian_hjm& p, std::vector<double> const& decay_bounds,
                std::vector<double> const& volatility_bounds, bool calibrate_correlation);

// factor x (p(r, f) - p(r-1, f)) for consecutive rows of the decays, then of the volatilities, from `first` on;
// they must fill residuals exactly (else "out of range").
void tikhonov_regularization(vector<double>& residuals, parameter_markovian_hjm const& p, size_t first, double factor);

// The gradient with respect to x of a function of p's state parameters whose adjoints `adjoints` holds at the
// positions of x (p at offset 0); p must hold map_from_R(x). Writes every entry of gradient (as long as x).
void map_from_R_aad(vector<double> const& adjoints, vector<double> const& x, parameter_markovian_hjm const& p,
                    std::vector<double> const& decay_bounds, std::vector<double> const& volatility_bounds,
                    bool calibrate_correlation, vector<double>& gradient);
// map_from_R_aad for many adjoint arrays at one x (the rows of a Jacobian): each unknown's slope and the
// correlation's Cholesky factor worked out once. p must hold map_from_R(x) while it is used.
class map_from_R_derivative
{
public:
    map_from_R_derivative(vector<double> const& x, parameter_markovian_hjm const& p,
                          std::vector<double> const& decay_bounds, std::vector<double> const& volatility_bounds,
                          bool calibrate_correlation);
    // As map_from_R_aad (the same checks and message).
    void apply(vector<double> const& adjoints, vector<double>& gradient) const;

private:
    size_t              n_, decays_, blocks_, u_, unknowns_;
    bool                correlation_;
    std::vector<double> slopes_;  // dv/dx of decays and volatilities; 1 - tanh^2 of correlation unknowns
    matrix<double>      L_;       // the correlation's Cholesky factor
    std::vector<double> scales_;  // per factor row, its squared length before any clamping
};

// The Tikhonov rows of the Jacobian from row `first` on: two entries each; they must fill its rows exactly.
void tikhonov_regularization_aad(parameter_markovian_hjm const& p, size_t first, double factor, vector<double> const& x,
                                 std::vector<double> const& decay_bounds, std::vector<double> const& volatility_bounds,
                                 matrix<double>& jacobian);
}  // namespace quvira::hjm_calibration
