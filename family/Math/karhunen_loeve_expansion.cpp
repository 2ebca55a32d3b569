/*
 * Prices the expected exponential of an integrated exponential-OU intensity by backward induction
 * on a uniform state grid. The constructor cuts the interval at every level and volatility change.
 * It turns each piece into steps that carry their length, level, exact decay and transition
 * deviation, and records the largest conditional deviation reached. survival_probability sizes the
 * grid from that deviation and the requested starts. It then walks the steps from last to first,
 * multiplying by the per-step factor and applying the quadrature rule to the Gaussian transition,
 * which it reads through lagrange_cells, and finally interpolates the result at each start.
 */
#include "Math/karhunen_loeve_expansion.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Math/lagrange_cells.h"
#include "Vectorization/size_check.h"
#include "Vectorization/vector_math.h"

namespace quvira
{
namespace
{
constexpr char const* file = "Math/karhunen_loeve_expansion";

// The spacing widens beyond 1/40 only when the span would need more than most_nodes nodes;
// fewest_nodes equals the eight points of the interpolation stencil.
constexpr double grid_spacing    = 1.0 / 40.0;
constexpr double grid_deviations = 8.0;
// Keeps a few nodes around the starts when nothing moves (zero volatility).
constexpr double grid_margin  = 0.5;
constexpr size_t most_nodes   = 16384;
constexpr size_t fewest_nodes = 8;

// The message is only assembled when the condition fails; the reported line is the one inside this
// helper.
template <typename... Parts> void require(bool condition, char const* function, Parts const&... parts)
{
    if (!condition) [[unlikely]]
        details::check_fail(function, file, __LINE__, make_check_message(parts...));
}

bool all_finite(std::vector<double> const& values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// expm1(z) / z, 1 at 0.
double relative_expm1(double z)
{
    // Below the double epsilon the quotient loses its digits or divides by zero, while its limit 1
    // is exact to working precision.
    return std::abs(z) < 2.220446049250313e-16 ? 1.0 : std::expm1(z) / z;
}

}  // namespace

karhunen_loeve_expansion::karhunen_loeve_expansion(double t_y, double T_y, double kappa,
                                                   std::vector<double> const& levels,
                                                   std::vector<double> const& level_times,
                                                   std::vector<double> const& squared_vols,
                                                   std::vector<double> const& vol_times, double time_step)
{
    char const* function = "karhunen_loeve_expansion";
    require(std::isfinite(t_y) && std::isfinite(T_y) && t_y <= T_y, function,
            "the interval must run forward between finite times, but is [", t_y, ", ", T_y, "]");
    require(std::isfinite(kappa), function, "the mean-reversion speed is not finite");
    require(std::isfinite(time_step) && time_step > 0.0, function, "the time step must be positive, but is ",
            time_step);
    require(!levels.empty() && levels.size() == level_times.size(), function, "there are ", levels.size(),
            " levels for ", level_times.size(), " level times; at least one is needed");
    require(!squared_vols.empty() && squared_vols.size() == vol_times.size(), function, "there are ",
            squared_vols.size(), " squared volatilities for ", vol_times.size(),
            " volatility times; at least one is needed");
    require(all_finite(levels) && all_finite(level_times) && all_finite(squared_vols) && all_finite(vol_times),
            function, "a level, a squared volatility or one of their times is not finite");
    require(std::is_sorted(level_times.begin(), level_times.end()) &&
                std::is_sorted(vol_times.begin(), vol_times.end()),
            function, "the level and volatility times must not decrease");

    // Every level or volatility time strictly inside the interval becomes a cut, so no step
    // straddles a change; the sort and unique drop times that both lists share.
    std::vector<double> cuts{t_y, T_y};
    for (auto const* times : {&level_times, &vol_times})
        for (double s : *times)
            if (s > t_y && s < T_y)
                cuts.push_back(s);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    double variance = 0.0;
    for (size_t c = 1; c < cuts.size(); ++c)
    {
        double const a = cuts[c - 1], b = cuts[c];
        // The slack keeps a gap of exactly three steps from rounding up to four: 0.75 / 0.25 may
        // come out slightly above 3. Each gap takes at least one step, and t_y = T_y leaves one
        // cut and no steps.
        auto const   n = static_cast<size_t>(std::max(1.0, std::ceil((b - a) / time_step - 1e-9)));
        for (size_t j = 0; j < n; ++j)
        {
            double const s0        = a + (b - a) * static_cast<double>(j) / static_cast<double>(n);
            // The last step ends exactly on b, so rounding in the fractions never moves a cut.
            double const s1        = j + 1 == n ? b : a + (b - a) * static_cast<double>(j + 1) / static_cast<double>(n);
            // upper_bound finds the first level time after s0, so the row before it is the last
            // time on or before s0. With level_times {0, 1}, s0 = 1 gives level 1 and s0 = 0.5
            // gives level 0.
            auto const   level_row = std::upper_bound(level_times.begin(), level_times.end(), s0) - level_times.begin();
            // lower_bound on the step's end finds the row whose (vol_times[r-1], vol_times[r]]
            // holds the step. With vol_times {1, 2}, the step (0.9, 1] takes row 0 and (1, 1.1]
            // takes row 1. Ends past the last time are clamped to the last row.
            auto const   vol_row   = std::min<size_t>(
                static_cast<size_t>(std::lower_bound(vol_times.begin(), vol_times.end(), s1) - vol_times.begin()),
                vol_times.size() - 1);
            double const dt = s1 - s0;
            double const e  = std::exp(-kappa * dt);
            // This is sigma^2 (1 - e^{-2 kappa dt}) / (2 kappa), written through relative_expm1 so
            // that it stays finite and becomes sigma^2 dt at kappa = 0.
            double const v  = squared_vols[vol_row] * dt * relative_expm1(-2.0 * kappa * dt);
            steps_.push_back({dt, levels[level_row == 0 ? 0 : static_cast<size_t>(level_row - 1)], e, std::sqrt(v)});
            // The variance of y given y(t_y) decays by e^2 over each step and gains the step's own
            // variance; its largest root sizes the state grid.
            variance           = variance * e * e + v;
            largest_deviation_ = std::max(largest_deviation_, std::sqrt(variance));
        }
    }
}

void karhunen_loeve_expansion::survival_probability(vector<double> const& x, double decay, vector<double> const& nodes,
                                                    vector<double> const& weights, vector<double>& out) const
{
    char const* function = "survival_probability";
    details::check_sizes(x.size(), out.size(), details::assignment_check_line);
    require(!nodes.empty() && nodes.size() == weights.size(), function, "the rule has ", nodes.size(), " nodes and ",
            weights.size(), " weights; at least one of each is needed");
    // No steps means nothing to integrate, so every price is 1.
    if (steps_.empty())
    {
        out.fill(1.0);
        return;
    }

    double lowest = 0.0, highest = 0.0;
    // Both bounds start at 0, so the grid covers 0 as well as every requested start.
    for (double xj : x)
    {
        double const y = decay * xj;
        require(std::isfinite(y), function, "the start decay x state ", y, " is not finite");
        lowest  = std::min(lowest, y);
        highest = std::max(highest, y);
    }
    double const reach   = grid_deviations * largest_deviation_ + grid_margin;
    // The rounding of both ends adds at most two nodes and the +1 one more, so the count stays
    // below most_nodes.
    double const spacing = std::max(grid_spacing, (highest - lowest + 2.0 * reach) / (most_nodes - 4));
    // Nodes are whole multiples of the spacing, so 0 is one of them.
    double const first = std::floor((lowest - reach) / spacing);
    // With zero volatility and all starts at 0, reach is 0.5 and first is -20, giving ceil(20) +
    // 20 + 1 = 41 nodes.
    auto const count = std::max(fewest_nodes, static_cast<size_t>(std::ceil((highest + reach) / spacing) - first) + 1);

    std::vector<double> y(count), rate(count), factor(count), value(count, 1.0), next(count);
    lagrange_cells      cells;
    for (size_t i = 0; i < count; ++i)
        y[i] = (first + static_cast<double>(i)) * spacing;
    // exp(y) is computed once, because only the level changes from step to step.
    vector_math::exp(y.data(), rate.data(), count);

    size_t const  Q = nodes.size();
    double const* z = nodes.data();
    double const* w = weights.data();
    for (size_t k = steps_.size(); k-- > 0;)
    {
        step const&  s = steps_[k];
        // factor becomes a_k(y) = exp(-dt e^theta e^y / 2) at each node, and value becomes a_k
        // V_k+1, the integrand of the expectation.
        double const c = -0.5 * s.dt * std::exp(s.level);
        for (size_t i = 0; i < count; ++i)
            factor[i] = c * rate[i];
        vector_math::exp(factor.data(), factor.data(), count);
        for (size_t i = 0; i < count; ++i)
            value[i] *= factor[i];
        cells.fit(value.data(), count);
        double const scale = 1.0 / spacing;
        for (size_t i = 0; i < count; ++i)
        {
            // centre is the transition mean y e_k as a grid position (node i sits at position i);
            // each rule point moves it by deviation z / spacing.
            double const centre = y[i] * s.decay * scale - first;
            double       sum    = 0.0;
            for (size_t q = 0; q < Q; ++q)
                sum += w[q] * cells(centre + s.deviation * scale * z[q]);
            // Applying a_k again on the starting side gives the trapezoid rule its half weight at
            // both ends of the step.
            next[i] = factor[i] * sum;
        }
        value.swap(next);
    }

    // value now holds V_0, read at each scaled start.
    cells.fit(value.data(), count);
    for (size_t j = 0; j < x.size(); ++j)
    {
        double const p = cells(decay * x[j] / spacing - first);
        out[j]         = std::clamp(p, 0.0, 1.0);
    }
}
}  // namespace quvira
