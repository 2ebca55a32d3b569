#include "Math/hartman_watson_distribution.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Core/check.h"
#include "Core/check_message.h"

namespace quvira
{
namespace
{
constexpr char const* distribution_file = "Math/hartman_watson_distribution";

// Mean and standard deviation of log Z for the lognormal with Z's exact first two moments at t.
struct lognormal_match
{
    double mean, deviation;
    explicit lognormal_match(double t)
    {
        // Var Z = expm1(t)^3 / 3 exactly, so the relative variance expm1(t)/3 keeps its digits at small t.
        double const m1 = std::expm1(t);
        double const s2 = std::log1p(m1 / 3.0);
        deviation       = std::sqrt(s2);
        mean            = std::log(m1) - 0.5 * s2;
    }
};

// x / (e^x - 1), the weight of the exponentially fitted (Scharfetter-Gummel) flux.
double bernoulli(double x)
{
    return std::abs(x) < 1e-10 ? 1.0 - 0.5 * x : x / std::expm1(x);
}

// The density of u = log Z - log E[Z] on a uniform grid, carried from the lognormal at t0 to V. In u the
// drift of log Z, exp(-log Z) + 1/2, loses the mean's log-derivative e^t / expm1(t), so the law stays
// centred while it widens. Finite volumes with fitted fluxes and zero flux at both ends keep the mass
// and the sign; Crank-Nicolson after two implicit steps.
class log_density
{
public:
    explicit log_density(double V)
    {
        double const          t0 = V / 50.0;
        lognormal_match const start(t0), end(V);
        double const          c0 = std::log(std::expm1(t0));
        double const          c1 = std::log(std::expm1(V));
        lower_ = std::min(start.mean - c0 - 10.0 * start.deviation, end.mean - c1 - 10.0 * end.deviation);
        double const upper =
            std::max(start.mean - c0 + 10.0 * start.deviation, end.mean - c1 + 16.0 * end.deviation);
        double const resolution  = std::min(start.deviation, end.deviation) / 3.0;
        size_t const N           = static_cast<size_t>((upper - lower_) / resolution) + 2;
        h_                       = (upper - lower_) / static_cast<double>(N - 1);

        p_.resize(N);
        for (size_t i = 0; i < N; ++i)
        {
            double const z = (lower_ + h_ * static_cast<double>(i) + c0 - start.mean) / start.deviation;
            p_[i]          = std::exp(-0.5 * z * z);
        }
        evolve(t0, V);
        mean_ = c1;
    }

    // The density of log Z at l (unnormalised; zero off the grid): cubic interpolation of its log.
    double operator()(double l) const
    {
        double const s = (l - mean_ - lower_) / h_;
        if (!(s >= 0.0) || s > static_cast<double>(p_.size() - 1))
            return 0.0;
        size_t const k = std::clamp<size_t>(static_cast<size_t>(s), 1, p_.size() - 3);
        double const f = s - static_cast<double>(k);
        auto         q = [&](size_t i) { return std::log(std::max(p_[i], std::numeric_limits<double>::min())); };
        double const a = q(k - 1), b = q(k), c = q(k + 1), d = q(k + 2);
        double const value =
            b + 0.5 * f * (c - a + f * (2.0 * a - 5.0 * b + 4.0 * c - d + f * (3.0 * (b - c) + d - a)));
        return std::exp(value);
    }

    // Mean and standard deviation of log Z.
    void moments(double& mean, double& deviation) const
    {
        double m0 = 0.0, m1 = 0.0, m2 = 0.0;
        for (size_t i = 0; i < p_.size(); ++i)
        {
            double const u = lower_ + h_ * static_cast<double>(i);
            m0 += p_[i];
            m1 += p_[i] * u;
            m2 += p_[i] * u * u;
        }
        double const mu = m1 / m0;
        mean            = mean_ + mu;
        deviation       = std::sqrt(std::max(m2 / m0 - mu * mu, 0.0));
    }

private:
    void evolve(double t0, double V)
    {
        size_t const        N     = p_.size();
        size_t const        steps = 100;
        double const        ratio = std::pow(V / t0, 1.0 / static_cast<double>(steps));
        std::vector<double> decay(N - 1), left(N - 1), right(N - 1), lower(N), diagonal(N), upper(N), rhs(N);
        for (size_t i = 0; i + 1 < N; ++i)
            decay[i] = std::exp(-(lower_ + h_ * (static_cast<double>(i) + 0.5)));
        double t = t0;
        for (size_t k = 0; k < steps; ++k)
        {
            double const next  = k + 1 == steps ? V : t * ratio;
            double const dt    = next - t;
            double const theta = k < 2 ? 1.0 : 0.5;
            // Drift and fluxes at the step's midpoint: F(i+1/2) = left p_i - right p_(i+1).
            double const tm = 0.5 * (t + next), em1 = std::expm1(tm);
            for (size_t i = 0; i + 1 < N; ++i)
            {
                double const drift  = decay[i] / em1 + 0.5 - (em1 + 1.0) / em1;
                double const peclet = 2.0 * drift * h_;
                double const b      = bernoulli(peclet);  // and bernoulli(-peclet) = b + peclet
                left[i]             = 0.5 / (h_ * h_) * (b + peclet);
                right[i]            = 0.5 / (h_ * h_) * b;
            }
            for (size_t i = 0; i < N; ++i)
            {
                double out = 0.0, in = 0.0;
                double d = 0.0, l = 0.0, u = 0.0;
                if (i + 1 < N)
                {
                    out += left[i] * p_[i] - right[i] * p_[i + 1];
                    d += left[i];
                    u -= right[i];
                }
                if (i > 0)
                {
                    in += left[i - 1] * p_[i - 1] - right[i - 1] * p_[i];
                    d += right[i - 1];
                    l -= left[i - 1];
                }
                rhs[i]      = p_[i] - (1.0 - theta) * dt * (out - in);
                diagonal[i] = 1.0 + theta * dt * d;
                lower[i]    = theta * dt * l;
                upper[i]    = theta * dt * u;
            }
            // Thomas algorithm; the matrix is diagonally dominant by columns.
            for (size_t i = 1; i < N; ++i)
            {
                double const m = lower[i] / diagonal[i - 1];
                diagonal[i] -= m * upper[i - 1];
                rhs[i] -= m * rhs[i - 1];
            }
            p_[N - 1] = rhs[N - 1] / diagonal[N - 1];
            for (size_t i = N - 1; i-- > 0;)
                p_[i] = (rhs[i] - upper[i] * p_[i + 1]) / diagonal[i];
            t = next;
        }
    }

    std::vector<double> p_;
    double              lower_ = 0.0, h_ = 0.0, mean_ = 0.0;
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

    log_density const density(variance);
    double            mean = 0.0, deviation = 0.0;
    density.moments(mean, deviation);
    double const half_width = 8.0 * deviation;

    double fine_mass = 0.0, fine_mean = 0.0;
    for (size_t i = 0; i < fine_weights.size(); ++i)
    {
        double const l = mean + half_width * abscissa(fine_nodes, i);
        double const w = fine_weights[i] * density(l);
        fine_mass += w;
        fine_mean += w * std::exp(l);
    }
    double const scale = std::expm1(variance) / (fine_mean / fine_mass);

    double total = 0.0;
    for (size_t i = 0; i < weights.size(); ++i)
    {
        double const l = mean + half_width * abscissa(nodes, i);
        a[i]           = weights[i] * density(l);
        b[i]           = std::exp(-l) / scale;
        total += a[i];
    }
    for (size_t i = 0; i < weights.size(); ++i)
        a[i] /= total;
}
}  // namespace quvira
