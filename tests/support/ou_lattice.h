#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

namespace quvira::ou_lattice
{
// Bonds and European bond options under r = exp(theta(s) + y(s)), y the Ornstein-Uhlenbeck factor
// dy = -kappa y ds + sigma(s) dW from y(0) = 0, by backward induction written from these equations alone:
// a uniform y lattice, each step's exact Gaussian transition (its density on the nodes, normalised: the
// sum is exact to many digits while the spacing stays below the step's deviation) and the trapezoid
// rule for the rate's integral with the level at the step's start at both ends, as the model's
// simulation takes it. `level(s)` and `variance(s)` give theta and sigma^2 on the step that starts at s
// years; both must be constant on each step.
struct model
{
    double                         kappa;
    std::function<double(double)> level;
    std::function<double(double)> variance;
};

// Dates are whole steps: bonds pay 1 at `bond_steps`; the options, struck at `strikes`, are exercised
// at `expiry` on the bond of `underlying` (an entry of bond_steps, the last step).
struct claims
{
    std::vector<size_t> bond_steps;
    size_t              underlying;
    size_t              expiry;
    std::vector<double> strikes;
};

struct prices
{
    std::vector<double> bonds, calls, puts;
};

namespace details
{
// Call and put payoffs max(+-(P - K), 0) on the nodes, corrected where P crosses K so that the
// lattice's sums (each node weighing one spacing: the trapezoid rule) integrate the kink to third order
// in the spacing: the crossing cell's trapezoid misses the area beyond the kink, and the smooth parts
// on either side miss the Euler-Maclaurin end term h^2/12 f' at the cell's ends (the payoff taken
// linear in the cell). Call and put get the same correction, so parity holds node by node.
inline void payoffs(std::vector<double> const& bond, double strike, std::vector<double>& call, std::vector<double>& put)
{
    size_t const n = bond.size();
    for (size_t i = 0; i < n; ++i)
    {
        call[i] = std::max(bond[i] - strike, 0.0);
        put[i]  = std::max(strike - bond[i], 0.0);
    }
    for (size_t i = 0; i + 1 < n; ++i)
    {
        double const a = bond[i] - strike, b = bond[i + 1] - strike;
        if (!(a * b < 0.0))
            continue;
        double const lambda = a / (a - b);  // where the kink lies in the cell
        // In units of one node's weight: half the cell's missing area, then the two end terms.
        double const gap = 0.5 * (a > 0.0 ? a * (lambda - 1.0) : -b * lambda) + std::fabs(a - b) / 12.0;
        for (size_t j : {i, i + 1})
        {
            call[j] += 0.5 * gap;
            put[j] += 0.5 * gap;
        }
    }
}
}  // namespace details

// Values at y = 0 and time 0 on steps of `step` years, over the nodes at every multiple of `spacing`
// within +-reach.
inline prices value(model const& m, claims const& c, double step, double spacing, double reach)
{
    auto const          half = static_cast<long>(std::ceil(reach / spacing));
    size_t const        n    = static_cast<size_t>(2 * half + 1);
    std::vector<double> y(n);
    for (size_t i = 0; i < n; ++i)
        y[i] = static_cast<double>(static_cast<long>(i) - half) * spacing;

    size_t const B = c.bond_steps.size(), K = c.strikes.size(), R = B + 2 * K;
    size_t const underlying =
        static_cast<size_t>(std::find(c.bond_steps.begin(), c.bond_steps.end(), c.underlying) - c.bond_steps.begin());
    // Bonds first, then the calls and the puts; a value is stepped from its payment on.
    std::vector<std::vector<double>> values(R, std::vector<double>(n, 0.0)), next = values;
    std::vector<bool>                live(R, false);
    auto const                       pay = [&](size_t k) {
        for (size_t b = 0; b < B; ++b)
            if (c.bond_steps[b] == k)
            {
                std::fill(values[b].begin(), values[b].end(), 1.0);
                live[b] = true;
            }
        if (k == c.expiry)
            for (size_t j = 0; j < K; ++j)
            {
                details::payoffs(values[underlying], c.strikes[j], values[B + j], values[B + K + j]);
                live[B + j] = live[B + K + j] = true;
            }
    };

    size_t const        steps = *std::max_element(c.bond_steps.begin(), c.bond_steps.end());
    std::vector<double> weight, half_discount(n);
    pay(steps);
    for (size_t k = steps; k-- > 0;)
    {
        double const s0 = static_cast<double>(k) * step;
        double const e  = std::exp(-m.kappa * step);
        double const z  = -2.0 * m.kappa * step;
        double const deviation =
            std::sqrt(m.variance(s0) * step * (std::fabs(z) < 1e-300 ? 1.0 : std::expm1(z) / z));
        double const theta = m.level(s0);
        for (size_t i = 0; i < n; ++i)
            half_discount[i] = std::exp(-0.5 * step * std::exp(theta + y[i]));
        auto const   band  = static_cast<long>(std::ceil(9.0 * deviation / spacing));
        double const delta = spacing / deviation;
        for (size_t i = 0; i < n; ++i)
        {
            double const mean   = y[i] * e;
            long const   centre = std::lround(mean / spacing) + half;
            long const   lo = std::max(0L, centre - band), hi = std::min(static_cast<long>(n) - 1, centre + band);
            // The Gaussian's ratio between neighbours is geometric: two exponentials per node.
            double const u0    = (y[static_cast<size_t>(lo)] - mean) / deviation;
            double       w     = std::exp(-0.5 * u0 * u0);
            double       ratio = std::exp(-delta * u0 - 0.5 * delta * delta);
            double const decay = std::exp(-delta * delta);
            weight.resize(static_cast<size_t>(hi - lo + 1));
            double total = 0.0;
            for (size_t j = 0; j < weight.size(); ++j)
            {
                total += w;
                weight[j] = w * half_discount[static_cast<size_t>(lo) + j];
                w *= ratio;
                ratio *= decay;
            }
            for (size_t r = 0; r < R; ++r)
            {
                if (!live[r])
                    continue;
                double        sum = 0.0;
                double const* v   = values[r].data() + lo;
                for (size_t j = 0; j < weight.size(); ++j)
                    sum += weight[j] * v[j];
                next[r][i] = half_discount[i] * sum / total;
            }
        }
        for (size_t r = 0; r < R; ++r)
            if (live[r])
                values[r].swap(next[r]);
        pay(k);
    }

    prices out;
    auto const at_zero = [&](size_t r) { return values[r][static_cast<size_t>(half)]; };
    for (size_t b = 0; b < B; ++b)
        out.bonds.push_back(at_zero(b));
    for (size_t j = 0; j < K; ++j)
    {
        out.calls.push_back(at_zero(B + j));
        out.puts.push_back(at_zero(B + K + j));
    }
    return out;
}
}  // namespace quvira::ou_lattice
