#pragma once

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
};
}  // namespace quvira
