/*
 * Builds and serves the Cheyette model's date-dependent tables. Construction fixes the model
 * dates, creates the inner HJM model over the simulation dates, maps model dates to skew rows and
 * fills two running-average volatility tables from the first factor's incremental volatility and
 * skew. The variance and skew queries read those tables at the first position of a simulation
 * date. `volatility` turns the variance increments, the skew and a cap into the local volatility
 * on an x-by-y grid. fill() must run after the HJM values change so the tables follow; the state
 * parameters pass straight through to the inner model.
 */
#include "Zivuzevad/models/model_cheyette.h"

#include <cmath>
#include <limits>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Math/gaussian_quadrature.h"
#include "Math/hartman_watson_distribution.h"
#include "Util/datetime_helper.h"
#include "Util/day_count_convention.h"
#include "Vectorization/size_check.h"
#include "Zivuzevad/models/model_cheyette_internal.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/value_checks.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"

namespace quvira
{
model_cheyette::model_cheyette(parameter_cheyette const& parameter, datetime const& valuation_date,
                               std::vector<datetime> const& dates, bool reduced_state, bool use_integral_decay)
    : parameter_(&parameter),
      valuation_date_(valuation_date),
      dates_(&dates),
      reduced_state_(reduced_state),
      use_integral_decay_(use_integral_decay)
{
    // initialize reads the members set above; it fails through check_fail on an empty skew date
    // list or a non-finite skew.
    initialize();
}

model_cheyette::~model_cheyette() = default;

namespace
{
// A NaN skew or long-term level makes every path's volatility NaN.
void check_skew(parameter_cheyette const& parameter, char const* function, int line)
{
    check_finite(parameter.skew_parameter(), function, cheyette::model_file, line, "the skew");
    // The long-term level is a scalar and gets its own message, while the skew matrix goes through
    // check_finite.
    if (!std::isfinite(parameter.long_term_skew_level()))
        details::check_fail(function, cheyette::model_file, line,
                            make_check_message("the long-term skew level is ", parameter.long_term_skew_level(),
                                               ", not a finite number"));
}

// The (2n+1)-point rule with its weights mirrored about the zero abscissa at position n.
void kronrod_rule(size_t n, vector<double>& nodes, vector<double>& weights)
{
    // The loop fills positions n+1..2n from positions n-1..0. For n = 15 the 31 weights end with
    // weights[30] = weights[0], and weights[15] stays in the middle.
    nodes.resize(n + 1);
    weights.resize(2 * n + 1);
    vector<double> scratch(n + 1);
    gaussian_quadrature::gauss_kronrod(n, nodes, weights, scratch, 1e-14, 20);
    for (size_t i = 0; i < n; ++i)
        weights[2 * n - i] = weights[i];
}
}  // namespace

void model_cheyette::initialize()
{
    std::vector<datetime> const& skew_dates = parameter_->skew_parameter_dates();
    if (skew_dates.empty())
        details::check_fail("initialize", cheyette::model_file, __LINE__, "the Cheyette parameters have no skew dates");
    check_skew(*parameter_, "initialize", __LINE__);
    // In the reduced layout the model dates are the skew dates, led by the valuation date when it
    // falls before the first of them. Otherwise the skew dates are merged with the simulation
    // dates.
    if (reduced_state_)
    {
        model_dates_.clear();
        if (skew_dates.front() > valuation_date_)
            model_dates_.push_back(valuation_date_);
        model_dates_.insert(model_dates_.end(), skew_dates.begin(), skew_dates.end());
    }
    else
        model_dates_ = datetime_helper::merge_dates(skew_dates, *dates_);

    // The inner model must exist before update_average_volatilities, which reads its sv table.
    hjm_model_ = std::make_unique<model_markovian_hjm>(*parameter_->parameters(), valuation_date_, *dates_, false,
                                                       std::vector<datetime>{});
    // skew_row reads skew_index_ by model-date position, so skew_index_ is filled against
    // model_dates_.
    datetime_helper::interpolate_from_subset_dates(model_dates_, skew_dates, skew_index_);

    // The skew adds no state parameter, so the count grows by the inner model's only.
    set_state_parameters_size(state_parameters_size() + hjm_model_->state_parameters_size());
    set_initialized(true);

    // root_size_ 16 and fine_root_size_ 25 give rules of 31 and 49 weights, which density() hands
    // to the Hartman-Watson routine.
    kronrod_rule(root_size_ - 1, nodes_, weights_);
    kronrod_rule(fine_root_size_ - 1, fine_nodes_, fine_weights_);
    update_average_volatilities();
    // Only the full layout is stepped by propagate, so only it is checked for drift runaway.
    if (!reduced_state_)
        warn_on_runaway({"initialize", cheyette::model_file, __LINE__});
}

// The skew has no state parameters, so there are no adjoints to fold back.
void model_cheyette::finalize_aad(double* /*adjoints*/) const {}

size_t model_cheyette::get_state_parameters(double* out) const
{
    return hjm_model_->get_state_parameters(out);
}

size_t model_cheyette::set_state_parameters(double const* in)
{
    return hjm_model_->set_state_parameters(in);
}

// Re-checks the skew first, since the parameter object is read by address at call time.
void model_cheyette::fill()
{
    check_skew(*parameter_, "fill", __LINE__);
    hjm_model_->fill();
    update_average_volatilities();
}

size_t model_cheyette::number_of_factors() const
{
    return parameter_->number_of_factors();
}

size_t model_cheyette::number_of_states() const
{
    size_t const n = number_of_factors();
    // The full count n(n+3)/2 doubled equals n(n+3), because n(n+3) is always even: n = 2 gives 10
    // rows.
    return reduced_state_ ? 2 * n : 2 * (n * (n + 3) / 2);
}

size_t model_cheyette::discounting_index() const
{
    size_t const n = number_of_factors();
    // For n = 2 the discounting row is 8, after x (rows 0-1), y (rows 2-5) and the volatilities
    // (rows 6-7).
    return n * (n + 2);
}

double model_cheyette::fraction(datetime const& start, datetime const& end) const
{
    return parameter_->parameters()->day_convention()->fraction(start, end);
}

size_t model_cheyette::skew_row(datetime const& t) const
{
    size_t const i = datetime_helper::date_offset(t, model_dates_, true);
    // When the model date found lies before t, the row of the next model date governs, unless the
    // found date is the last one. So a t strictly between two model dates takes the later date's
    // row.
    return skew_index_[model_dates_[i] < t && i + 1 < model_dates_.size() ? i + 1 : i];
}

void model_cheyette::update_average_volatilities()
{
    std::vector<datetime> const& dates = *dates_;
    size_t const                 N     = dates.size();
    matrix<double> const&        sv    = hjm_model_->incremental_volatility_sv();
    matrix<double> const&        skew  = parameter_->skew_parameter();
    hjm_average_volatilities_          = vector<double>(N);
    average_volatilities_              = vector<double>(N);
    // Both sums run over the simulation dates in order, so entry i holds the averages over every
    // date up to i. The valuation date adds nothing, and its entries stay as constructed, which
    // avoids dividing by a zero tau. Example: v = 0.01 at two dates, b = 0.5 and tau = 1 at the
    // second date give sqrt(2e-4) ≈ 0.0141 and sqrt(0.5e-4) ≈ 0.0071.
    double sum = 0.0, skewed_sum = 0.0;
    for (size_t i = 0; i < N; ++i)
    {
        datetime const& t = dates[i];
        if (t == valuation_date_)
            continue;
        double const v   = sv(i, 0);
        double const b   = skew(skew_row(t), 0);
        double const tau = fraction(valuation_date_, t);
        sum += v * v;
        skewed_sum += (b * v) * (b * v);
        hjm_average_volatilities_[i] = std::sqrt(sum / tau);
        average_volatilities_[i]     = std::sqrt(skewed_sum / tau);
    }
}

size_t model_cheyette::simulation_position(datetime const& t) const
{
    std::vector<datetime> const& dates = *dates_;
    size_t                       i     = 0;
    // A linear scan, so a repeated date resolves to its first position; a miss returns
    // dates_->size().
    while (i < dates.size() && !(dates[i] == t))
        ++i;
    return i;
}

size_t model_cheyette::checked_simulation_position(datetime const& t, char const* function) const
{
    size_t const i = simulation_position(t);
    if (i == dates_->size())
        details::check_fail(function, cheyette::model_file, __LINE__,
                            make_check_message("the date ", t.to_string(), " is not one of the ", dates_->size(),
                                               " simulation dates"));
    return i;
}

double model_cheyette::variance(datetime const& t) const
{
    size_t const i = simulation_position(t);
    if (i == dates_->size())
        return -1.0;
    // This recovers skewed_sum at position i, since the average was formed from that sum over the
    // same tau.
    return average_volatilities_[i] * average_volatilities_[i] * fraction(valuation_date_, t);
}

double model_cheyette::average_volatility(datetime const& t) const
{
    return average_volatilities_[checked_simulation_position(t, "average_volatility")];
}

// At the valuation date both averages are 0; the ratio there is their limit, |b| of the row in force.
double model_cheyette::average_skew(datetime const& t) const
{
    size_t const i = checked_simulation_position(t, "average_skew");
    if (t == valuation_date_)
        return std::abs(parameter_->skew_parameter()(skew_row(t), 0));
    // The ratio reduces to sqrt(skewed_sum / sum), so a constant b gives |b|.
    return average_volatilities_[i] / hjm_average_volatilities_[i];
}

double model_cheyette::signed_average_skew(datetime const& t) const
{
    size_t const          i    = checked_simulation_position(t, "signed_average_skew");
    matrix<double> const& sv   = hjm_model_->incremental_volatility_sv();
    matrix<double> const& skew = parameter_->skew_parameter();
    if (t == valuation_date_)
        return skew(skew_row(t), 0);
    // Sums b v^2 over the steps up to i, skipping the valuation date. Only the sign of the sum is
    // used, and a zero sum returns the positive ratio.
    double weighted = 0.0;
    for (size_t k = 0; k <= i; ++k)
        if (!((*dates_)[k] == valuation_date_))
            weighted += skew(skew_row((*dates_)[k]), 0) * sv(k, 0) * sv(k, 0);
    double const a = average_skew(t);
    return weighted < 0.0 ? -a : a;
}

double model_cheyette::hjm_variance(datetime const& t) const
{
    size_t const i = checked_simulation_position(t, "hjm_variance");
    return hjm_average_volatilities_[i] * hjm_average_volatilities_[i] * fraction(valuation_date_, t);
}

void model_cheyette::density(vector<double>& a, vector<double>& b, double variance) const
{
    hartman_watson_distribution::cheyette_density(a, b, variance, nodes_, weights_, fine_nodes_, fine_weights_);
}

// f_j = 1 + b (x_j + k_j y_jj) moves with b times x_j, whose spread is near the root of the sum of sv_j^2 over the
// steps so far (f_j lognormal for a constant skew): the cap lies five such deviations of log f_j above 1, so that it
// only stops runaway paths and never bends the smile.
double model_cheyette::local_volatility_cap(size_t step, size_t j, double b) const
{
    matrix<double> const& sv       = hjm_model_->incremental_volatility_sv();
    double                variance = 0.0;
    // The sum starts at step 1, so row 0 of sv never enters the cap. Example: |b| = 0.5 and a
    // summed variance of 0.0004 give exp(5 × 0.5 × 0.02) = exp(0.05) ≈ 1.051.
    for (size_t i = 1; i <= step; ++i)
        variance += sv(i, j) * sv(i, j);
    return std::exp(5.0 * std::abs(b) * std::sqrt(variance));
}

void model_cheyette::volatility(size_t i, vector<double> const& x, vector<double> const& y,
                                matrix<double>& out) const
{
    std::vector<datetime> const& dates = *dates_;
    if (i >= dates.size())
        details::check_fail("volatility", cheyette::model_file, __LINE__,
                            make_check_message("step ", i, " is not below the ", dates.size(), " simulation dates"));
    details::check_sizes(x.size(), out.columns(), details::assignment_check_line);
    details::check_sizes(y.size(), out.rows(), details::assignment_check_line);

    // The step's skewed variance is the difference of two cumulative variances; at i = 0 the start
    // variance is taken as zero.
    double const V   = variance(dates[i]);
    double const Vp  = i == 0 ? 0.0 : variance(dates[i - 1]);
    double const dv  = std::sqrt(V - Vp);
    double const s   = parameter_->skew_parameter()(skew_row(dates[i]), 0);
    double const cap = local_volatility_cap(i, 0, s);
    double       k   = parameter_->long_term_skew_level();
    // With use_integral_decay_, the first factor's integral decay at the step's date replaces the
    // long-term skew level.
    if (use_integral_decay_)
    {
        vector<double> G(number_of_factors());
        hjm_model_->integral_decay(dates[i], G);
        k = G[0];
    }
    size_t const nx = x.size();
    for (size_t l = 0; l < out.rows(); ++l)
    {
        // out is row-major, with one row of x.size() values per y node.
        double* row = out.data() + l * nx;
        // Without skew the row does not depend on y (nor take an absolute value).
        if (std::abs(k) < std::numeric_limits<double>::epsilon() || s == 0.0)
            for (size_t j = 0; j < nx; ++j)
                row[j] = dv * std::min(1.0 + x[j], cap);
        else
        {
            // The grid holds x = b x_model and y = b^2 y_model, so 1 + b (x_model + k y_model)
            // becomes x + 1 + k y / s. The absolute value and the cap then bound f as in the
            // Monte-Carlo step.
            double const c = 1.0 + y[l] * k / s;
            for (size_t j = 0; j < nx; ++j)
                row[j] = dv * std::min(std::abs(x[j] + c), cap);
        }
    }
}
}  // namespace quvira
