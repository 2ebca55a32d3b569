#pragma once

#include "Vectorization/vector.h"

namespace quvira
{
// The law behind the Cheyette swaption mixture.
//
// With full skew the local-volatility factor is a geometric Brownian motion X = exp(W_v - v/2) run in
// the variance clock v (total variance V at expiry), and the variance state is A = int_0^V X^2 dv. The
// swaption pricer writes each discount factor as P exp(m - m^2 A / 2) with m = G + r and prices the
// exercise of A given r with the first-passage (inverse-Gaussian) law. That is exact when r = X_V / A_V:
// by Yor's formula the joint density of (log X_V, A_V) is exp(-(1 + X^2)/(2A)) theta_{X/A}(V) / A, times
// the Girsanov factor of the drift -1/2, and changing to (r, A) leaves
//     p(r, A) = sqrt(2 pi) r^(-3/2) e^(-r - V/8) theta_r(V) * IG(A; mean 1/r, shape 1),
// theta the Hartman-Watson function. So given r, A is inverse Gaussian, and r carries the density
// sqrt(2 pi) r^(-3/2) e^(-r - V/8) theta_r(V): the nodes are values of r.
//
// theta_r(V) loses every digit to cancellation for the small V of rate models, so the density is
// reached another way: Z = 1/r = A/X solves dZ = (1 + Z) dv + Z dW (the Matsumoto-Yor diffusion of
// drift -1/2), with E[Z] = expm1(V) and E[Z^2] = expm1(3V)/3 - expm1(V). The law of log Z is carried by
// its Fokker-Planck equation from V/50, where it is the lognormal of those two moments, to V, in the
// frame that the lognormal of the moments at each v defines, where the law stays near the standard normal:
// one fixed grid of 129 cells and 20 steps, Richardson-combined with 65 cells and 10 steps. That holds up to a
// total variance V of 8 (accurate_variance); beyond, the law's far tails leave the grid and its mean of r drifts
// (E[r] 4% too high at V = 16 against Yor's closed form), so a first call beyond it warns.
struct hartman_watson_distribution
{
    static constexpr double accurate_variance = 8.0;

    // Quadrature of the law of r at total variance `variance` (> 0, at most 600, accurate to 8): b receives the nodes (values of r)
    // and a their weights, which sum to one, one per point of the full Kronrod rule of `nodes` (x in
    // the layout of gaussian_quadrature::gauss_kronrod, `weights` its 2 nodes.size() - 1 mirrored
    // weights), so a and b must hold weights.size() values. The rule covers log Z over eight standard
    // deviations of the computed law either side of its mean, and the nodes are scaled so that the
    // mixture's mean of Z = 1/r is the exact expm1(variance), which removes the grid's bias. The fine rule
    // (`fine_nodes`, `fine_weights`, same layout) is checked but no longer needed: the law is smooth
    // enough on its grid that the rule of `nodes` measures its own mean.
    static void cheyette_density(vector<double>& a, vector<double>& b, double variance, vector<double> const& nodes,
                                 vector<double> const& weights, vector<double> const& fine_nodes,
                                 vector<double> const& fine_weights);
};
}  // namespace quvira
