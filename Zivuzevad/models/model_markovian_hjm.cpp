/*
 * Sets up the Markovian HJM model's date grid and cached tables, and moves those tables in and out
 * of the AAD state-parameter block. Construction runs initialize, which builds the model dates and
 * their maps to parameter rows and simulation dates, sizes the tables, reserves their slots in the
 * block and calls fill. fill recomputes each table row from the one before it, then the tables
 * derived from them. get_state_parameters and set_state_parameters copy the tables in one shared
 * block order. set_state_parameters then rebuilds only what is derived from the tables, counting
 * the change in table_sets_, as fill counts its runs in fills_.
 */
#include "Zivuzevad/models/model_markovian_hjm.h"

#include <algorithm>
#include <cstring>

#include "Core/check_message.h"
#include "Util/datetime_helper.h"
#include "Zivuzevad/models/model_markovian_hjm_internal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
// The public constructor always warns about lost digits and builds a model that is not paths_only.
model_markovian_hjm::model_markovian_hjm(parameter_markovian_hjm const& parameter, datetime const& valuation_date,
                                         std::vector<datetime> const& simulation_dates,
                                         bool covariance_on_model_dates, std::vector<datetime> const& extra_dates)
    : model_markovian_hjm(parameter, valuation_date, simulation_dates, covariance_on_model_dates, extra_dates, true)
{
}

// Simulation and extra dates are copied, while the parameter set is only addressed; factors_ is
// fixed here from the set's shape.
model_markovian_hjm::model_markovian_hjm(parameter_markovian_hjm const& parameter, datetime const& valuation_date,
                                         std::vector<datetime> const& simulation_dates,
                                         bool covariance_on_model_dates, std::vector<datetime> const& extra_dates,
                                         bool warn_on_lost_digits, bool paths_only)
    : parameter_(&parameter),
      factors_(parameter.number_of_factors()),
      valuation_date_(valuation_date),
      simulation_dates_(simulation_dates),
      covariance_on_model_dates_(covariance_on_model_dates),
      extra_dates_(extra_dates),
      warn_on_lost_digits_(warn_on_lost_digits),
      paths_only_(paths_only)
{
    initialize();
}

model_markovian_hjm::~model_markovian_hjm() = default;

void model_markovian_hjm::initialize()
{
    // The parameter set is checked before any of its dates is read.
    check_parameter();
    // In calibration mode the simulation dates are not model dates, and no simulation_index_ is
    // built.
    if (covariance_on_model_dates_)
        model_dates_ = {valuation_date_};
    else
    {
        model_dates_ = simulation_dates_;
        // The valuation date joins only when there are no simulation dates or the first one lies
        // after it.
        if (simulation_dates_.empty() || simulation_dates_.front() > valuation_date_)
            model_dates_.push_back(valuation_date_);
    }
    datetime_helper::merge_dates(parameter_->decays_dates(), parameter_->volatilities_dates(), model_dates_);
    if (!extra_dates_.empty())
        datetime_helper::merge_dates(extra_dates_, model_dates_, model_dates_);
    // The valuation date is the origin: parameter rows dated earlier still govern the intervals after
    // it through the later-end rule, but the time before it adds nothing.
    model_dates_.erase(model_dates_.begin(),
                       std::lower_bound(model_dates_.begin(), model_dates_.end(), valuation_date_));

    // For each model date, its decay and volatility parameter rows; in simulation mode, each
    // simulation date's model date, which fill_simulation_covariance uses to find its slice.
    datetime_helper::interpolate_from_subset_dates(model_dates_, parameter_->decays_dates(), decays_index_);
    datetime_helper::interpolate_from_subset_dates(model_dates_, parameter_->volatilities_dates(),
                                                   volatilities_index_);
    if (!covariance_on_model_dates_)
        datetime_helper::interpolate_from_subset_dates(simulation_dates_, model_dates_, simulation_index_);

    size_t const D = model_dates_.size();
    size_t const F = number_of_factors();
    decay_.resize(D, F);
    integral_decay_.resize(D, F);
    // Slots follow whatever the base already reserved, in the order decay, integral decay, sv and
    // mm (simulation mode only), then covariance, which for_each_block must repeat or get and set
    // would move blocks into the wrong tables; for example D = 3, F = 2, S = 2 reserves 6 + 6 + 4
    // + 4 + 18 = 38 doubles.
    decay_offset_          = state_parameters_size();
    integral_decay_offset_ = decay_offset_ + D * F;
    set_state_parameters_size(integral_decay_offset_ + D * F);

    if (!covariance_on_model_dates_)
    {
        size_t const S = simulation_dates_.size();
        incremental_volatility_sv_.resize(S, F);
        incremental_volatility_mm_.resize(S, F);
        incremental_volatility_sv_offset_ = state_parameters_size();
        incremental_volatility_mm_offset_ = incremental_volatility_sv_offset_ + S * F;
        set_state_parameters_size(incremental_volatility_mm_offset_ + S * F);
    }

    states_variable_covariance_.resize({D, F, F});
    states_variable_covariance_offset_ = state_parameters_size();
    set_state_parameters_size(states_variable_covariance_offset_ + D * F * F);
    set_initialized(true);

    // Runs last, once every table has its size.
    fill();
}

size_t model_markovian_hjm::date_offset(datetime const& t) const
{
    return datetime_helper::date_offset(t, model_dates_, true);
}

// Nothing is finished here: the tables' adjoints reach the parameter through fill_aad.
void model_markovian_hjm::finalize_aad(double* /*adjoints*/) const {}

namespace
{
// The tables in state-parameter order; `copy(table data, count)` moves one block.
template <typename Copy>
size_t for_each_block(matrix<double> const& decay, matrix<double> const& integral_decay, matrix<double> const& sv,
                      matrix<double> const& mm, tensor<double> const& covariance, bool with_incremental, Copy copy)
{
    // Positions run from zero relative to the caller's pointer; the count returned is the number
    // of doubles moved.
    size_t count = 0;
    auto   block = [&](double const* data, size_t n) {
        // The const_cast lets one walk serve both directions, as the set lambda writes into tables
        // that are non-const members.
        copy(const_cast<double*>(data), count, n);
        count += n;
    };
    block(decay.data(), decay.size());
    block(integral_decay.data(), integral_decay.size());
    // sv and mm take part only in simulation mode, matching what initialize reserved.
    if (with_incremental)
    {
        block(sv.data(), sv.size());
        block(mm.data(), mm.size());
    }
    block(covariance.data(), covariance.size());
    return count;
}
}  // namespace

size_t model_markovian_hjm::get_state_parameters(double* out) const
{
    return for_each_block(decay_, integral_decay_, incremental_volatility_sv_, incremental_volatility_mm_,
                          states_variable_covariance_, !covariance_on_model_dates_,
                          [out](double* table, size_t at, size_t n) { std::copy_n(table, n, out + at); });
}

size_t model_markovian_hjm::set_state_parameters(double const* in)
{
    size_t const n = for_each_block(decay_, integral_decay_, incremental_volatility_sv_, incremental_volatility_mm_,
                                    states_variable_covariance_, !covariance_on_model_dates_,
                                    [in](double* table, size_t at, size_t n) { std::copy_n(in + at, n, table); });
    // Decomposition records written before this no longer match; the drift and scaled steps are
    // rebuilt because they read these tables, which are taken as given and not recomputed from the
    // parameter.
    ++table_sets_;
    fill_state_drift();
    fill_scaled_steps();
    return n;
}

void model_markovian_hjm::fill()
{
    // Values are checked before anything is overwritten, and the count makes earlier decomposition
    // records stale.
    check_values();
    ++fills_;
    // Zeroing leaves row 0 of the integral decay and of the covariance at zero, the origin; the
    // decay's row 0 is then set according to the model type.
    decay_.fill(0.0);
    integral_decay_.fill(0.0);
    states_variable_covariance_.fill(0.0);

    size_t const F    = number_of_factors();
    int const    type = model_type();
    // Speeds start at D = 1, piecewise decays take model date 0's parameter row, and any other
    // model type keeps zero.
    if (type == MEAN_REVERSION_SPEED)
        std::fill_n(decay_.data(), F, 1.0);
    else if (type == PIECEWISE_DECAY)
        std::copy_n(parameter_->decays().data() + decays_index_[0] * F, F, decay_.data());

    // Row k is carried from model date k - 1, whose row the previous pass wrote, so rows must be
    // filled in increasing k.
    for (size_t k = 1; k < model_dates_.size(); ++k)
    {
        auto decay_row = decay_.row(k);
        decay(model_dates_[k], k - 1, decay_row);
        auto integral_row = integral_decay_.row(k);
        integral_decay_step(model_dates_[k], k - 1, integral_row);
        // Only calibration mode builds the covariance on every model date here; simulation mode
        // builds it afterwards from sv.
        if (covariance_on_model_dates_)
        {
            auto slice = states_variable_covariance_.get_matrix(k);
            states_variable_covariance_step(model_dates_[k], k - 1, slice);
        }
    }
    fill_intervals();

    if (!covariance_on_model_dates_)
    {
        // Without simulation dates, sv and mm keep their size of zero rows, and only the model
        // dates' covariance is built.
        if (!simulation_dates_.empty())
        {
            incremental_volatility_sv(simulation_dates_, incremental_volatility_sv_);
            incremental_volatility_mm(simulation_dates_, incremental_volatility_mm_);
        }
        fill_simulation_covariance();
        check_tables();
    }
    // The drift and PDE terms come last, since they read the finished tables.
    fill_state_drift();
    fill_scaled_pde_terms();
}

void model_markovian_hjm::fill_simulation_covariance()
{
    size_t const  F   = number_of_factors();
    double const* rho = parameter_->correlation().data();
    for (size_t i = 0; i < simulation_dates_.size(); ++i)
    {
        // Slice i is the step's increment sv_r rho_rj sv_j plus the previous simulation date's
        // slice, so it holds the covariance accumulated from the valuation date; with F = 1, rho =
        // 1 and sv rows 0, 0.1, 0.2 the slices are 0, 0.01, 0.05.
        double*       c  = states_variable_covariance_.get_matrix(simulation_index_[i]).data();
        double const* sv = incremental_volatility_sv_.data() + i * F;
        for (size_t r = 0; r < F; ++r)
            for (size_t j = 0; j < F; ++j)
                c[r * F + j] = sv[r] * rho[r * F + j] * sv[j];
        if (i > 0)
        {
            // That slice is already final, written on the previous pass.
            double const* previous = states_variable_covariance_.get_matrix(simulation_index_[i - 1]).data();
            for (size_t e = 0; e < F * F; ++e)
                c[e] += previous[e];
        }
    }

    // Model dates between simulation dates carry the covariance of the last simulation date before
    // them plus the exact increment since, so that every slice holds the covariance at its date. When
    // the simulation starts at the valuation date nothing is random before its first date; without
    // simulation dates the covariance accumulates from the first model date.
    std::vector<bool> simulated(model_dates_.size(), false);
    // These marks keep the second loop off the slices just written.
    for (size_t m : simulation_index_)
        simulated[m] = true;
    bool const   from_valuation = !simulation_dates_.empty() && simulation_dates_.front() == valuation_date_;
    size_t const first          = from_valuation ? simulation_index_.front() : 0;
    // Model date 0 keeps its zero slice; each other date is carried from slice m - 1, so m rises
    // and the simulated slices must already be in place.
    for (size_t m = std::max<size_t>(first, 1); m < model_dates_.size(); ++m)
        if (!simulated[m])
        {
            auto slice = states_variable_covariance_.get_matrix(m);
            states_variable_covariance_step(model_dates_[m], m - 1, slice);
        }
}
}  // namespace quvira
