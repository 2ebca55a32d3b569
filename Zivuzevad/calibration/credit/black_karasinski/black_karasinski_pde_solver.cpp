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
#include "Vectorization/vector_math.h"
#include "Zivuzevad/calibration/credit/black_karasinski/black_karasinski_pde_solver_internal.h"
#include "Zivuzevad/calibration/settings/calibration_black_karasinski_settings.h"
#include "Zivuzevad/models/model_black_karasinski.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"

namespace quvira
{
namespace
{
using bk_solver::file;
constexpr size_t none = static_cast<size_t>(-1);

size_t odd_node_count(size_t n)
{
    if (n < 3)
        details::check_fail("black_karasinski_pde_solver", file, __LINE__,
                            make_check_message("the grid needs at least 3 nodes, got ", n));
    return n % 2 == 0 ? n + 1 : n;
}

double checked_span(double span)
{
    if (!(span > 0.0) || !std::isfinite(span))
        details::check_fail("black_karasinski_pde_solver", file, __LINE__,
                            make_check_message("pde_span must be positive and finite, got ", span));
    return span;
}
}  // namespace

black_karasinski_pde_solver::black_karasinski_pde_solver(datetime const& valuation_date, std::vector<double>& levels,
                                                         parameter_black_karasinski const&            parameter,
                                                         std::vector<datetime> const&                 dates,
                                                         calibration_black_karasinski_settings const& settings)
    : parameter_(&parameter), levels_(&levels), size_(odd_node_count(settings.pde_grid_size())), states_(size_),
      exp_states_(size_), exp_start_(size_), exp_end_(size_), a_lower_(size_), a_diagonal_(size_), a_upper_(size_), lower_(size_), diagonal_(size_), upper_(size_), multipliers_(size_),
      inverse_pivots_(size_), previous_result_(size_), own_result_(size_), result_(&own_result_),
      kept_prices_(size_), span_(checked_span(settings.pde_span())), backward_(settings.backward())
{
    if (dates.empty())
        details::check_fail("black_karasinski_pde_solver", file, __LINE__, "no dates to build the time grid on");
    std::vector<datetime> level_dates = parameter.levels_parameter_dates();
    if (levels.size() < level_dates.size())
        details::check_fail("black_karasinski_pde_solver", file, __LINE__,
                            make_check_message("the levels vector holds ", levels.size(),
                                               " levels but the parameter has ", level_dates.size(),
                                               " level dates"));
    time_grid_config const config(TIME_GRID_UNIFORM, TIME_GRID_BACKWARD, true, settings.step(), settings.period(),
                                  settings.minimum_step());
    time_grid_ = quvira::time_grid(config, valuation_date, dates.back(), dates, dates).dates();
    // A level date on or before the valuation date stands for the grid's start: nothing to step over.
    for (auto& date : level_dates)
        date = std::max(date, time_grid_.front());
    datetime_helper::index_subset_dates(level_dates, time_grid_, level_indices_);
    level_offsets_.reserve(time_grid_.size());
    for (auto const& date : time_grid_)
        level_offsets_.push_back(parameter.levels_parameter_offset(date));
    variances_.assign(time_grid_.size(), 0.0);
}

black_karasinski_pde_solver::~black_karasinski_pde_solver() = default;

void black_karasinski_pde_solver::resize(size_t n)
{
    size_ = n;
    for (vector<double>* buffer : {&states_, &exp_states_, &exp_start_, &exp_end_, &a_lower_, &a_diagonal_, &a_upper_,
                                   &lower_, &diagonal_, &upper_, &multipliers_, &inverse_pivots_, &previous_result_,
                                   &own_result_, &kept_prices_})
        buffer->resize(n);
    result_ = &own_result_;
}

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
    deviations_.resize(G);
    for (size_t i = 0; i < G; ++i)
    {
        double const variance = model.variance(time_grid_[i]);
        deviations_[i]        = variance > 0.0 && std::isfinite(variance) ? std::sqrt(variance) : 0.0;
    }
    scales_.clear();
    kept_level_ = none;
}

// Neighbouring nodes whose intensities differ by more than e^widest_spacing blur where survival falls from 1 to 0,
// which a wide spread (sigma^2 T of 10 and more) would bring at a modest node count: nodes are added to keep them
// closer at the widest date.
void black_karasinski_pde_solver::update_states(double standard_deviation)
{
    double const wanted = std::ceil(2.0 * standard_deviation * span_ / bk_solver::widest_spacing);
    if (wanted + 1.0 > static_cast<double>(size_) && wanted < 1e6)
        resize(odd_node_count(static_cast<size_t>(wanted) + 1));
    double const h       = standard_deviation * span_;
    double const spacing = 2.0 * h / static_cast<double>(size_ - 1);
    if (!(standard_deviation > 0.0) || !std::isfinite(h) || !(spacing * spacing >= std::numeric_limits<double>::min()))
        details::check_fail("update_states", file, __LINE__,
                            make_check_message("the standard deviation must be positive, finite and not vanishing "
                                               "for ",
                                               size_, " nodes over +- ", span_, " of it, got ", standard_deviation));
    spacing_ = spacing;
    discretization::uniform(states_.data(), size_, -h, h, 0.0);
    vector_math::exp(states_.data(), exp_states_.data(), size_);
    lay_out_scales(standard_deviation);
    kept_level_ = none;
}

// One grid as wide as the latest date's spread would leave an early date, whose y spreads like the square root of
// time without mean reversion, a handful of nodes. So the axis follows each grid date's deviation: the nodes' y are
// their values on states_ times the date's deviation over the given one (at most 1), which is held at the first level
// date's before it (it vanishes at the start).
void black_karasinski_pde_solver::lay_out_scales(double standard_deviation)
{
    size_t const G = time_grid_.size();
    scales_.assign(G, 1.0);
    if (deviations_.size() != G)
        return;
    double floor = 0.0;
    for (size_t const k : level_indices_)
        if (k > 0)
        {
            floor = deviations_[k];
            break;
        }
    for (size_t i = 0; i < G; ++i)
    {
        double const followed = std::max(deviations_[i], floor) / standard_deviation;
        if (followed < 1.0 && followed > 0.0)
            scales_[i] = followed;
    }
}

void black_karasinski_pde_solver::update(std::vector<double> const& adjustments)
{
    if (!adjustments.empty() && adjustments.size() != time_grid_.size())
        details::check_fail("update", file, __LINE__,
                            make_check_message("expected no adjustment or one per grid date (", time_grid_.size(),
                                               "), got ", adjustments.size()));
    if (adjustments != adjustments_)
        kept_level_ = none;
    adjustments_ = adjustments;
}

double black_karasinski_pde_solver::adjustment(size_t i) const
{
    return adjustments_.empty() ? 0.0 : adjustments_[i];
}

double black_karasinski_pde_solver::level(size_t i) const
{
    double const theta = (*levels_)[level_offsets_[i]];
    if (!std::isfinite(theta))
        details::check_fail("survival_probability", file, __LINE__,
                            make_check_message("level ", level_offsets_[i], " (in force at ",
                                               time_grid_[i].to_string(), ") is ", theta, ", not a finite number"));
    return theta;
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
    if (decays_.empty() || spacing_ == 0.0 || scales_.size() != time_grid_.size())
        details::check_fail("survival_probability", file, __LINE__,
                            "update(model) and update_states must run before pricing");
    size_t const k      = level_indices_[i];
    auto&        result = *result_;
    // Kept state prices at level date k' <= k stand for every step before k'. Backward, the answer is then their
    // sum against the values stepped back to k' (the same number to rounding, the forward steps being the backward
    // ones transposed); only from ones, so that values given to initial_result are stepped to the start.
    bool const   kept  = kept_level_ != none && level_indices_[kept_level_] <= k && (reset || !backward_);
    size_t const first = kept ? level_indices_[kept_level_] : 0;
    if (backward_)
    {
        if (reset)
            result.fill(1.0);
        for (size_t j = k; j > first; --j)
            step_interval(j, result, false);
        if (!kept)
            return result[size_ / 2];
        double sum = 0.0;
        for (size_t j = 0; j < size_; ++j)
            sum += kept_prices_[j] * result[j];
        return sum;
    }
    if (kept)
        std::copy(kept_prices_.begin(), kept_prices_.end(), result.begin());
    else
        start_from_unit_mass(result);
    for (size_t j = first + 1; j <= k; ++j)
        step_interval(j, result, true);
    double sum = 0.0;
    for (double const v : result)
        sum += v;
    return sum;
}

void black_karasinski_pde_solver::start_from_unit_mass(vector<double>& prices) const
{
    prices.fill(0.0);
    prices[size_ / 2] = 1.0;
}

void black_karasinski_pde_solver::keep_state_prices(size_t i)
{
    survival_probability(i, true);  // checks i and the set-up
    size_t const k     = level_indices_[i];
    size_t       first = 0;
    if (kept_level_ != none && level_indices_[kept_level_] <= k)
        first = level_indices_[kept_level_];
    else
        start_from_unit_mass(kept_prices_);
    for (size_t j = first + 1; j <= k; ++j)
        step_interval(j, kept_prices_, true);
    kept_level_ = i;
}

double state_standard_deviation(model_black_karasinski const& model, datetime const& date)
{
    double const variance = model.variance(date);
    if (!(variance > 0.0) || !std::isfinite(variance))
        details::check_fail("state_standard_deviation", file, __LINE__,
                            make_check_message("the model variance at ", date.to_string(),
                                               " must be positive and finite, got ", variance));
    return std::sqrt(variance);
}
}  // namespace quvira
