#pragma once

#include <cstddef>

#include "Vectorization/vector.h"

namespace quvira
{
struct gaussian_quadrature
{
    // The n-point Gauss-Hermite rule for the weight exp(-u^2): sum_i w_i f(u_i) integrates f(u) exp(-u^2)
    // over the real line exactly for polynomials f of degree up to 2n - 1 (so the weights sum to sqrt(pi)).
    // The nodes come from the eigenvalues of the Jacobi matrix and are then polished by Newton's method on
    // the orthonormal Hermite polynomial until a step falls below `tolerance` times the node's size (at
    // most `max_iterations` steps); the weights follow from the polished nodes. `increasing` orders the
    // nodes upwards, else downwards. A vector without storage gets n entries; otherwise it must hold n.
    // n = 0 does nothing; a negative n is an error.
    static void gauss_hermite_coefficients(int n, vector<double>& nodes, vector<double>& weights, bool increasing,
                                           double tolerance, int max_iterations);

    // The (2n+1)-point Gauss-Kronrod rule on [-1, 1] in the layout of the classical Piessens-Branders
    // routine: x[0..n] the non-negative abscissae in decreasing order (x[n] = 0), w1[0..n] their Kronrod
    // weights, w2[0..n] the weights of the embedded n-point Gauss rule at its abscissae (the odd positions)
    // and 0 at the Kronrod-only ones. The full rule is x[i], i = 0..n, and -x[i], i = 0..n-1, with the
    // same weights. The rules are Boost.Math's, evaluated in long double and rounded, for n in
    // {7, 10, 15, 20, 24, 25, 30}; `epsilon` and `max_iterations`, the Newton controls of the classical
    // routine, are accepted for its callers and not needed. Each vector must hold at least n + 1 values;
    // entries past n are left alone.
    static void gauss_kronrod(size_t n, vector<double>& x, vector<double>& w1, vector<double>& w2, double epsilon,
                              int max_iterations);
};
}  // namespace quvira
