#include <algorithm>

#include "Zivuzevad/models/hjm_functions.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/model_markovian_hjm_internal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
// fill() in reverse: the tables built last (the covariance, then sv and mm) give their adjoints to the
// decay and integral-decay rows they read before those rows are carried back, last model date first.
void model_markovian_hjm::fill_aad(double* adjoints) const
{
    size_t const F = number_of_factors();
    // Checked once for all: the steps would gather negligible slot adjoints into significant sums.
    if (hjm::negligible(get_state_parameters_aad(0, 0, adjoints), state_parameters_size()))
        return;
    if (!covariance_on_model_dates_)
        simulation_covariance_aad(adjoints);
    for (size_t k = model_dates_.size(); --k > 0;)
    {
        if (covariance_on_model_dates_)
            covariance_slice_aad(k, adjoints);
        vector<double> const integral_row(get_state_parameters_aad(integral_decay_offset_, k * F, adjoints), F);
        integral_decay_step_aad(integral_row, model_dates_[k], k - 1, adjoints);
        vector<double> const decay_row(get_state_parameters_aad(decay_offset_, k * F, adjoints), F);
        decay_step_aad(decay_row, model_dates_[k], k - 1, adjoints);
    }
    if (model_type() == PIECEWISE_DECAY)
        parameter_->decays_aad(vector<double>(get_state_parameters_aad(decay_offset_, 0, adjoints), F),
                                decays_index_[0], adjoints);
}

void model_markovian_hjm::covariance_slice_aad(size_t m, double* adjoints) const
{
    // The step folds its adjoint; a copy leaves the caller's slots as recorded.
    size_t const   F = number_of_factors();
    hjm::scratch   s(F * F);
    matrix<double> slice = s.matrix_view(0, F, F);
    std::copy_n(get_state_parameters_aad(states_variable_covariance_offset_, m * F * F, adjoints), F * F,
                slice.data());
    states_variable_covariance_step_aad(slice, model_dates_[m], m - 1, adjoints);
}

void model_markovian_hjm::simulation_covariance_aad(double* adjoints) const
{
    size_t const F = number_of_factors();
    size_t const S = simulation_dates_.size();

    // The slices between simulation dates were stepped, in increasing order, from the slice before them
    // once the simulation slices were set (see fill_simulation_covariance).
    bool const   from_valuation = S > 0 && simulation_dates_.front() == valuation_date_;
    size_t const lowest         = std::max<size_t>(from_valuation ? simulation_index_.front() : 0, 1);
    size_t       later          = S;  // simulation dates after m are simulation_index_[later ..]
    for (size_t m = model_dates_.size() - 1; m >= lowest; --m)
    {
        while (later > 0 && simulation_index_[later - 1] > m)
            --later;
        if (later == 0 || simulation_index_[later - 1] != m)
            covariance_slice_aad(m, adjoints);
    }
    if (S == 0)
        return;

    // Slice of simulation date i = sum over l <= i of (sv_l sv_l') o rho, so the term of date l answers
    // to the slice adjoints of every simulation date from l on.
    hjm::scratch  s(2 * F * F + F);
    double*       running       = s.data();
    double*       rho_adjoint   = s.data(F * F);
    double*       sv_adjoint    = s.data(2 * F * F);
    double const* rho           = parameter_->correlation().data();
    for (size_t i = S; i-- > 0;)
    {
        double const* slice = get_state_parameters_aad(states_variable_covariance_offset_,
                                                       simulation_index_[i] * F * F, adjoints);
        for (size_t e = 0; e < F * F; ++e)
            running[e] += slice[e];
        double const* sv = incremental_volatility_sv_.data() + i * F;
        std::fill_n(sv_adjoint, F, 0.0);
        for (size_t r = 0; r < F; ++r)
            for (size_t j = 0; j < F; ++j)
            {
                double const c = running[r * F + j];
                sv_adjoint[r] += c * rho[r * F + j] * sv[j];
                sv_adjoint[j] += sv[r] * c * rho[r * F + j];
                rho_adjoint[r * F + j] += sv[r] * c * sv[j];
            }
        for (size_t f = 0; f < F; ++f)
            update_state_parameters(sv_adjoint[f], incremental_volatility_sv_offset_, i * F + f, adjoints);
    }
    parameter_->correlation_aad(s.matrix_view(F * F, F, F), adjoints);
    matrix<double> const sv_slots(get_state_parameters_aad(incremental_volatility_sv_offset_, 0, adjoints), S, F);
    incremental_volatility_sv_aad(sv_slots, incremental_volatility_sv_, simulation_dates_, adjoints);
    matrix<double> const mm_slots(get_state_parameters_aad(incremental_volatility_mm_offset_, 0, adjoints), S, F);
    incremental_volatility_mm_aad(mm_slots, incremental_volatility_mm_, simulation_dates_, adjoints);
}
}  // namespace quvira
