#pragma once

#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"

namespace quvira
{
namespace hjm_boundary
{
// a.b over the entries of a (b at least as long).
inline double dot(vector<double> const& a, vector<double> const& b)
{
    double sum = 0.0;
    for (size_t k = 0, f = a.size(); k < f; ++k)
        sum += a[k] * b[k];
    return sum;
}
}  // namespace hjm_boundary

// A curvature-corrected Newton step towards the zero of a value v with gradient g and Hessian H in the state:
// writes into d the step to subtract from the state and returns r = |g|. When r < eps or 1/r < eps (eps the
// double machine epsilon) d is left as it was and the caller should not step. Otherwise, with a = r + 1/r and
// b = v (1 - 1/r^2) / r, d = a g + b H g; if d.g <= 0 the plain step d = (v / r^2) g is taken instead, else d is
// rescaled by a v / (d.d). With H = 0 both give v g / r^2. d must have the size of g (the containers' size check)
// and H be square of that size (else Error). Allocates nothing.
double newton_step(vector<double>& d, vector<double> const& g, matrix<double> const& H, double v);

// Replaces y by its projection ((n.y) / (n.n)) n onto the line of n; y is left unchanged when |n.n| < eps.
// y must have the size of n (the containers' size check). Allocates nothing.
void project_onto(vector<double>& y, vector<double> const& n);
}  // namespace quvira
