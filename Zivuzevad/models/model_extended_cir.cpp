/*
 * Builds and checks the extended CIR model's date grid and its precomputed tables. The constructor
 * validates the parameters and dates. Then initialize merges the valuation date, the simulation
 * dates and the parameter grids into model dates, maps each model date to its parameter rows, and
 * fills the cumulative decays, the per-date compensators and the per-step variance integrals.
 * decay_at and add_variance_integral read the cumulative decays, so that table is filled before
 * the others. The three tables are registered as AAD state parameters and are packed and unpacked
 * in one fixed order.
 */
#include "Zivuzevad/models/model_extended_cir.h"

#include <algorithm>
#include <cmath>

#include "Core/check_message.h"
#include "Util/datetime_helper.h"
#include "Vectorization/size_check.h"
#include "Zivuzevad/models/model_extended_cir_internal.h"
#include "Zivuzevad/parameters/parameter_extended_cir.h"
#include "Zivuzevad/parameters/state_parameter_blocks.h"

namespace quvira
{
using extended_cir::model_file;
using model_checks::require;

model_extended_cir::model_extended_cir(parameter_extended_cir const& parameter, datetime const& valuation_date,
                                       std::vector<datetime> const& dates, bool valuation_date_only)
    : parameter_(&parameter), valuation_date_(valuation_date), dates_(&dates), valuation_date_only_(valuation_date_only)
{
    initialize();
}

model_extended_cir::~model_extended_cir() = default;

size_t model_extended_cir::number_of_factors() const
{
    return parameter_->number_of_factors();
}

double model_extended_cir::fraction(datetime const& start, datetime const& end) const
{
    return parameter_->day_convention()->fraction(start, end);
}

// Each block is checked for at least one row and for finite entries. Only the volatilities must be
// strictly positive, since degrees_of_freedom divides by sigma squared; speeds and shifts may be
// zero.
void model_extended_cir::check_parameter() const
{
    char const* function = "initialize";
    require(parameter_->day_convention() != nullptr, function, model_file, __LINE__,
            "the parameter set has no day count convention");
    require(valuation_date_.is_valid() && std::isfinite(valuation_date_.value()), function, model_file, __LINE__,
            "the valuation date is not finite");
    struct block
    {
        char const*           name;
        matrix<double> const& values;
        double                lowest;
        bool                  strict;
    };
    for (block const& b : {block{"mean_reversion_speeds", parameter_->mean_reversion_speeds(), 0.0, false},
                           block{"volatilities", parameter_->volatilities(), 0.0, true},
                           block{"shifts", parameter_->shifts(), 0.0, false}})
    {
        require(b.values.rows() > 0, function, model_file, __LINE__, b.name, " has no row");
        for (size_t r = 0; r < b.values.rows(); ++r)
            for (size_t f = 0; f < b.values.columns(); ++f)
            {
                double const v = b.values(r, f);
                require(std::isfinite(v) && (b.strict ? v > b.lowest : v >= b.lowest), function, model_file, __LINE__,
                        b.name, " (", r, ", ", f, ") is ", v, "; it must be finite and ",
                        b.strict ? "positive" : "non-negative");
            }
    }
    // A valuation-date-only model never reads the simulation dates, so they go unchecked and may
    // be empty.
    if (valuation_date_only_)
        return;
    std::vector<datetime> const& dates = *dates_;
    require(!dates.empty(), function, model_file, __LINE__, "there is no simulation date");
    require(!(dates.front() < valuation_date_), function, model_file, __LINE__, "the first simulation date ",
            dates.front().to_string(), " is before the valuation date ", valuation_date_.to_string());
    for (size_t i = 1; i < dates.size(); ++i)
        require(dates[i - 1] < dates[i], function, model_file, __LINE__,
                "simulation dates must increase strictly, but date ", i, " is ", dates[i].to_string(), " after ",
                dates[i - 1].to_string());
}

void model_extended_cir::initialize()
{
    check_parameter();
    parameter_extended_cir const& p = *parameter_;
    model_dates_                    = {valuation_date_};
    if (!valuation_date_only_)
        datetime_helper::merge_dates(*dates_, model_dates_, model_dates_);
    datetime_helper::merge_dates(p.volatilities_dates(), p.mean_reversion_speed_dates(), model_dates_);
    datetime_helper::merge_dates(p.shifts_dates(), p.volatilities_dates(), model_dates_);
    datetime_helper::interpolate_from_subset_dates(model_dates_, p.mean_reversion_speed_dates(),
                                                   mean_reversion_speed_index_);
    datetime_helper::interpolate_from_subset_dates(model_dates_, p.shifts_dates(), shift_index_);
    datetime_helper::interpolate_from_subset_dates(model_dates_, p.volatilities_dates(), volatility_index_);

    size_t const n = model_dates_.size();
    size_t const F = number_of_factors();
    cumulative_decays_.resize(n, F);
    // The first model date's decay is 1 for every factor. Only ratios of decays are used, so this
    // base cancels.
    std::fill_n(cumulative_decays_.data(), F, 1.0);
    // Row k is row k-1 times exp(-kappa tau) over (m_k-1, m_k], with the speeds of the interval
    // ending at m_k.
    for (size_t k = 1; k < n; ++k)
    {
        vector<double> row = cumulative_decays_.row(k);
        decay_at(model_dates_[k], k - 1, row);
    }
    // The decays take the block right after any state parameters already registered, and hold n *
    // F values.
    cumulative_decays_offset_ = state_parameters_size();
    set_state_parameters_size(cumulative_decays_offset_ + n * F);
    // Marks the model usable before the early return, so a valuation-date-only model is
    // initialized with its decays alone.
    set_initialized(true);
    if (valuation_date_only_)
        return;

    std::vector<datetime> const& dates = *dates_;
    size_t const                 J     = dates.size();
    datetime_helper::interpolate_from_subset_dates(model_dates_, dates, simulation_date_index_);
    affine_constants_.clear();
    affine_constants_.reserve(J);
    for (datetime const& d : dates)
        affine_constants_.push_back(compensator(d));
    // The trapezoid corrections need every raw compensator, so they are added only after the loop.
    add_trapezoid_corrections(affine_constants_);
    variance_integrals_.resize(J, F);
    fill_variance_integrals(dates, variance_integrals_);

    // Layout after the decays: J compensators, then J * F variance integrals. For example, with F
    // = 2, n = 5 and J = 3, the blocks hold 10 + 3 + 6 = 19 values after the earlier base.
    affine_constants_offset_   = state_parameters_size();
    variance_integrals_offset_ = affine_constants_offset_ + J;
    set_state_parameters_size(variance_integrals_offset_ + J * F);
    set_initialized(true);
}

double const* model_extended_cir::speeds(size_t k) const
{
    // k is clamped to the last model date, so indices beyond the grid reuse the last parameter
    // row. The row is found through the model-date-to-row index and then offset by row * F into
    // the stored data.
    size_t const row = mean_reversion_speed_index_[std::min(k, model_dates_.size() - 1)];
    return parameter_->mean_reversion_speeds().data() + row * number_of_factors();
}

double const* model_extended_cir::volatilities(size_t k) const
{
    size_t const row = volatility_index_[std::min(k, model_dates_.size() - 1)];
    return parameter_->volatilities().data() + row * number_of_factors();
}

double const* model_extended_cir::shifts(size_t k) const
{
    size_t const row = shift_index_[std::min(k, model_dates_.size() - 1)];
    return parameter_->shifts().data() + row * number_of_factors();
}

void model_extended_cir::decay_at(datetime const& date, size_t k, vector<double>& out) const
{
    size_t const F = number_of_factors();
    // An unallocated out is sized to F; any other size must already equal F.
    if (out.data() == nullptr)
        out.resize(F);
    details::check_sizes(F, out.size(), details::assignment_check_line);
    std::copy_n(cumulative_decays_.data() + k * F, F, out.data());
    // At or before m_k, the stored decay is returned unchanged. Later dates decay further with the
    // speeds of the interval ending at m_k+1.
    if (!(model_dates_[k] < date))
        return;
    double const* kappa = speeds(k + 1);
    double const  tau   = fraction(model_dates_[k], date);
    for (size_t f = 0; f < F; ++f)
        out[f] *= std::exp(-kappa[f] * tau);
}

double model_extended_cir::degrees_of_freedom(size_t k, size_t f) const
{
    double const sigma = volatilities(k)[f];
    // For example, kappa = 0.5, s = 0.02 and sigma = 0.1 give 4 * 0.5 * 0.02 / 0.01 = 4.
    return 4.0 * speeds(k)[f] * shifts(k)[f] / (sigma * sigma);
}

void model_extended_cir::add_variance_integral(size_t k, vector<double>& acc) const
{
    datetime const& a = model_dates_[k];
    datetime const& b = model_dates_[k + 1];
    // An empty interval adds nothing.
    if (!(a < b))
        return;
    size_t const  F     = number_of_factors();
    double const  tau   = fraction(a, b);
    double const* sigma = volatilities(k + 1);
    double const* kappa = speeds(k + 1);
    double const* D     = cumulative_decays_.data() + k * F;
    for (size_t f = 0; f < F; ++f)
    {
        double const z = kappa[f] * tau;
        // Since D falls like exp(-kappa u), the integral of 1/D is tau * expm1(z) / z / D_k. Near
        // z = 0 the factor is taken as 1 to avoid 0/0.
        double const g = std::abs(z) < 2.220446049250313e-16 ? 1.0 : std::expm1(z) / z;
        acc[f] += sigma[f] * sigma[f] / D[f] * tau * g;
    }
}

// Accumulates from the model date of the first simulation date, so that row 1 holds only (d0, d1].
void model_extended_cir::fill_variance_integrals(std::vector<datetime> const& dates, matrix<double>& out) const
{
    size_t const   F = number_of_factors();
    size_t const   n = model_dates_.size();
    vector<double> previous(F), running(F);
    // Row 0 stays zero. The loop stops at the last simulation date or at the end of the model
    // dates.
    out.fill(0.0);
    size_t j = 1;
    for (size_t k = datetime_helper::date_offset(dates.front(), model_dates_, true) + 1;
         k < n && j < dates.size() && !(model_dates_[k] > dates.back()); ++k)
    {
        add_variance_integral(k - 1, running);
        // Simulation dates are a subset of the model dates, so row j is the running total at
        // dates[j] minus the total at dates[j-1].
        if (dates[j] == model_dates_[k])
        {
            for (size_t f = 0; f < F; ++f)
                out(j, f) = running[f] - previous[f];
            previous = running;
            ++j;
        }
    }
}

void model_extended_cir::finalize_aad(double*) const {}

// Blocks go out as decays, then compensators, then variance integrals. set_state_parameters must
// read them back in the same order.
size_t model_extended_cir::get_state_parameters(double* out) const
{
    using namespace state_parameter_blocks;
    size_t count = pack(cumulative_decays_, out);
    count += pack(affine_constants_, out + count);
    return count + pack(variance_integrals_, out + count);
}

size_t model_extended_cir::set_state_parameters(double const* in)
{
    using namespace state_parameter_blocks;
    size_t count = unpack(in, cumulative_decays_);
    count += unpack(in + count, affine_constants_);
    return count + unpack(in + count, variance_integrals_);
}
}  // namespace quvira
