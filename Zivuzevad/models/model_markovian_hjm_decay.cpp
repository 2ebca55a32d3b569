#include <algorithm>

#include "Vectorization/vector_math.h"
#include "Zivuzevad/models/hjm_functions.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/model_markovian_hjm_internal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
void model_markovian_hjm::decay(datetime const& t, size_t k, vector<double>& out) const
{
    // Row k is read next, so k must be a valid model date index.
    hjm::check_model_date_index(k, model_dates_.size(), "decay");
    size_t const F = number_of_factors();
    hjm::prepare_output(out, F);
    std::copy_n(decay_.data() + k * F, F, out.data());
    // At or before model date k the cached row is the result.
    if (t <= model_dates_[k])
        return;

    int const     type   = model_type();
    double const* lambda = decays_row(k);
    // Past the model date, the piecewise decay replaces the cached value with the parameter row.
    if (type == PIECEWISE_DECAY)
        std::copy_n(lambda, F, out.data());
    else if (type == MEAN_REVERSION_SPEED)
    {
        double const tau = fraction(model_dates_[k], t);
        hjm::scratch s(F);
        double*      factor = s.data();
        // For tau = 0.5 and lambda = 0.2 the factor is exp(-0.1), about 0.905.
        for (size_t f = 0; f < F; ++f)
            factor[f] = -tau * lambda[f];
        vector_math::exp(factor, factor, F);
        for (size_t f = 0; f < F; ++f)
            out[f] = out[f] * factor[f];
    }
}

void model_markovian_hjm::integral_decay(datetime const& t, vector<double>& out) const
{
    size_t const k = date_offset(t);
    // On a model date the cached row answers without a step.
    if (model_dates_[k] == t)
    {
        size_t const F = number_of_factors();
        hjm::prepare_output(out, F);
        std::copy_n(integral_decay_.data() + k * F, F, out.data());
        return;
    }
    integral_decay_step(t, k, out);
}

void model_markovian_hjm::integral_decay_step(datetime const& t, size_t k, vector<double>& out) const
{
    size_t const F = number_of_factors();
    hjm::prepare_output(out, F);
    std::copy_n(integral_decay_.data() + k * F, F, out.data());
    if (t <= model_dates_[k])
        return;
    double const tau = fraction(model_dates_[k], t);
    hjm::scratch s(2 * F);
    double*      x   = s.data();
    double*      phi = s.data(F);
    // For piecewise decays phi stays unwritten; add_integral_term does not read it then.
    if (model_type() == MEAN_REVERSION_SPEED)
    {
        double const* lambda = decays_row(k);
        for (size_t f = 0; f < F; ++f)
            x[f] = -tau * lambda[f];
        hjm::phi(x, phi, F);
    }
    add_integral_term(k, tau, phi, out.data());
}

// out (I_k) gains the term of the tau years after t_k: D_k tau phi(-tau lambda) for speeds, phi given, or
// tau lambda for decays.
void model_markovian_hjm::add_integral_term(size_t k, double tau, double const* phi, double* out) const
{
    size_t const  F      = number_of_factors();
    int const     type   = model_type();
    double const* lambda = decays_row(k);
    if (type == PIECEWISE_DECAY)
    {
        for (size_t f = 0; f < F; ++f)
            out[f] += tau * lambda[f];
    }
    else if (type == MEAN_REVERSION_SPEED)
    {
        double const* D = decay_.data() + k * F;
        for (size_t f = 0; f < F; ++f)
            out[f] += (D[f] * tau) * phi[f];
    }
}
}  // namespace quvira
