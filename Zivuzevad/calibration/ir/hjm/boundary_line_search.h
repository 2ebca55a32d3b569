#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/calibration/ir/hjm/boundary_steps.h"

namespace quvira::hjm_boundary
{
// A non-finite value is farther from the root than any finite one, so that it never wins a comparison.
inline double magnitude(double v) noexcept
{
    return std::isfinite(v) ? std::abs(v) : std::numeric_limits<double>::infinity();
}

namespace line_search_details
{
// u = w / |w|; false when |w| is not a positive finite number.
inline bool unit(vector<double> const& w, vector<double>& u)
{
    double const r = std::sqrt(dot(w, w));
    if (!(r > 0.0) || !std::isfinite(r))
        return false;
    for (size_t k = 0, f = w.size(); k < f; ++k)
        u[k] = w[k] / r;
    return true;
}

// V(t u) into z; a non-finite value counts as no value (it is never bracketed).
template <class Problem>
double value_on_line(Problem& problem, vector<double> const& u, double t, vector<double>& z)
{
    for (size_t k = 0, f = u.size(); k < f; ++k)
        z[k] = t * u[k];
    return problem.value(z);
}

inline bool opposite(double a, double b)
{
    return std::isfinite(a) && std::isfinite(b) && ((a < 0.0 && b > 0.0) || (a > 0.0 && b < 0.0));
}
}  // namespace line_search_details

// What a line search found: a zero; V of one sign, finite, at every point tried on the line; or neither (a
// non-finite value on the way).
enum class on_line
{
    zero,
    one_sign,
    unknown
};

// A zero of V on the line t u (u a unit vector) near t0: the sign change nearest t0 among steps of 1/2, 1, 2, ...
// standard deviations out on either side (up to 64: the normal tail is below 1e-890 there, and where prices lose
// all digits, V may turn back and forth with its exponents at their limits), then false position with the
// Illinois halving inside it, until |V| < tol or the bracket closes. On a zero, z receives the point and v its
// value (z is the state evaluated last); on one sign, v is V(t0 u), of that sign; otherwise both are undefined.
template <class Problem>
on_line zero_on_line(Problem& problem, vector<double> const& u, double t0, double tol, vector<double>& z, double& v)
{
    using namespace line_search_details;
    double const v0 = value_on_line(problem, u, t0, z);
    if (std::abs(v0) < tol)
        return (v = v0, on_line::zero);
    if (!std::isfinite(v0))
        return on_line::unknown;
    // Out on both sides at once, each side's last point kept (it has v0's sign), a side given up once non-finite.
    double a = t0, va = v0, b = t0, vb = v0, last_t[2] = {t0, t0}, last_v[2] = {v0, v0};
    bool   found = false, open[2] = {true, true};
    for (double step = 0.5; step <= 64.0 && !found; step *= 2.0)
        for (int side = 0; side < 2 && !found; ++side)
        {
            if (!open[side])
                continue;
            double const t  = t0 + (side == 0 ? step : -step);
            double const vt = value_on_line(problem, u, t, z);
            if (std::abs(vt) < tol)
                return (v = vt, on_line::zero);
            if (opposite(v0, vt))
                a = last_t[side], va = last_v[side], b = t, vb = vt, found = true;
            open[side]   = std::isfinite(vt);
            last_t[side] = t, last_v[side] = vt;
        }
    if (!found)
        return open[0] && open[1] ? (v = v0, on_line::one_sign) : on_line::unknown;
    // Illinois: when the same end stays, its value is halved, so that it does not stick.
    for (int iteration = 0; iteration < 200; ++iteration)
    {
        double const t = b - vb * (b - a) / (vb - va);
        if (!(t > std::min(a, b) && t < std::max(a, b)))
            break;  // the bracket has closed to rounding
        double const vt = value_on_line(problem, u, t, z);
        if (!std::isfinite(vt))
            break;
        if (std::abs(vt) < tol)
            return (v = vt, on_line::zero);
        if (opposite(vt, vb))
            a = b, va = vb;
        else
            va *= 0.5;
        b = t, vb = vt;
    }
    double const t = std::abs(vb) <= std::abs(va) ? b : a;
    v              = value_on_line(problem, u, t, z);
    return std::isfinite(v) ? on_line::zero : on_line::unknown;
}

// The rescue of a boundary search that stopped short of V = 0 (the Problem of `search` in boundary_search.h).
// Where V flattens out without a zero, |V| still falls towards the flat part, and the search follows it there: a
// payer deep in the money at a long expiry does this, its value turning back towards the expiry bond's as rates
// rise until every exponent sits at its limit, where the gradient is exactly zero. Along the line of the last
// date's loadings relative to the first, D_{n-1} - D_0, V runs from the swap's cash flows at one end to the expiry
// bond at the other, so a zero is bracketed there; from it, each pass takes the zero on the line of the normal,
// until that line no longer turns: the boundary's point nearest the origin, where the normal passes through it, as
// the search's projected Newton steps have it. x and v (its value) are replaced when this comes closer to zero.
// Returns +1 or -1 when V kept that sign along all of the first line (which runs through the origin), else 0.
template <class Problem>
int rescue_on_lines(Problem& problem, matrix<double> const& D, vector<double>& x, double& v, double tol)
{
    using namespace line_search_details;
    size_t const   f = x.size(), last = D.rows() - 1;
    vector<double> w(f), u(f), z(f), g(f), from(f);
    for (size_t k = 0; k < f; ++k)
        w[k] = D(last, k) - D(0, k);
    double vz = 0.0;
    if (!unit(w, u))
        return 0;
    if (on_line const first = zero_on_line(problem, u, 0.0, tol, z, vz); first != on_line::zero)
        return first == on_line::one_sign ? (vz > 0.0 ? 1 : -1) : 0;
    for (int pass = 0; pass < 32; ++pass)
    {
        problem.gradient(z, g);
        if (!unit(g, w) || std::abs(dot(w, u)) >= 1.0 - 1e-14)
            break;  // the normal's line is the line of the zero
        std::copy(z.begin(), z.end(), from.begin());
        double const v_from = vz;
        std::copy(w.begin(), w.end(), u.begin());
        bool const closer = zero_on_line(problem, u, dot(from, u), tol, z, vz) == on_line::zero &&
                            (std::abs(vz) < tol || std::abs(vz) <= std::abs(v_from));
        if (!closer)
        {
            std::copy(from.begin(), from.end(), z.begin()), vz = v_from;
            break;
        }
    }
    if (std::abs(vz) < magnitude(v))
    {
        std::copy(z.begin(), z.end(), x.begin());
        v = vz;
    }
    return 0;
}

// Whether V keeps the sign of `side` along the line through the origin in the direction of its gradient there, the
// line along which it changes fastest: a second witness, where with several factors one line proves little.
template <class Problem>
bool one_sign_along_gradient(Problem& problem, size_t factors, double tol, int side)
{
    vector<double> origin(factors, 0.0), g(factors), u(factors), z(factors);
    problem.value(origin);
    problem.gradient(origin, g);
    double v = 0.0;
    return line_search_details::unit(g, u) && zero_on_line(problem, u, 0.0, tol, z, v) == on_line::one_sign &&
           (v > 0.0) == (side > 0);
}
}  // namespace quvira::hjm_boundary
