#include <algorithm>

#include "Zivuzevad/models/hjm_functions.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/model_markovian_hjm_interval_aad.h"
#include "Zivuzevad/models/model_markovian_hjm_internal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
// The intervals' exponentials as fill() met them, evaluated once more in one vector call (and their
// derivatives in another) so that every reverse pass reads them.
void model_markovian_hjm::fill_intervals()
{
    size_t const D = model_dates_.size(), F = number_of_factors(), per = F + F * (F + 1) / 2, stride = 1 + 3 * per;
    intervals_.assign((D - 1) * stride, 0.0);
    bool const   speeds = model_type() == MEAN_REVERSION_SPEED;
    size_t const count  = (D - 1) * per;
    hjm::scratch s(3 * count);
    double*      x   = s.data();
    double*      phi = s.data(count);
    double*      psi = s.data(2 * count);
    for (size_t m = 0; m + 1 < D; ++m)
    {
        double const tau = model_dates_[m + 1] > model_dates_[m] ? fraction(model_dates_[m], model_dates_[m + 1]) : 0.0;
        intervals_[m * stride] = tau;
        if (!speeds)
            continue;
        double const* lambda = decays_row(m);
        double*       e      = x + m * per;
        for (size_t f = 0; f < F; ++f)
            e[f] = -tau * lambda[f];
        hjm::pair_exponents(tau, lambda, F, e + F);
    }
    if (!speeds)
        return;
    hjm::phi(x, phi, count);
    hjm::psi(x, phi, psi, count);
    for (size_t m = 0; m + 1 < D; ++m)
    {
        double* out = intervals_.data() + m * stride + 1;
        std::copy_n(x + m * per, per, out);
        std::copy_n(phi + m * per, per, out + per);
        std::copy_n(psi + m * per, per, out + 2 * per);
    }
}

// fill() in reverse: the tables built last (the covariance, then sv and mm) give their adjoints to the
// decay and integral-decay rows they read before those rows are carried back, last model date first. The
// intervals' exponentials come from fill(), and the parameter's adjoints, gathered per row, reach it once
// at the end.
void model_markovian_hjm::fill_aad(double* adjoints) const
{
    fill_aad(adjoints, 1, 0);
}

// The arrays with anything to carry go back together, interval by interval: each meets the arithmetic it would
// meet alone, and their chains of slot updates run side by side.
void model_markovian_hjm::fill_aad(double* adjoints, size_t count, size_t stride) const
{
    size_t const F = number_of_factors();
    if (count > 0 && adjoints == nullptr)
        details::check_fail("fill_aad", hjm::model_file, __LINE__, "the adjoints array is null");
    // Each array holds this model's slots and its parameter's: arrays closer than that would share slots.
    size_t const extent = std::max(state_parameters_offset() + state_parameters_size(),
                                   parameter_->state_parameters_offset() + parameter_->state_parameters_size());
    if (count > 1 && stride < extent)
        details::check_fail("fill_aad", hjm::model_file, __LINE__,
                            make_check_message("adjoint arrays ", stride, " apart would overlap: each holds ", extent,
                                               " slots"));
    // Checked once for all: the steps would gather negligible slot adjoints into significant sums.
    hjm::basic_scratch<double*> active(count, uninitialized);
    size_t                      n = 0;
    for (size_t c = 0; c < count; ++c)
        if (!hjm::negligible(get_state_parameters_aad(0, 0, adjoints + c * stride), state_parameters_size()))
            active.data()[n++] = adjoints + c * stride;
    if (n == 0)
        return;
    if (!covariance_on_model_dates_)
        for (size_t a = 0; a < n; ++a)
            simulation_covariance_aad(active.data()[a]);

    size_t const D = model_dates_.size(), per = F + F * (F + 1) / 2, width = 1 + 3 * per;
    size_t const speed_rows = parameter_->decays().rows(), volatility_rows = parameter_->volatilities().rows();
    size_t const gathered = (speed_rows + volatility_rows) * F + F * F;  // per array
    hjm::scratch s(n * gathered + F * F);
    double*      slice = s.data(n * gathered);
    for (size_t k = D; --k > 0;)
    {
        size_t const  m           = k - 1;
        bool const    stepped     = model_dates_[k] > model_dates_[m];
        double const  tau         = intervals_[m * width];
        double const* phi         = intervals_.data() + m * width + 1 + per;
        double const* psi         = phi + per;
        size_t const  speed_at    = decays_row_index(m) * F;
        size_t const  volatile_at = (speed_rows + volatilities_row_index(m)) * F;
        for (size_t a = 0; a < n; ++a)
        {
            double* const array     = active.data()[a];
            double* const gather    = s.data(a * gathered);
            double* const speed_row = gather + speed_at;
            if (covariance_on_model_dates_ &&
                !hjm::negligible(get_state_parameters_aad(states_variable_covariance_offset_, k * F * F, array), F * F))
                covariance_slice_aad(k, stepped, tau, phi + F, psi + F,
                                     {speed_row, gather + volatile_at, gather + (speed_rows + volatility_rows) * F},
                                     slice, array);
            double const* integral_row = get_state_parameters_aad(integral_decay_offset_, k * F, array);
            if (!hjm::negligible(integral_row, F))
                integral_interval_aad(integral_row, m, stepped, tau, phi, psi, speed_row, array);
            double const* decay_row = get_state_parameters_aad(decay_offset_, k * F, array);
            if (!hjm::negligible(decay_row, F))
                decay_interval_aad(decay_row, m, stepped, tau, speed_row, array);
        }
    }
    for (size_t a = 0; a < n; ++a)
    {
        double* const array  = active.data()[a];
        size_t const  gather = a * gathered;
        for (size_t r = 0; r < speed_rows; ++r)
            parameter_->decays_aad(s.vector_view(gather + r * F, F), r, array);
        for (size_t r = 0; r < volatility_rows; ++r)
            parameter_->volatility_aad(s.vector_view(gather + (speed_rows + r) * F, F), r, array);
        parameter_->correlation_aad(s.matrix_view(gather + (speed_rows + volatility_rows) * F, F, F), array);
        if (model_type() == PIECEWISE_DECAY)
            parameter_->decays_aad(vector<double>(get_state_parameters_aad(decay_offset_, 0, array), F),
                                   decays_index_[0], array);
    }
}

// Slice k's recorded adjoints back through the step that built it from slice k - 1 (as
// states_variable_covariance_step_aad does, on a copy: the caller's slots stay as recorded).
void model_markovian_hjm::covariance_slice_aad(size_t k, bool stepped, double tau, double const* phi,
                                               double const* psi, parameter_rows_aad const& rows, double* slice,
                                               double* adjoints) const
{
    size_t const F = number_of_factors();
    std::copy_n(get_state_parameters_aad(states_variable_covariance_offset_, k * F * F, adjoints), F * F, slice);
    if (!hjm::negligible(slice, F * F))
        covariance_interval_aad(slice, k - 1, stepped, tau, phi, psi, rows, adjoints);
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
        {
            // The step folds its adjoint; a copy leaves the caller's slots as recorded.
            hjm::scratch   s(F * F);
            matrix<double> slice = s.matrix_view(0, F, F);
            std::copy_n(get_state_parameters_aad(states_variable_covariance_offset_, m * F * F, adjoints), F * F,
                        slice.data());
            states_variable_covariance_step_aad(slice, model_dates_[m], m - 1, adjoints);
        }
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
