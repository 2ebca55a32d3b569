#include <algorithm>
#include <cmath>

#include "Core/check_message.h"
#include "Util/datetime_helper.h"
#include "Zivuzevad/models/hjm_decomposition_record.h"
#include "Zivuzevad/models/hjm_functions.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/model_markovian_hjm_internal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
namespace
{
void check_rows(char const* function, char const* what, size_t rows, size_t dates)
{
    if (rows < dates)
        details::check_fail(function, hjm::model_file, __LINE__,
                            make_check_message(what, rows, " rows for ", dates, " dates"));
}
}  // namespace

void model_markovian_hjm::decompose(matrix<double>& out, datetime const& t, std::vector<datetime> const& dates,
                                    bool from_date) const
{
    check_rows("decompose", "the output has ", out.rows(), dates.size());
    size_t const          n = dates.size(), F = number_of_factors();
    hjm::basic_scratch<size_t> sizes(decomposition_pieces::size_count(n));
    hjm::scratch               values(decomposition_pieces::value_count(n, F));
    decompose(out, t, dates, from_date, decomposition_pieces(n, F, sizes.data(), values.data()));
}

void model_markovian_hjm::decompose(matrix<double>& out, datetime const& t, std::vector<datetime> const& dates,
                                    bool from_date, hjm_decomposition_record& record) const
{
    check_rows("decompose", "the output has ", out.rows(), dates.size());
    size_t const n = dates.size(), F = number_of_factors();
    record.model_     = this;
    record.fill_      = fills_;
    record.t_         = t;
    record.from_date_ = from_date;
    record.dates_     = n;
    record.offsets_.resize(decomposition_pieces::size_count(n));
    record.values_.resize(decomposition_pieces::value_count(n, F));
    decompose(out, t, dates, from_date,
              decomposition_pieces(n, F, record.offsets_.data(), record.values_.data()));
}

// Row j = (I(T_j) - b)' L, L computed once; the dates' exponentials in one vector call.
void model_markovian_hjm::decompose(matrix<double>& out, datetime const& t, std::vector<datetime> const& dates,
                                    bool from_date, decomposition_pieces const& p) const
{
    size_t const n = p.dates, F = p.factors;
    if (n == 0)
        return;
    details::check_sizes(F, out.columns(), details::compound_assignment_check_line);

    vector<double> b(p.b, F);
    if (from_date)
        integral_decay_step(t, date_offset(t), b);
    matrix<double> L(p.factor, F, F);
    states_variable_cholesky(t, L);

    // Sorted dates walk on from the previous one's model date instead of searching.
    size_t const D = model_dates_.size();
    for (size_t j = 0; j < n; ++j)
    {
        size_t k = 0;
        if (j > 0 && dates[j] >= dates[j - 1])
            for (k = p.offsets[j - 1]; k + 1 < D && model_dates_[k + 1] <= dates[j];)
                ++k;
        else
            k = date_offset(dates[j]);
        p.offsets[j]   = k;
        p.stepped[j]   = dates[j] > model_dates_[k];
        p.fractions[j] = p.stepped[j] ? fraction(model_dates_[k], dates[j]) : 0.0;
    }
    int const type = model_type();
    if (type == MEAN_REVERSION_SPEED)
    {
        for (size_t j = 0; j < n; ++j)
        {
            double const* lambda = decays_row(p.offsets[j]);
            for (size_t f = 0; f < F; ++f)
                p.exponents[j * F + f] = -p.fractions[j] * lambda[f];
        }
        hjm::phi(p.exponents, p.phis, n * F);
    }

    double const* l = p.factor;
    for (size_t j = 0; j < n; ++j)
    {
        size_t const  k   = p.offsets[j];
        double const  tau = p.fractions[j];
        double*       u   = p.bases + j * F;
        double const* I   = integral_decay_.data() + k * F;
        // u = I(T_j) - b: I_k + D_k tau phi(-tau lambda) for speeds, I_k + tau lambda for decays.
        bool const    speed  = p.stepped[j] && type == MEAN_REVERSION_SPEED;
        bool const    decays = p.stepped[j] && type == PIECEWISE_DECAY;
        double const* Dk     = decay_.data() + k * F;
        double const* lambda = decays ? decays_row(k) : nullptr;
        for (size_t f = 0; f < F; ++f)
        {
            double v = I[f];
            if (speed)
                v += (Dk[f] * tau) * p.phis[j * F + f];
            else if (decays)
                v += tau * lambda[f];
            u[f] = v - p.b[f];
        }
        double* row = out.data() + j * F;
        for (size_t c = 0; c < F; ++c)
        {
            double sum = 0.0;
            for (size_t i = c; i < F; ++i)
                sum += u[i] * l[i * F + c];
            row[c] = sum;
        }
    }
}

void model_markovian_hjm::decompose_aad(matrix<double> const& adjoint, datetime const& t,
                                        std::vector<datetime> const& dates, double* adjoints, bool from_date) const
{
    check_rows("decompose_aad", "the adjoint has ", adjoint.rows(), dates.size());
    size_t const n = dates.size(), F = number_of_factors();
    if (n == 0)
        return;
    details::check_sizes(F, adjoint.columns(), details::compound_assignment_check_line);
    if (hjm::negligible(adjoint.data(), n * F))
        return;
    hjm::basic_scratch<size_t> sizes(decomposition_pieces::size_count(n));
    hjm::scratch               values(decomposition_pieces::value_count(n, F) + n * F);
    decomposition_pieces const p(n, F, sizes.data(), values.data());
    matrix<double>                  loadings(values.data(decomposition_pieces::value_count(n, F)), n, F);
    decompose(loadings, t, dates, from_date, p);
    decompose_aad(adjoint, t, from_date, p, adjoints);
}

void model_markovian_hjm::decompose_aad(matrix<double> const& adjoint, hjm_decomposition_record const& record,
                                        double* adjoints) const
{
    if (record.model_ != this || record.fill_ != fills_)
        details::check_fail("decompose_aad", hjm::model_file, __LINE__,
                            "the decomposition record was written by another model or before this model's last "
                            "fill(); decompose into it again");
    size_t const n = record.dates_, F = number_of_factors();
    check_rows("decompose_aad", "the adjoint has ", adjoint.rows(), n);
    if (n == 0)
        return;
    details::check_sizes(F, adjoint.columns(), details::compound_assignment_check_line);
    if (hjm::negligible(adjoint.data(), n * F))
        return;
    // The pieces are only read.
    auto&                           stored = const_cast<hjm_decomposition_record&>(record);
    decomposition_pieces const p(n, F, stored.offsets_.data(), stored.values_.data());
    decompose_aad(adjoint, record.t_, record.from_date_, p, adjoints);
}

// Per date: u-bar = L m_j goes to I(T_j) and, negated, to b; G += u_j m_j' is the factor's adjoint. Each
// runs along the dates, factor by factor, so that a handful of factors costs no loop overhead per date.
// The speeds' adjoints gather per model date and reach the parameter once each.
void model_markovian_hjm::decompose_aad(matrix<double> const& adjoint, datetime const& t, bool from_date,
                                        decomposition_pieces const& p, double* adjoints) const
{
    size_t const  n = p.dates, F = p.factors, D = model_dates_.size();
    int const     type = model_type();
    hjm::scratch  s(F * F + F + D * F + D + n * F + n);
    double*       g           = s.data();
    double*       b_adjoint   = s.data(F * F);
    double*       speed       = s.data(F * F + F);
    double*       touched     = s.data(F * F + F + D * F);
    double*       u_adjoint   = s.data(F * F + F + D * F + D);  // factor-major: f * n + j
    double*       significant = s.data(F * F + F + D * F + D + n * F);
    double const* l           = p.factor;
    double const* m           = adjoint.data();
    for (size_t i = 0; i < F; ++i)
    {
        double* ub = u_adjoint + i * n;
        for (size_t c = 0; c <= i; ++c)
        {
            double const lic = l[i * F + c];
            double       sum = 0.0;
            for (size_t j = 0; j < n; ++j)
            {
                ub[j] += lic * m[j * F + c];
                sum += p.bases[j * F + i] * m[j * F + c];
            }
            g[i * F + c] += sum;
        }
        double sum = 0.0;
        for (size_t j = 0; j < n; ++j)
        {
            sum += ub[j];
            if (!(std::fabs(ub[j]) < hjm::small_argument))
                significant[j] = 1.0;
        }
        b_adjoint[i] -= sum;
    }

    // A date whose u-bar is negligible throughout passes nothing to its interval.
    bool const speeds = type == MEAN_REVERSION_SPEED, decays = type == PIECEWISE_DECAY;
    double*    slots  = get_state_parameters_aad(0, 0, adjoints);
    for (size_t f = 0; f < F; ++f)
        for (size_t j = 0; j < n; ++j)
        {
            if (significant[j] == 0.0)
                continue;
            size_t const k       = p.offsets[j];
            bool const   stepped = p.stepped[j] != 0;
            double const phi     = p.phis[j * F + f];
            double const psi     = stepped && speeds ? hjm::psi(p.exponents[j * F + f], phi) : 0.0;
            hjm::integral_term_aad(u_adjoint[f * n + j], p.fractions[j], decay_.data()[k * F + f], phi, psi,
                                   stepped && speeds, stepped && decays, speed[k * F + f],
                                   slots[decay_offset_ + k * F + f], slots[integral_decay_offset_ + k * F + f]);
            if (stepped && (speeds || decays))
                touched[k] = 1.0;
        }
    for (size_t k = 0; k < D; ++k)
        if (touched[k] != 0.0)
            parameter_->decays_aad(s.vector_view(F * F + F + k * F, F), decays_row_index(k), adjoints);

    states_variable_cholesky_aad(s.matrix_view(0, F, F), matrix<double>(p.factor, F, F), t, adjoints);
    if (from_date)
        integral_decay_step_aad(s.vector_view(F * F, F), t, date_offset(t), adjoints);
}
}  // namespace quvira
