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
    hjm::scratch               values(decomposition_pieces::value_count(n, F, false));
    decompose(out, t, dates, from_date, decomposition_pieces(n, F, sizes.data(), values.data(), false));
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
    record.values_.resize(decomposition_pieces::value_count(n, F, true));
    decompose(out, t, dates, from_date,
              decomposition_pieces(n, F, record.offsets_.data(), record.values_.data(), true));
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
        if (p.psis)
            hjm::psi(p.exponents, p.phis, p.psis, n * F);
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
    size_t const               pieces = decomposition_pieces::value_count(n, F, true);
    hjm::scratch               values(pieces + n * F);
    decomposition_pieces const p(n, F, sizes.data(), values.data(), true);
    matrix<double>             loadings(values.data(pieces), n, F);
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
    decomposition_pieces const p(n, F, stored.offsets_.data(), stored.values_.data(), true);
    decompose_aad(adjoint, record.t_, record.from_date_, p, adjoints);
}

// Per date: u-bar = L m_j goes to I(T_j) and, negated, to b; G += u_j m_j' is the factor's adjoint. Each
// runs along the dates, factor by factor. A date's terms in its model date's slots (and the speeds' row
// of its interval) are summed while consecutive dates share the model date, and each parameter row's
// speeds reach the parameter once.
void model_markovian_hjm::decompose_aad(matrix<double> const& adjoint, datetime const& t, bool from_date,
                                        decomposition_pieces const& p, double* adjoints) const
{
    size_t const  n = p.dates, F = p.factors, rows = parameter_->decays().rows();
    hjm::scratch  s(F * F + F + rows * F + rows + n * F + n);
    double*       g         = s.data();
    double*       b_adjoint = s.data(F * F);
    double*       speed     = s.data(F * F + F);  // per parameter row
    double*       touched   = s.data(F * F + F + rows * F);
    double*       u_adjoint = s.data(F * F + F + rows * F + rows);  // factor-major: f * n + j
    double*       keep      = s.data(F * F + F + rows * F + rows + n * F);
    double const* l         = p.factor;
    double const* m         = adjoint.data();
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
            keep[j] = std::fabs(ub[j]) < hjm::small_argument && keep[j] == 0.0 ? 0.0 : 1.0;
        }
        b_adjoint[i] -= sum;
    }

    // A date whose u-bar is negligible throughout passes nothing to its interval.
    int const type   = model_type();
    bool const speeds = type == MEAN_REVERSION_SPEED, decays = type == PIECEWISE_DECAY;
    double*    log_decay_slots = get_state_parameters_aad(decay_offset_, 0, adjoints);
    double*    integral_slots  = get_state_parameters_aad(integral_decay_offset_, 0, adjoints);
    for (size_t f = 0; f < F; ++f)
    {
        double const* ub = u_adjoint + f * n;
        size_t        k  = 0;
        double        integral = 0.0, log_decay = 0.0, speed_sum = 0.0, D = 0.0;
        bool          open = false;
        auto const    close = [&] {
            if (!open)
                return;
            integral_slots[k * F + f] += integral;
            log_decay_slots[k * F + f] += log_decay;
            size_t const r = decays_row_index(k);
            speed[r * F + f] += speed_sum;
            touched[r] = 1.0;
        };
        for (size_t j = 0; j < n; ++j)
        {
            if (keep[j] == 0.0)
                continue;
            if (!open || p.offsets[j] != k)
            {
                close();
                k        = p.offsets[j];
                D        = decay_.data()[k * F + f];
                integral = log_decay = speed_sum = 0.0;
                open     = true;
            }
            double const a = ub[j];
            integral += a;
            if (p.stepped[j] == 0)
                continue;
            double const tau = p.fractions[j];
            if (speeds)
            {
                double const gdt = a * tau * D;
                speed_sum -= gdt * tau * p.psis[j * F + f];
                log_decay += gdt * p.phis[j * F + f];
            }
            else if (decays)
                speed_sum += tau * a;
        }
        close();
    }
    for (size_t r = 0; r < rows; ++r)
        if (touched[r] != 0.0)
            parameter_->decays_aad(s.vector_view(F * F + F + r * F, F), r, adjoints);

    states_variable_cholesky_aad(s.matrix_view(0, F, F), matrix<double>(p.factor, F, F), t, adjoints);
    if (from_date)
        integral_decay_step_aad(s.vector_view(F * F, F), t, date_offset(t), adjoints);
}
}  // namespace quvira
