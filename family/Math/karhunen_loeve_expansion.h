#pragma once

#include <cstddef>
#include <vector>

#include "Vectorization/vector.h"

namespace quvira
{
// Prices P(y0) = E[exp(-integral from t_y to T_y of exp(theta(s) + y(s)) ds) | y(t_y) = y0] for the
// Ornstein-Uhlenbeck factor dy = -kappa y ds + sigma(s) dW of the Black-Karasinski model: the survival
// probability of an exponential-OU intensity, or the discount factor of an exponential-OU short rate.
// Times are year fractions from the valuation date.
//
// Conventions, those of the model's Monte-Carlo step:
// - theta(s) = levels[r], r the last level time on or before s (levels[0] before the first);
// - sigma(s)^2 = squared_vols[r] on (vol_times[r-1], vol_times[r]], the first row before vol_times[0],
//   the last beyond the last;
// - the integral is the trapezoid rule on a time grid that holds t_y, T_y and every level and volatility
//   time between them, each gap cut into equal steps of at most `time_step`, with the level at the start
//   of a step used at both of its ends.
//
// Method. On that grid the pairs (y(s_k), y(s_k+1)) are Gaussian with the exact OU transition. Splitting
// the path into its per-step Gaussian coordinates (the Karhunen-Loeve coordinates of a Markov path
// given its start), the price factorises backwards: V_N = 1 and
//   V_k(y) = a_k(y) E[a_k(y') V_k+1(y') | y],  a_k(y) = exp(-dt_k exp(theta_k + y) / 2),
// each expectation taken with the given standard-normal rule over the exact transition y' = y e_k + s_k Z.
// V_k lives on a uniform y grid (spacing 1/40, containing 0, reaching 8 conditional standard deviations
// beyond the requested starts and 0) and is read between nodes by eight-point Lagrange interpolation
// (lagrange_cells); beyond the grid it is held flat (it flattens there: the rate vanishes below, the
// price vanishes above). Every step reads between the nodes, so the interpolation's error adds up over
// the steps with one sign: four points (a cubic) lost up to 1.5e-5 of a 30-year price on daily steps.
// Work: steps x grid nodes x (rule points + 8), independent of the number of requested states.
//
// Accuracy. Against the exact expectation of the trapezoid sum on the same grid: below 1e-10 (relative)
// with 5 or more rule points, to 30 years on daily steps, mean reversion 0 to 3 and volatilities 0.05 to
// 1.5 (checked against an exact-transition lattice, a third-order cumulant expansion at volatilities
// near 0.1, 30 rule points and exact OU paths); with one point the path is taken deterministic (Z = 0).
// The trapezoid rule itself differs from the continuous integral by O(time_step^2). Results are clamped
// to [0, 1].
class karhunen_loeve_expansion
{
public:
    // Builds the time grid. The level and volatility lists must match their time lists in size and be
    // non-empty, t_y <= T_y, time_step > 0 and every number finite; otherwise Error.
    karhunen_loeve_expansion(double t_y, double T_y, double kappa, std::vector<double> const& levels,
                             std::vector<double> const& level_times, std::vector<double> const& squared_vols,
                             std::vector<double> const& vol_times, double time_step);

    // out[j] = P(decay x[j]). `nodes` and `weights` are a standard-normal rule (weights summing to 1), at
    // least one point; out must hold as many values as x (the size check of an assignment otherwise).
    void survival_probability(vector<double> const& x, double decay, vector<double> const& nodes,
                              vector<double> const& weights, vector<double>& out) const;

    // The steps of the time grid.
    size_t number_of_steps() const { return steps_.size(); }

private:
    struct step
    {
        double dt;         // year fraction
        double level;      // theta in force at its start
        double decay;      // exp(-kappa dt)
        double deviation;  // standard deviation of y over the step
    };

    std::vector<step> steps_;
    double            largest_deviation_ = 0.0;  // of y(s) given y(t_y), over the grid
};
}  // namespace quvira
