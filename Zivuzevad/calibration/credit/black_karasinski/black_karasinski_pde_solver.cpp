#include "Zivuzevad/calibration/credit/black_karasinski/black_karasinski_pde_solver.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Math/discretization.h"
#include "PDE/time_grid.h"
#include "PDE/time_grid_config.h"
#include "Util/datetime_helper.h"
#include "Util/day_count_convention.h"
#include "Vectorization/vector_math.h"
#include "Zivuzevad/calibration/settings/calibration_black_karasinski_settings.h"
#include "Zivuzevad/models/model_black_karasinski.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
namespace
{
constexpr char const* file = "Zivuzevad/calibration/credit/black_karasinski/black_karasinski_pde_solver";

// 1 - 1/sqrt(2) as the scheme's weights are computed from it (1 - sqrt(2)/2 rounds differently).
double const gamma       = 1.0 - 1.0 / std::sqrt(2.0);
double const stage_fresh = (1.0 - gamma) / gamma;
double const stage_kept  = 1.0 - (1.0 - gamma) / gamma;

size_t odd_node_count(size_t n)
{
    if (n < 3)
        details::check_fail("black_karasinski_pde_solver", file, __LINE__,
                            make_check_message("the grid needs at least 3 nodes, got ", n));
    return n % 2 == 0 ? n + 1 : n;
}
}  // namespace

black_karasinski_pde_solver::black_karasinski_pde_solver(datetime const& valuation_date, std::vector<double>& levels,
                                                         parameter_black_karasinski const&            parameter,
                                                         std::vector<datetime> const&                 dates,
                                                         calibration_black_karasinski_settings const& settings)
    : parameter_(&parameter), levels_(&levels), size_(odd_node_count(settings.pde_grid_size())), diagonal_(size_),
      states_(size_), elimination_factors_(size_), pivots_(size_), previous_result_(size_), own_result_(size_), result_(&own_result_),
      span_(settings.pde_span()), backward_(settings.backward())
{
    if (dates.empty())
        details::check_fail("black_karasinski_pde_solver", file, __LINE__, "no dates to build the time grid on");
    time_grid_config const config(TIME_GRID_UNIFORM, TIME_GRID_BACKWARD, true, settings.step(), settings.period(),
                                  settings.minimum_step());
    time_grid_ = quvira::time_grid(config, valuation_date, dates.back(), dates, dates).dates();
    // A level date on or before the valuation date stands for the grid's start: nothing to step over.
    std::vector<datetime> level_dates = parameter.levels_parameter_dates();
    for (auto& date : level_dates)
        date = std::max(date, time_grid_.front());
    datetime_helper::index_subset_dates(level_dates, time_grid_, level_indices_);
    level_offsets_.reserve(time_grid_.size());
    for (auto const& date : time_grid_)
        level_offsets_.push_back(parameter.levels_parameter_offset(date));
    variances_.assign(time_grid_.size(), 0.0);
}

black_karasinski_pde_solver::~black_karasinski_pde_solver() = default;

// The decays are taken by date, one per grid date, whatever the model's own date grid.
void black_karasinski_pde_solver::update(model_black_karasinski const& model)
{
    auto const&  hjm = *model.hjm_model();
    auto const&  sv  = hjm.incremental_volatility_sv();
    size_t const G   = time_grid_.size();
    if (sv.rows() != G || sv.columns() != 1)
        details::check_fail("update", file, __LINE__,
                            make_check_message("the model must be built on the solver's ", G,
                                               " grid dates with one factor, its volatility table is ", sv.rows(),
                                               " x ", sv.columns()));
    for (size_t i = 0; i < G; ++i)
        variances_[i] = sv(i, 0) * sv(i, 0);
    decays_.resize(G);
    vector<double> decay(1);
    for (size_t i = 0; i < G; ++i)
    {
        hjm.decay(time_grid_[i], hjm.date_offset(time_grid_[i]), decay);
        decays_[i] = decay[0];
    }
    unit_decay_ = true;
    for (double const d : decays_)
        if (!(std::abs(d - 1.0) < std::numeric_limits<double>::epsilon()))
        {
            unit_decay_ = false;
            break;
        }
}

void black_karasinski_pde_solver::update_states(double standard_deviation)
{
    if (!(standard_deviation > 0.0) || !std::isfinite(standard_deviation))
        details::check_fail("update_states", file, __LINE__,
                            make_check_message("the standard deviation must be positive and finite, got ",
                                               standard_deviation));
    double const h  = standard_deviation * span_;
    double const dx = 2.0 * h / static_cast<double>(size_ - 1);
    diffusion_scale_ = gamma / (2.0 * dx * dx);
    discretization::uniform(states_.data(), size_, -h, h, 0.0);
    if (unit_decay_)
        vector_math::exp(states_.data(), states_.data(), size_);
}

void black_karasinski_pde_solver::update(std::vector<double> const& adjustments)
{
    if (!adjustments.empty() && adjustments.size() != time_grid_.size())
        details::check_fail("update", file, __LINE__,
                            make_check_message("expected no adjustment or one per grid date (", time_grid_.size(),
                                               "), got ", adjustments.size()));
    adjustments_ = adjustments;
}

double black_karasinski_pde_solver::adjustment(size_t i) const
{
    return adjustments_.empty() ? 0.0 : adjustments_[i];
}

double black_karasinski_pde_solver::level(size_t i) const
{
    return (*levels_)[level_offsets_[i]];
}

void black_karasinski_pde_solver::initial_result(vector<double>& values)
{
    if (values.size() != size_)
        details::check_fail("initial_result", file, __LINE__,
                            make_check_message("expected one value per node (", size_, "), got ", values.size()));
    result_ = &values;
}

double black_karasinski_pde_solver::survival_probability(size_t i, bool reset)
{
    if (i >= level_indices_.size())
        details::check_fail("survival_probability", file, __LINE__,
                            make_check_message("level date ", i, " out of range: there are ", level_indices_.size()));
    if (decays_.empty() || diffusion_scale_ == 0.0)
        details::check_fail("survival_probability", file, __LINE__,
                            "update(model) and update_states must run before pricing");
    size_t const k      = level_indices_[i];
    size_t const middle = size_ / 2;
    auto&        result = *result_;
    if (backward_)
    {
        if (reset)
            result.fill(1.0);
        for (size_t j = k; j >= 1; --j)
            step_interval(j, time_grid_[j - 1], time_grid_[j], result);
        return result[middle];
    }
    result.fill(0.0);
    result[middle] = 1.0;
    for (size_t j = 1; j <= k; ++j)
        step_interval(j, time_grid_[j - 1], time_grid_[j], result);
    double sum = 0.0;
    for (double const v : result)
        sum += v;
    return sum;
}

void black_karasinski_pde_solver::step_interval(size_t i, datetime const& from, datetime const& to,
                                                vector<double>& u)
{
    size_t const n     = size_;
    double const shift = adjustment(i);
    double const theta = level(i - 1);
    double const D0 = decays_[i - 1], D1 = decays_[i];
    double const dt = parameter_->parameters()->day_convention()->fraction(from, to);
    double const a  = -variances_[i] * diffusion_scale_;
    off_diagonal_   = a;

    // Reaction: gamma dt times the trapezoid of the rate (one exponential per node when the states hold e^x).
    double* d = diagonal_.data();
    if (unit_decay_)
    {
        double const c = gamma * dt * std::exp(theta + shift);
        for (size_t j = 0; j < n; ++j)
            d[j] = c * states_[j];
    }
    else
    {
        double* e = previous_result_.data();  // scratch until the copy below
        for (size_t j = 0; j < n; ++j)
        {
            d[j] = D0 * states_[j] + theta + D0 * shift;
            e[j] = D1 * states_[j] + theta + D1 * shift;
        }
        vector_math::exp(d, d, n);
        vector_math::exp(e, e, n);
        double const c = 0.5 * gamma * dt;
        for (size_t j = 0; j < n; ++j)
            d[j] = c * (d[j] + e[j]);
    }
    for (size_t j = 0; j < n; ++j)
        d[j] += 1.0 - 2.0 * a;
    d[0] += 2.0 * a;
    d[n - 1] += 2.0 * a;

    std::copy(u.begin(), u.end(), previous_result_.begin());

    // Pivots of the elimination; the first row has no off-diagonal, so row 1 keeps its diagonal.
    double* w = elimination_factors_.data();
    double* p = pivots_.data();
    p[0]      = d[0];
    w[0]      = 0.0;
    for (size_t k = 1; k + 1 < n; ++k)
    {
        p[k] = d[k] - a * w[k - 1];
        w[k] = a / p[k];
    }
    p[n - 1] = d[n - 1];
    w[n - 1] = 0.0;

    solve_tridiagonal(u, n, elimination_factors_, pivots_);
    for (size_t j = 0; j < n; ++j)
        u[j] = stage_fresh * u[j] + stage_kept * previous_result_[j];
    solve_tridiagonal(u, n, elimination_factors_, pivots_);
}

double state_standard_deviation(model_black_karasinski const& model, datetime const& date)
{
    double const variance = model.variance(date);
    if (!(variance > 0.0) || !std::isfinite(variance))
        details::check_fail("state_standard_deviation", file, __LINE__,
                            make_check_message("the model variance at ", date.to_string(),
                                               " must be positive and finite, got ", variance));
    auto const&    hjm = *model.hjm_model();
    vector<double> decay(1);
    hjm.decay(date, hjm.date_offset(date), decay);
    return std::sqrt(variance) / std::abs(decay[0]);
}

void solve_tridiagonal(vector<double>& u, size_t n, vector<double> const& w, vector<double> const& p)
{
    for (size_t k = 0; k < n; ++k)
        u[k] /= p[k];
    for (size_t k = 1; k + 1 < n; ++k)
        u[k] -= w[k] * u[k - 1];
    for (size_t k = n - 1; k-- > 1;)
        u[k] -= w[k] * u[k + 1];
}
}  // namespace quvira
