#include "Math/hartman_watson_distribution.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Core/warning.h"
#include "Vectorization/vector_math.h"

namespace quvira
{
namespace
{
constexpr char const* distribution_file = "Math/hartman_watson_distribution";
constexpr double      max_variance      = 600.0;

// The lognormal with Z's exact first two moments at t: log Z = c + s S with S standard normal, and the
// t-derivatives of c and s. The density is carried in S, where it stays near the standard normal at every t, so
// one fixed grid resolves it from the narrow start to the wide end.
struct moving_frame
{
    double c, s, ds, drift;  // drift: e^-c + 1/2 - dc/dt, the drift of S at the centre times s
    double ec;               // e^-c
    explicit moving_frame(double t)
    {
        // Var Z = expm1(t)^3 / 3 exactly, so the relative variance expm1(t)/3 keeps its digits at small t.
        double const m1  = std::expm1(t);
        double const s2  = std::log1p(m1 / 3.0);
        double const ds2 = std::exp(t) / (3.0 + m1);
        s                = std::sqrt(s2);
        c                = std::log(m1) - 0.5 * s2;
        ds               = 0.5 * ds2 / s;
        ec               = std::exp(0.5 * s2) / m1;
        // e^-c and dc/dt are both near 1/t; their difference, written without the cancellation.
        drift = (std::expm1(0.5 * s2) - std::expm1(t)) / m1 + 0.5 * ds2 + 0.5;
    }
};

using lanes = double __attribute__((vector_size(8 * sizeof(double))));
using words = std::int64_t __attribute__((vector_size(8 * sizeof(double))));

// e^z - 1 to about an ulp: z = n log 2 + r with |r| <= log(2) / 2, e^r - 1 by its Taylor series to r^13 (the rest
// below 1e-17 of it), then 2^n (e^r - 1) + (2^n - 1), a sum that cancels nothing once n is not 0. -1 below -40,
// where e^z is below half an ulp of 1; infinite above 709.
[[gnu::always_inline]] inline void expm1_lanes(lanes const& z, lanes& out)
{
    constexpr double shifter = 0x1.8p52, ln2_hi = 0x1.62e42fee00000p-1, ln2_lo = 0x1.a39ef35793c76p-33;
    constexpr double inverse_factorials[] = {1.0 / 2,         1.0 / 6,          1.0 / 24,         1.0 / 120,
                                             1.0 / 720,       1.0 / 5040,       1.0 / 40320,      1.0 / 362880,
                                             1.0 / 3628800,   1.0 / 39916800,   1.0 / 479001600,  1.0 / 6227020800};
    lanes const x = z < -40.0 ? lanes{} - 40.0 : z > 709.0 ? lanes{} + 709.0 : z;
    lanes const k = x * (1.0 / ln2_hi) + shifter;  // n in the low bits
    lanes const n = k - shifter;
    lanes const r = (x - n * ln2_hi) - n * ln2_lo;
    lanes       q = lanes{} + inverse_factorials[11];
    for (int j = 10; j >= 0; --j)
        q = q * r + inverse_factorials[j];
    lanes const p     = r + (r * r) * q;
    lanes const scale = (lanes)(((words)k << 52) + 0x3ff0000000000000);
    lanes const e     = scale * p + (scale - 1.0);
    out               = z > 709.0 ? lanes{} + std::numeric_limits<double>::infinity() : e;
}

// The Scharfetter-Gummel weights of the faces, times g: x / (e^x - 1) and its mirror x / (1 - e^-x) = that + x.
// An exponential and a division per face: built for the widest vector unit the machine has (no contraction, so
// every build gives the same bits).
__attribute__((target_clones("avx512f", "avx2", "default"))) void fitted_fluxes(double const* peclet, double g,
                                                                                double* left, double* right,
                                                                                size_t faces)
{
    constexpr size_t width = sizeof(lanes) / sizeof(double);
    auto const       weigh = [g](lanes const& z, lanes& l, lanes& r) {
        lanes e;
        expm1_lanes(z, e);
        lanes const magnitude = z < 0.0 ? -z : z;
        lanes const B         = magnitude < 1e-10 ? 1.0 - 0.5 * z : z / e;
        l                     = g * (B + z);
        r                     = g * B;
    };
    size_t first = 0;
    lanes  z, l, r;
    for (; first + width <= faces; first += width)
    {
        std::memcpy(&z, peclet + first, sizeof(lanes));
        weigh(z, l, r);
        std::memcpy(left + first, &l, sizeof(lanes));
        std::memcpy(right + first, &r, sizeof(lanes));
    }
    if (first == faces)
        return;
    z = lanes{};  // unused lanes hold 0, whose weights are finite and never kept
    for (size_t i = first; i < faces; ++i)
        z[i - first] = peclet[i];
    weigh(z, l, r);
    for (size_t i = first; i < faces; ++i)
    {
        left[i]  = l[i - first];
        right[i] = r[i - first];
    }
}

// The density of S = (log Z - c(t)) / s(t) on a uniform grid, carried from the standard normal at t0 = V/50 to V
// in steps uniform in log t + 2t. In S the equation has diffusion t / (2 s^2) and drift
//     t (e^-c e^(-s S) + 1/2 - dc/dt - S ds/dt) / s        (per unit of log t),
// close to an Ornstein-Uhlenbeck process of rate 3/2. Finite volumes with exponentially fitted
// (Scharfetter-Gummel) fluxes whose drift is the exact cell average, so that the law at equilibrium is exact and
// the flux keeps mass and sign; zero flux at both ends; one implicit Euler step then BDF2, which damps the stiff
// far-left cells where the drift e^(-s S) is large.
class log_density
{
public:
    // Far enough out that a wider grid moves no moment by a part in a thousand of its error, up to a total variance of
    // 8; a multiple of both cells.
    static constexpr double lower = -9.0, upper = 10.2;
    static constexpr size_t chains = 8;

    log_density(double V, double h, size_t steps) : h_(h)
    {
        size_t const N = static_cast<size_t>(std::lround((upper - lower) / h)) + 1;
        p_.resize(N);
        for (size_t i = 0; i < N; ++i)
        {
            double const z = lower + h * static_cast<double>(i);
            p_[i]          = -0.5 * z * z;
        }
        vector_math::exp(p_.data(), p_.data(), N);
        evolve(V, steps);
        double mass = 0.0;
        for (double const p : p_)
            mass += p;
        log_p_.resize(N);
        double const largest = *std::max_element(p_.begin(), p_.end());
        for (size_t i = 0; i < N; ++i)
        {
            p_[i] /= mass * h;
            // A floor far below anything weighed, so that the log-cubic cannot overshoot across a cell that the
            // scheme left at (or just below) zero.
            log_p_[i] = std::max(p_[i], 1e-30 * largest / (mass * h));
        }
        vector_math::log(log_p_.data(), log_p_.data(), N);
        moving_frame const end(V);
        c_ = end.c;
        s_ = end.s;
    }

    // The normalised density of S at S(l) (zero off the grid): quintic interpolation of its log, exact for the
    // Gaussian's quadratic and smooth enough that the quadrature rules agree on it.
    double operator()(double l) const
    {
        double const x = ((l - c_) / s_ - lower) / h_;
        if (!(x >= 0.0) || x > static_cast<double>(p_.size() - 1))
            return 0.0;
        size_t const  k = std::clamp<size_t>(static_cast<size_t>(x), 2, p_.size() - 4);
        double const  f = x - static_cast<double>(k);
        double const* q = log_p_.data() + k - 2;
        double const  u0 = f + 2.0, u1 = f + 1.0, u2 = f, u3 = f - 1.0, u4 = f - 2.0, u5 = f - 3.0;
        double const  a = u0 * u1, b = u2 * u3, c = u4 * u5;
        double const  value = (-q[0] * u1 * b * c + 5.0 * q[1] * u0 * b * c - 10.0 * q[2] * a * u3 * c +
                              10.0 * q[3] * a * u2 * c - 5.0 * q[4] * a * b * u5 + q[5] * a * b * u4) /
                             120.0;
        return std::exp(value);
    }

    // E[S] and E[S^2].
    void moments(double& m1, double& m2) const
    {
        m1 = m2 = 0.0;
        for (size_t i = 0; i < p_.size(); ++i)
        {
            double const u = lower + h_ * static_cast<double>(i);
            m1 += p_[i] * u;
            m2 += p_[i] * u * u;
        }
        m1 *= h_;
        m2 *= h_;
    }

    // log Z = centre() + scale() S.
    double centre() const { return c_; }
    double scale() const { return s_; }

private:
    void evolve(double V, size_t steps)
    {
        size_t const N = p_.size(), faces = N - 1;
        // Steps uniform in log t + 2t: in log t while t is small, where the law relaxes at rate 3/2, and in t when
        // t is large, where its shape leaves the lognormal's.
        double const        t0 = V / 50.0, theta0 = std::log(t0) + 2.0 * t0;
        double const        dtheta = (std::log(50.0) + 2.0 * (V - t0)) / static_cast<double>(steps);
        double              t      = t0;
        std::vector<double> mid(faces), peclet(faces), left(N, 0.0), right(faces), previous(N), rhs(N),
            inverse(N);
        for (size_t i = 0; i < faces; ++i)
            mid[i] = lower + h_ * (static_cast<double>(i) + 0.5);
        for (size_t k = 0; k < steps; ++k)
        {
            // Coefficients at the step's end: both schemes are implicit there.
            t = k + 1 == steps ? V : step_end(theta0 + dtheta * static_cast<double>(k + 1), t);
            moving_frame const f(t);
            // The Peclet number drift h / diffusion (t cancels), with the cell average of e^(-s S), e^(-s S_mid)
            // sinh(s h/2) / (s h/2), stepped from face to face by one ratio: the rounding that gathers is far
            // below what the flux weights need. Eight faces apart, eight chains of products run side by side.
            double const hs = 0.5 * f.s * h_, w = 2.0 * f.s * h_;
            double const a = w * f.ec * std::sinh(hs) / hs, b = w * (f.drift - f.ec), c = w * f.ds;
            double const ratio = std::exp(-f.s * h_);
            double       x[chains];
            x[0] = std::exp(-f.s * mid[0]);
            for (size_t j = 1; j < chains; ++j)
                x[j] = x[j - 1] * ratio;
            double const leap = x[chains - 1] * ratio / x[0];
            for (size_t first = 0; first < faces; first += chains)
                for (size_t j = 0; j < chains && first + j < faces; ++j)
                {
                    peclet[first + j] = a * x[j] + b - c * mid[first + j];
                    x[j] *= leap;
                }
            bool const   bdf2 = k > 0;
            double const third = 1.0 / 3.0;  // a product: a division per cell would cost as much as the rest
            // Diffusion t / (2 s^2) per unit of log t, times d log t / dtheta = 1 / (1 + 2t).
            double const g = (bdf2 ? 2.0 / 3.0 : 1.0) * dtheta * t / ((1.0 + 2.0 * t) * 2.0 * f.s * f.s * h_ * h_);
            fitted_fluxes(peclet.data(), g, left.data(), right.data(), faces);
            for (size_t i = 0; i < N; ++i)
            {
                rhs[i]      = bdf2 ? (4.0 * p_[i] - previous[i]) * third : p_[i];
                previous[i] = p_[i];
            }
            solve(left, right, rhs, inverse);
        }
    }

    // p = (1 + g M)^-1 rhs, M the flux matrix: row i reads -left[i-1], 1 + left[i] + right[i-1], -right[i] (no
    // flux beyond the last cell: left[N-1] = 0). Eliminated from both ends towards the middle; diagonally dominant
    // by columns, so without pivots. Each pivot is the ratio of two successive leading minors (from its end),
    // whose recurrence has no division: the divisions leave the chain of dependent steps and overlap. The minors
    // grow (every pivot exceeds one) and are scaled by a power of two, exactly, before they could overflow. The
    // values each chain carries to its next row stay in registers: a trip through memory would lengthen every step.
    void solve(std::vector<double> const& left, std::vector<double> const& right, std::vector<double>& rhs,
               std::vector<double>& inverse)
    {
        size_t const N = p_.size(), k = (N - 1) / 2;
        side         top{1.0, 1.0 + left[0], 0.0, rhs[0]}, bottom{1.0, 1.0 + right[N - 2], 0.0, rhs[N - 1]};
        top.inverse = inverse[0] = top.previous / top.minor;
        bottom.inverse = inverse[N - 1] = bottom.previous / bottom.minor;
        // Row `row` eliminated against the last row of its side: to_from and from_to are their couplings.
        auto const eliminate = [&](side& s, size_t row, double to_from, double from_to) {
            double const next = (1.0 + left[row] + right[row - 1]) * s.minor - (to_from * from_to) * s.previous;
            s.previous        = s.minor;
            s.minor           = next;
            if (s.minor > 0x1p500)
            {
                s.minor *= 0x1p-500;
                s.previous *= 0x1p-500;
            }
            double const factor = to_from * s.inverse;
            s.inverse = inverse[row] = s.previous / s.minor;
            s.rhs = rhs[row] += factor * s.rhs;
        };
        for (size_t i = 1, l = N - 2; i < k; ++i, --l)
        {
            eliminate(top, i, left[i - 1], right[i - 1]);
            eliminate(bottom, l, right[l], left[l]);
        }
        for (size_t l = N - 1 - k; l > k; --l)  // one more from below when N is even
            eliminate(bottom, l, right[l], left[l]);
        double const up = left[k - 1] * inverse[k - 1], down = right[k] * inverse[k + 1];
        p_[k] = (rhs[k] + up * rhs[k - 1] + down * rhs[k + 1]) /
                (1.0 + left[k] * (1.0 - down) + right[k - 1] * (1.0 - up));
        // Back from the middle to both ends, p = r + c p(neighbour): the products with the pivots leave the chains
        // (in vector loops, r into rhs and c into inverse), and the two halves' chains run side by side.
        for (size_t i = 0; i < k; ++i)
        {
            rhs[i] *= inverse[i];
            inverse[i] *= right[i];
        }
        for (size_t l = k + 1; l < N; ++l)
        {
            rhs[l] *= inverse[l];
            inverse[l] *= left[l - 1];
        }
        double above = p_[k], below = p_[k];
        size_t i = k, l = k;
        for (; i > 0 && l + 1 < N; --i, ++l)
        {
            p_[i - 1] = above = rhs[i - 1] + inverse[i - 1] * above;
            p_[l + 1] = below = rhs[l + 1] + inverse[l + 1] * below;
        }
        for (; l + 1 < N; ++l)  // the lower half is one longer when N is even
            p_[l + 1] = below = rhs[l + 1] + inverse[l + 1] * below;
    }

    // One end's elimination so far: the last two leading minors, the last pivot's inverse and eliminated rhs.
    struct side
    {
        double previous, minor, inverse, rhs;
    };

    // The t with log t + 2t = theta, by Newton from t (below it): the function is increasing and concave.
    static double step_end(double theta, double t)
    {
        for (int i = 0; i < 50; ++i)
        {
            double const step = (std::log(t) + 2.0 * t - theta) / (1.0 / t + 2.0);
            t -= step;
            if (std::abs(step) <= 1e-15 * t)
                break;
        }
        return t;
    }

    double              h_, c_ = 0.0, s_ = 1.0;
    std::vector<double> p_, log_p_;
};

// The density of log Z as the Richardson combination of two solutions, the coarse one with twice the cell and
// twice the step: both errors are second order, so (4 fine - coarse) / 3 removes them together at a quarter more
// work than the fine solution alone.
class extrapolated_density
{
public:
    explicit extrapolated_density(double V) : fine_(V, 0.15, 20), coarse_(V, 0.3, 10) {}

    // Unnormalised density at log Z = l; zero where the combination is negative (far tails only).
    double operator()(double l) const { return std::max(4.0 * fine_(l) - coarse_(l), 0.0); }

    // Mean and standard deviation of log Z.
    void moments(double& mean, double& deviation) const
    {
        double f1 = 0.0, f2 = 0.0, c1 = 0.0, c2 = 0.0;
        fine_.moments(f1, f2);
        coarse_.moments(c1, c2);
        double const m1 = (4.0 * f1 - c1) / 3.0, m2 = (4.0 * f2 - c2) / 3.0;
        mean            = fine_.centre() + fine_.scale() * m1;
        deviation       = fine_.scale() * std::sqrt(std::max(m2 - m1 * m1, 0.0));
    }

private:
    log_density fine_, coarse_;
};

// The abscissa of position i of the full rule whose non-negative half is x[0..n] in decreasing order.
double abscissa(vector<double> const& x, size_t i)
{
    size_t const n = x.size() - 1;
    return i <= n ? x[i] : -x[2 * n - i];
}

void check_rule(vector<double> const& nodes, vector<double> const& weights, char const* what)
{
    if (nodes.size() == 0 || weights.size() != 2 * nodes.size() - 1)
        details::check_fail("cheyette_density", distribution_file, __LINE__,
                            make_check_message("the ", what, " rule has ", nodes.size(), " nodes and ",
                                               weights.size(), " weights; a full rule needs twice the nodes less one"));
}
}  // namespace

void hartman_watson_distribution::cheyette_density(vector<double>& a, vector<double>& b, double variance,
                                                   vector<double> const& nodes, vector<double> const& weights,
                                                   vector<double> const& fine_nodes,
                                                   vector<double> const& fine_weights)
{
    if (!(variance > 0.0) || !std::isfinite(variance))
        details::check_fail("cheyette_density", distribution_file, __LINE__,
                            make_check_message("the variance must be positive and finite, but it is ", variance));
    check_rule(nodes, weights, "coarse");
    check_rule(fine_nodes, fine_weights, "fine");
    if (a.size() != weights.size() || b.size() != weights.size())
        details::check_fail("cheyette_density", distribution_file, __LINE__,
                            make_check_message("the weights and nodes out hold ", a.size(), " and ", b.size(),
                                               " values for a rule of ", weights.size()));
    // The nodes r reach down to about e^-(V + 8 sqrt(V)): beyond this they leave the normal numbers (and e^V,
    // which the law's frame reads, overflows soon after).
    if (variance > max_variance)
        details::check_fail("cheyette_density", distribution_file, __LINE__,
                            make_check_message("the variance must be at most ", max_variance,
                                               ", where the law's nodes stay normal numbers, but it is ", variance));
    // Beyond it the grid's far tails carry the law: its mean of r drifts (4% too high at 16), though prices of
    // rate options move by less than 0.002bp. Once per process: a fit evaluates the law many times.
    if (variance > accurate_variance)
        Warning::warn({"cheyette_density", distribution_file, __LINE__},
                      make_check_message("the law of the state ratio holds up to a total variance of ",
                                         accurate_variance, "; at ", variance, " its mean of r drifts by a few percent"),
                      true);

    extrapolated_density const density(variance);
    double            mean = 0.0, deviation = 0.0;
    density.moments(mean, deviation);
    double const half_width = 8.0 * deviation;

    // The nodes are scaled so that the mixture's own mean of Z = 1/r is the exact expm1(variance): that removes
    // the grid's bias and keeps the mean exact whatever the rule's error on the computed law.
    double total = 0.0, mean_z = 0.0;
    for (size_t i = 0; i < weights.size(); ++i)
    {
        double const l = mean + half_width * abscissa(nodes, i);
        a[i]           = weights[i] * density(l);
        b[i]           = std::exp(-l);
        total += a[i];
        mean_z += a[i] / b[i];
    }
    double const scale = std::expm1(variance) / (mean_z / total);
    for (size_t i = 0; i < weights.size(); ++i)
    {
        a[i] /= total;
        b[i] /= scale;
    }
}
}  // namespace quvira
