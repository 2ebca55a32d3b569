#include <algorithm>

#include "Vectorization/size_check.h"
#include "Zivuzevad/models/hjm_functions.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/model_markovian_hjm_interval_aad.h"
#include "Zivuzevad/models/model_markovian_hjm_internal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
void model_markovian_hjm::decay_aad(vector<double> const& adjoint, vector<double> const& decay_value,
                                    datetime const& t, size_t k, double* adjoints) const
{
    hjm::check_model_date_index(k, model_dates_.size(), "decay_aad");
    size_t const F = number_of_factors();
    details::check_sizes(F, adjoint.size(), details::compound_assignment_check_line);
    details::check_sizes(F, decay_value.size(), details::compound_assignment_check_line);
    int const type = model_type();
    // Piecewise decays pass the adjoint on D unchanged.
    if (type == PIECEWISE_DECAY)
        decay_step_aad(adjoint, t, k, adjoints);
    else if (type == MEAN_REVERSION_SPEED)
    {
        // The decay block takes adjoints of log D.
        hjm::scratch   s(F);
        vector<double> log_adjoint = s.vector_view(0, F);
        // Chain rule through log: the adjoint on log D is D times the adjoint on D, so an adjoint
        // of 2 at D = 0.5 gives 1.
        for (size_t f = 0; f < F; ++f)
            log_adjoint[f] = adjoint[f] * decay_value[f];
        decay_step_aad(log_adjoint, t, k, adjoints);
    }
}

void model_markovian_hjm::integral_decay_aad(vector<double> const& adjoint, datetime const& t,
                                             double* adjoints) const
{
    // At a model date the step is the cached row itself.
    integral_decay_step_aad(adjoint, t, date_offset(t), adjoints);
}

// `adjoint` is already in the decay block's convention (log D for speeds).
void model_markovian_hjm::decay_step_aad(vector<double> const& adjoint, datetime const& t, size_t k,
                                         double* adjoints) const
{
    size_t const F = number_of_factors();
    details::check_sizes(F, adjoint.size(), details::compound_assignment_check_line);
    // A negligible adjoint passes nothing back.
    if (hjm::negligible(adjoint.data(), F))
        return;
    // At the model date tau is 0 and only the cached row matters.
    bool const   stepped = model_dates_[k] < t;
    hjm::scratch s(F);
    // The row's adjoint is written into the scratch and reaches the parameters only on a true
    // return.
    if (decay_interval_aad(adjoint.data(), k, stepped, stepped ? fraction(model_dates_[k], t) : 0.0, s.data(),
                           adjoints))
        parameter_->decays_aad(s.vector_view(0, F), decays_row_index(k), adjoints);
}

void model_markovian_hjm::integral_decay_step_aad(vector<double> const& adjoint, datetime const& t, size_t k,
                                                  double* adjoints) const
{
    size_t const F = number_of_factors();
    details::check_sizes(F, adjoint.size(), details::compound_assignment_check_line);
    if (hjm::negligible(adjoint.data(), F))
        return;
    bool const   stepped = t > model_dates_[k];
    double const tau     = stepped ? fraction(model_dates_[k], t) : 0.0;
    // Scratch: x holds the exponents and then their psi, followed by phi and then the speed row's
    // adjoint.
    hjm::scratch s(3 * F);
    double*      x   = s.data();
    double*      phi = s.data(F);
    if (stepped && model_type() == MEAN_REVERSION_SPEED)
    {
        double const* lambda = decays_row(k);
        for (size_t f = 0; f < F; ++f)
            x[f] = -tau * lambda[f];
        hjm::phi(x, phi, F);
        // Each exponent is overwritten by hjm::psi of it and its phi, which the interval's reverse
        // reads.
        for (size_t f = 0; f < F; ++f)
            x[f] = hjm::psi(x[f], phi[f]);
    }
    // Only on a true return is the gathered speed row added to the decay parameters of row
    // decays_row_index(k).
    if (integral_interval_aad(adjoint.data(), k, stepped, tau, phi, x, s.data(2 * F), adjoints))
        parameter_->decays_aad(s.vector_view(2 * F, F), decays_row_index(k), adjoints);
}
}  // namespace quvira
