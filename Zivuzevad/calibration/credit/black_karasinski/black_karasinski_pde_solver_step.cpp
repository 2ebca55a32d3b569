#include <algorithm>
#include <cmath>
#include <tuple>

#include "Util/day_count_convention.h"
#include "Vectorization/vector_math.h"
#include "Zivuzevad/calibration/credit/black_karasinski/black_karasinski_pde_solver.h"
#include "Zivuzevad/calibration/credit/black_karasinski/black_karasinski_pde_solver_internal.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
namespace
{

// Row j of a tridiagonal matrix from rows of (lower, upper) entries becomes row j of its transpose.
void transpose_rows(double* lower, double* upper, size_t n)
{
    std::swap_ranges(lower, lower + n, upper);
    std::copy_backward(lower, lower + n - 1, lower + n);
    std::copy(upper + 1, upper + n, upper);
    lower[0] = upper[n - 1] = 0.0;
}

// v = T v in place for the tridiagonal T given by rows.
void multiply_rows(double const* lower, double const* diagonal, double const* upper, double* v, size_t n)
{
    double previous = 0.0;
    for (size_t k = 0; k + 1 < n; ++k)
    {
        double const here = v[k];
        v[k]              = lower[k] * previous + diagonal[k] * here + upper[k] * v[k + 1];
        previous          = here;
    }
    v[n - 1] = lower[n - 1] * previous + diagonal[n - 1] * v[n - 1];
}

// Solves M u = rhs in place from the factorisation of M's rows (multipliers m_k = lower_k / pivot_(k-1)).
void solve_factored(double* u, size_t n, double const* multipliers, double const* inverse_pivots,
                    double const* upper)
{
    for (size_t k = 1; k < n; ++k)
        u[k] -= multipliers[k] * u[k - 1];
    u[n - 1] *= inverse_pivots[n - 1];
    for (size_t k = n - 1; k-- > 0;)
        u[k] = (u[k] - upper[k] * u[k + 1]) * inverse_pivots[k];
}
}  // namespace

// Over the interval's unit time u' = L u, L = p(y) d/dy + a d2/dy2 - r(y), p = b y, r = R e^y. The compact scheme
// A u' = B u is fourth order in y: the h^2 terms of the central differences are replaced by what the equation says of
// u''' and u'''' (Spotz and Carey's high-order compact scheme), which lands on neighbouring values of u' (the matrix A)
// and of u. A row where A or M = A - gamma B would lose positivity (a cell Peclet number near 1) falls back to central
// differences, upwinded where needed. The end rows discount and drift inward only.
size_t black_karasinski_pde_solver::build_step(size_t i, bool transposed)
{
    size_t const n     = size_;
    double const theta = level(i - 1);
    double const shift = adjustment(i);
    double const D0 = decays_[i - 1], D1 = decays_[i];
    double const dt = parameter_->parameters()->day_convention()->fraction(time_grid_[i - 1], time_grid_[i]);

    // y's drift over the interval and the diffusion that gives its increment the variance D1^2 V_i exactly. Where
    // the axis moves (y = S Y at the nodes' Y, S per grid date), Y's own: the drift less the growth of S, the
    // variance over the end's S squared.
    double const S0 = scales_[i - 1], S1 = scales_[i];
    bool const   moving   = S0 != 1.0 || S1 != 1.0;
    double const b        = moving ? std::log(D1 / D0) - std::log(S1 / S0) : std::log(D1 / D0);
    double const variance = moving ? D1 * D1 * variances_[i] / (S1 * S1) : D1 * D1 * variances_[i];
    double const a        = 0.5 * (b == 0.0 ? variance : 2.0 * b * variance / std::expm1(2.0 * b));
    // The trapezoid of the rate, exp(theta + y) (e^(D0 s) + e^(D1 s)) dt / 2, is R e^y on a fixed axis. On a
    // moving one it is r = r0 + r1, rj = exp(theta + Dj s) e^(Sj Y) dt / 2, with r' = S0 r0 + S1 r1 and r'' likewise.
    double const R = dt * std::exp(theta) * 0.5 * (std::exp(D0 * shift) + std::exp(D1 * shift));
    if (moving)
    {
        moving_rates(S0, S1, dt * std::exp(theta) * 0.5 * std::exp(D0 * shift),
                     dt * std::exp(theta) * 0.5 * std::exp(D1 * shift));
    }
    double const* r_start = exp_start_.data();
    double const* r_end   = exp_end_.data();
    auto const    rate    = [&](size_t j) { return moving ? r_start[j] + r_end[j] : R * exp_states_[j]; };

    // Under a reaction r above 1 + sqrt 2 over a step the scheme's factor turns negative (down to -0.207): such an
    // interval is split into equal steps below it wherever y lies within a deviation of 0 (coarse steps, high
    // levels). Further out a calibrated intensity is often far above it on every step (survival nil there): those
    // nodes keep the step, whose negative factor their neighbours' inflow outweighs once past the first steps.
    size_t       steps = 1;
    double const reach = bk_solver::split_reach * deviations_[i] / S1;
    double       worst = 0.0;
    for (size_t j = 0; j < n; ++j)
        if (std::abs(states_[j]) <= reach)
            worst = std::max(worst, rate(j));
    if (worst > bk_solver::reaction_limit)
        steps = static_cast<size_t>(std::min(std::ceil(worst / bk_solver::reaction_limit), bk_solver::most_steps));
    double const gamma = bk_solver::gamma / static_cast<double>(steps);

    double const h = spacing_, h2 = h * h, w = h2 / 12.0;
    double const per_a = 1.0 / a, per_h = 1.0 / h, per_h2 = 1.0 / h2;
    double *     al = a_lower_.data(), *ad = a_diagonal_.data(), *au = a_upper_.data();
    double *     ml = lower_.data(), *md = diagonal_.data(), *mu = upper_.data();
    for (size_t j = 1; j + 1 < n; ++j)
    {
        double const p = b * states_[j], r = rate(j);
        double const q  = p * per_a;
        double const r1 = moving ? S0 * r_start[j] + S1 * r_end[j] : r;
        double const k2 = a - w * (r - 2.0 * b - p * q);
        double const k1 = p - w * (2.0 * r1 - q * b + q * r);
        double const k0 = moving ? -(r + w * (S0 * S0 * r_start[j] + S1 * S1 * r_end[j] + q * r1))
                                 : -r * (1.0 + w * (1.0 + q));
        double const tilt = q * h / 24.0;
        al[j] = 1.0 / 12.0 - tilt;
        ad[j] = 10.0 / 12.0;
        au[j] = 1.0 / 12.0 + tilt;
        double bl = k2 * per_h2 - 0.5 * k1 * per_h, bu = k2 * per_h2 + 0.5 * k1 * per_h;
        if (!(al[j] >= 0.0 && au[j] >= 0.0 && bl >= 0.0 && bu >= 0.0 && std::isfinite(k2 + k1 + k0)))
        {
            al[j] = au[j] = 0.0;
            ad[j]         = 1.0;
            bl            = a * per_h2 + std::max(-p, 0.0) * per_h;
            bu            = a * per_h2 + std::max(p, 0.0) * per_h;
            ml[j]         = -gamma * bl;
            mu[j]         = -gamma * bu;
            md[j]         = 1.0 + gamma * (bl + bu + r);
            continue;
        }
        ml[j] = al[j] - gamma * bl;
        mu[j] = au[j] - gamma * bu;
        md[j] = ad[j] - gamma * (-2.0 * k2 * per_h2 + k0);
    }
    for (size_t const j : {size_t{0}, n - 1})
    {
        double const inward = std::max(j == 0 ? b * states_[j] : -b * states_[j], 0.0) * per_h;
        al[j] = au[j] = ml[j] = mu[j] = 0.0;
        ad[j]                         = 1.0;
        (j == 0 ? mu[j] : ml[j])      = -gamma * inward;
        md[j]                         = 1.0 + gamma * (inward + rate(j));
    }
    if (transposed)
    {
        transpose_rows(al, au, n);
        transpose_rows(ml, mu, n);
    }

    double* m       = multipliers_.data();
    double* inverse = inverse_pivots_.data();
    m[0]            = 0.0;
    inverse[0]      = 1.0 / md[0];
    for (size_t k = 1; k < n; ++k)
    {
        m[k]       = ml[k] * inverse[k - 1];
        inverse[k] = 1.0 / (md[k] - m[k] * mu[k - 1]);
    }
    return steps;
}

// r0 and r1 of a moving axis at every node: factor_j e^(Sj Y).
void black_karasinski_pde_solver::moving_rates(double scale_start, double scale_end, double factor_start,
                                               double factor_end)
{
    for (auto const& [scale, factor, out] : {std::tuple{scale_start, factor_start, exp_start_.data()},
                                             std::tuple{scale_end, factor_end, exp_end_.data()}})
    {
        for (size_t j = 0; j < size_; ++j)
            out[j] = scale * states_[j];
        vector_math::exp(out, out, size_);
        for (size_t j = 0; j < size_; ++j)
            out[j] *= factor;
    }
}

// Both stages of the scheme with one factorisation: u* = M^-1 A u, then u = M^-1 A (w u* + (1 - w) u); forward
// (state prices), the transpose of that map. A split interval repeats it with the same matrices.
void black_karasinski_pde_solver::step_interval(size_t i, vector<double>& values, bool forward)
{
    size_t const steps = build_step(i, forward);
    size_t const n     = size_;
    double*      u     = values.data();
    auto const   stage = [&] {
        if (!forward)
            multiply_rows(a_lower_.data(), a_diagonal_.data(), a_upper_.data(), u, n);
        solve_factored(u, n, multipliers_.data(), inverse_pivots_.data(), upper_.data());
        if (forward)
            multiply_rows(a_lower_.data(), a_diagonal_.data(), a_upper_.data(), u, n);
    };
    for (size_t step = 0; step < steps; ++step)
    {
        std::copy(u, u + n, previous_result_.begin());
        stage();
        for (size_t j = 0; j < n; ++j)
            u[j] = bk_solver::stage_fresh * u[j] + bk_solver::stage_kept * previous_result_[j];
        stage();
    }
}
}  // namespace quvira
