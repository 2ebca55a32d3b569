#include <algorithm>
#include <cmath>

#include "Core/check_message.h"
#include "Util/datetime_helper.h"
#include "Zivuzevad/models/cholesky_lower_aad.h"
#include "Zivuzevad/models/hjm_date_sweep_aad.h"
#include "Zivuzevad/models/hjm_decomposition_record.h"
#include "Zivuzevad/models/hjm_functions.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/model_markovian_hjm_internal.h"
#include "Zivuzevad/models/model_markovian_hjm_interval_aad.h"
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
    hjm::basic_scratch<size_t> sizes(decomposition_pieces::size_count(n), uninitialized);
    hjm::scratch               values(decomposition_pieces::value_count(n, F), uninitialized);
    decompose(out, t, dates, from_date, decomposition_pieces(n, F, sizes.data(), values.data()));
}

void model_markovian_hjm::decompose(matrix<double>& out, datetime const& t, std::vector<datetime> const& dates,
                                    bool from_date, hjm_decomposition_record& record) const
{
    check_rows("decompose", "the output has ", out.rows(), dates.size());
    size_t const n = dates.size(), F = number_of_factors();
    record.model_     = this;
    record.fill_      = fills_;
    record.table_set_ = table_sets_;
    record.from_date_ = from_date;
    record.dates_     = n;
    record.offsets_.resize(decomposition_pieces::size_count(n));
    record.values_.resize(decomposition_pieces::value_count(n, F));
    decompose(out, t, dates, from_date,
              decomposition_pieces(n, F, record.offsets_.data(), record.values_.data()));
}

// Row j = (I(T_j) - b)' L, L computed once; the exponentials of the dates and of t in one vector call.
void model_markovian_hjm::decompose(matrix<double>& out, datetime const& t, std::vector<datetime> const& dates,
                                    bool from_date, decomposition_pieces const& p) const
{
    size_t const n = p.dates, F = p.factors;
    if (n == 0)
        return;
    details::check_sizes(F, out.columns(), details::compound_assignment_check_line);

    // Row n is t; sorted dates walk on from the previous one's model date instead of searching.
    size_t const D = model_dates_.size();
    p.offsets[n]   = date_offset(t);
    p.stepped[n]   = t > model_dates_[p.offsets[n]];
    p.fractions[n] = p.stepped[n] ? fraction(model_dates_[p.offsets[n]], t) : 0.0;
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
    int const    type  = model_type();
    size_t const pairs = decomposition_pieces::pairs(F);
    size_t const kt    = p.offsets[n];
    // Where I(T_j) - I(t) would cancel, the states are scaled by D(t) (kept in b): the bases are the integrals
    // from t over D(t), summed on their pieces, and L the factor of D(t) C(t) D(t), summed from the parameters
    // (the covariance on the model dates then, of the order of sigma^2 / speed where C(t) would overflow). t's
    // row holds the exponent of the rest of t's interval, and dates within it theirs from t.
    integral_pivot pv{kt, p.fractions[n], 0.0, false};
    if (from_date && type == MEAN_REVERSION_SPEED && covariance_on_model_dates_)
    {
        pv = pivot(kt, p.fractions[n], p.b);
        for (size_t j = 0; j < n && pv.relative; ++j)
            pv.relative = dates[j] >= t;
    }
    *p.relative = pv.relative;
    if (type == MEAN_REVERSION_SPEED)
    {
        for (size_t j = 0; j <= n; ++j)
        {
            double const* lambda = decays_row(p.offsets[j]);
            double const  length = !pv.relative ? p.fractions[j]
                                   : j == n     ? pv.rest
                                   : p.offsets[j] == kt ? p.fractions[j] - pv.tau
                                                        : p.fractions[j];
            for (size_t f = 0; f < F; ++f)
                p.exponents[j * F + f] = -length * lambda[f];
        }
        // Not stepped, t's fraction is 0 and so are the pairs' exponents.
        hjm::pair_exponents(p.fractions[n], decays_row(p.offsets[n]), F, p.pair_exponents);
        hjm::phi(p.exponents, p.phis, (n + 1) * F + pairs);
    }

    // b = I(t) and L, as integral_decay_step and states_variable_cholesky give them at t.
    if (!pv.relative)
        std::fill_n(p.b, F, 0.0);
    if (from_date && !pv.relative)
    {
        std::copy_n(integral_decay_.data() + kt * F, F, p.b);
        if (p.stepped[n])
            add_integral_term(kt, p.fractions[n], p.phis + n * F, p.b);
    }
    if (pv.relative)
        scaled_covariance(kt, pv.tau, p.factor);
    else
    {
        std::copy_n(states_variable_covariance_.data() + kt * F * F, F * F, p.factor);
        if (p.stepped[n])
            add_covariance_increment(kt, p.fractions[n], p.pair_phis, p.factor);
    }
    factor_covariance(t, p.factor);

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
        if (pv.relative)
            integral_between(pv, p.b, p.phis + n * F, k, tau, p.phis + j * F, u, true);
        else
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
    hjm::basic_scratch<size_t> sizes(decomposition_pieces::size_count(n), uninitialized);
    size_t const               pieces = decomposition_pieces::value_count(n, F);
    hjm::scratch               values(pieces + n * F, uninitialized);
    decomposition_pieces const p(n, F, sizes.data(), values.data());
    matrix<double>             loadings(values.data(pieces), n, F);
    decompose(loadings, t, dates, from_date, p);
    decompose_aad(adjoint, from_date, p, adjoints);
}

void model_markovian_hjm::decompose_aad(matrix<double> const& adjoint, hjm_decomposition_record const& record,
                                        double* adjoints) const
{
    if (record.model_ != this || record.fill_ != fills_)
        details::check_fail("decompose_aad", hjm::model_file, __LINE__,
                            "the decomposition record was written by another model or before this model's last "
                            "fill(); decompose into it again");
    if (record.table_set_ != table_sets_)
        details::check_fail("decompose_aad", hjm::model_file, __LINE__,
                            "the decomposition record was written before this model's last set_state_parameters(), "
                            "which may have changed the tables it was computed from; decompose into it again");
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
    decompose_aad(adjoint, record.from_date_, p, adjoints);
}

// The dates' pass (hjm_date_sweep_aad.h): one to three factors as vector lanes, more in scalars.
template <size_t Factors>
void model_markovian_hjm::decompose_dates_aad(double const* m, decomposition_pieces const& p, double const* psis,
                                              double* g, double* b_adjoint, double* speed, double* touched,
                                              double* work, double* adjoints) const
{
    bool const             speeds = model_type() == MEAN_REVERSION_SPEED;
    hjm::date_sweep const sweep{.dates           = p.dates,
                                .factors         = p.factors,
                                .adjoint         = m,
                                .bases           = p.bases,
                                .factor          = p.factor,
                                .fractions       = p.fractions,
                                .phis            = p.phis,
                                .psis            = psis,
                                .offsets         = p.offsets,
                                .decay           = speeds ? decay_.data() : nullptr,
                                .rows            = decays_index_.data(),
                                .last_row_date   = model_dates_.size() - 1,
                                .factor_adjoint  = g,
                                .b_adjoint       = b_adjoint,
                                .speeds          = speed,
                                .touched         = touched,
                                .integral_slots  = get_state_parameters_aad(integral_decay_offset_, 0, adjoints),
                                .log_decay_slots = get_state_parameters_aad(decay_offset_, 0, adjoints)};
    if constexpr (Factors != 0)
        return hjm::date_sweep_aad(sweep);

    // The same pass with the count read at run time, its sums in `work`: u-bar, b's sums, the run's sums (of the
    // I_k terms, the log D_k terms and the speed terms), then G.
    size_t const F = p.factors, n = p.dates;
    double*      ub    = work;
    double*      b_sum = work + F;
    double*      run   = b_sum + F;
    double*      G     = run + 3 * F;
    std::fill_n(b_sum, 4 * F + F * F, 0.0);
    double const* l         = p.factor;
    size_t        k         = p.offsets[0];
    auto const    close_run = [&] {
        sweep.close_run(k, run, run + F, run + 2 * F);
        std::fill_n(run, 3 * F, 0.0);
    };
    for (size_t j = 0; j < n; ++j)
    {
        if (p.offsets[j] != k)
        {
            close_run();
            k = p.offsets[j];
        }
        hjm::row_reverse(l, m + j * F, p.bases + j * F, F, ub, G);
        for (size_t i = 0; i < F; ++i)
            b_sum[i] += ub[i];
        double const tau = p.fractions[j];
        for (size_t f = 0; f < F; ++f)
        {
            run[f] += ub[f];
            if (speeds)
            {
                double const a = ub[f] * tau;
                run[F + f] += a * p.phis[j * F + f];
                run[2 * F + f] += -(a * tau) * psis[j * F + f];
            }
            else
                run[2 * F + f] += ub[f] * tau;
        }
    }
    close_run();
    for (size_t i = 0; i < F; ++i)
    {
        b_adjoint[i] -= b_sum[i];
        for (size_t c = 0; c <= i; ++c)
            g[i * F + c] += G[i * F + c];
    }
}

// The dates' pass for bases summed from t and scaled by D(t): u-bar = L m_j to the pieces of each integral,
// G += u_j m_j'.
void model_markovian_hjm::relative_dates_aad(double const* m, decomposition_pieces const& p, double const* psis,
                                             double* g, double* speeds, double* touched, double* adjoints) const
{
    size_t const         n = p.dates, F = p.factors, kt = p.offsets[n];
    integral_pivot const pv{kt, p.fractions[n], rest_of_interval(kt, p.fractions[n]), true};
    hjm::scratch         s(F + model_dates_.size() * F);
    double*              ub        = s.data();
    double*              ends      = s.data(F);
    double*              log_decay = get_state_parameters_aad(decay_offset_, 0, adjoints);
    double const*        l         = p.factor;
    for (size_t j = 0; j < n; ++j)
    {
        hjm::row_reverse(l, m + j * F, p.bases + j * F, F, ub, g);
        if (hjm::negligible(ub, F))
            continue;
        size_t const k = p.offsets[j];
        integral_ends_aad(ub, pv, p.b, psis + n * F, k, p.fractions[j], p.phis + j * F,
                          psis + j * F, speeds, touched, log_decay);
        if (k > kt)
            for (size_t f = 0; f < F; ++f)
                ends[k * F + f] += ub[f];
    }
    whole_intervals_aad(pv, p.b, ends, speeds, touched, log_decay);
}

// The covariance's adjoint at t (zeroed by the caller) from the factor's, G; whether any factor was active. With
// every factor active and their count known at compile time, the Cholesky factor's reverse in place, unrolled.
template <size_t Factors>
bool model_markovian_hjm::decomposition_factor_aad(double const* g, double const* l, double* covariance_adjoint) const
{
    if constexpr (Factors == 0)
        return factor_aad(g, l, covariance_adjoint);
    else
    {
        for (size_t f = 0; f < Factors; ++f)
            if (l[f * Factors + f] == 0.0)
                return factor_aad(g, l, covariance_adjoint);
        if (hjm::negligible(g, Factors * Factors))
            return false;
        double work[Factors * Factors];
        std::copy_n(g, Factors * Factors, work);
        hjm::cholesky_lower_aad<Factors>(work, l, Factors, covariance_adjoint);
        return true;
    }
}

// The dates' pass, then b and L at t from t's pieces, their speeds joining the dates' in the rows; each
// parameter row's speeds reach the parameter once.
template <size_t Factors>
void model_markovian_hjm::decompose_aad(matrix<double> const& adjoint, bool from_date, decomposition_pieces const& p,
                                        double* adjoints) const
{
    size_t const n = p.dates, F = Factors != 0 ? Factors : p.factors, rows = parameter_->decays().rows();
    size_t const pairs = decomposition_pieces::pairs(F), sums = Factors != 0 ? 0 : 5 * F + F * F;
    // Accumulated pieces zeroed; the derivatives psi and the general count's sums are written before they are
    // read. Smaller than the model's usual scratch (40 dates of three factors still fit): the smaller frame
    // measured faster.
    size_t const accumulated = F * F + F + rows * F + rows + 2 * F * F + F;
    work_buffer<double, 320> s(accumulated + (n + 1) * F + pairs + sums, uninitialized);
    std::fill_n(s.data(), accumulated, 0.0);
    double* g                  = s.data();
    double* b_adjoint          = s.data(F * F);
    double* speed              = s.data(F * F + F);  // per parameter row
    double* touched            = s.data(F * F + F + rows * F);
    double* covariance_adjoint = s.data(F * F + F + rows * F + rows);  // then the rows of t's interval
    double* psis               = s.data(accumulated);
    double* pair_psis          = psis + (n + 1) * F;
    if (model_type() == MEAN_REVERSION_SPEED)
        hjm::psi(p.exponents, p.phis, psis, (n + 1) * F + pairs);
    if (*p.relative != 0)
        relative_dates_aad(adjoint.data(), p, psis, g, speed, touched, adjoints);
    else
        decompose_dates_aad<Factors>(adjoint.data(), p, psis, g, b_adjoint, speed, touched, pair_psis + pairs,
                                     adjoints);

    size_t const kt = p.offsets[n], rt = decays_row_index(kt);
    bool const   stepped_t = p.stepped[n] != 0;
    if (from_date && !hjm::negligible(b_adjoint, F))
    {
        integral_interval_aad(b_adjoint, kt, stepped_t, p.fractions[n], p.phis + n * F, psis + n * F, speed + rt * F,
                              adjoints);
        touched[rt] = 1.0;
    }
    bool const factored = decomposition_factor_aad<Factors>(g, p.factor, covariance_adjoint);
    if (factored && *p.relative != 0)
        scaled_covariance_aad(covariance_adjoint, kt, p.fractions[n], speed, touched, adjoints);
    else if (factored)
    {
        parameter_rows_aad const rows_t{speed + rt * F, covariance_adjoint + F * F, covariance_adjoint + F * F + F};
        touched[rt] = 1.0;
        if (!hjm::negligible(covariance_adjoint, F * F) &&
            covariance_interval_aad<Factors>(covariance_adjoint, kt, stepped_t, p.fractions[n], p.pair_phis,
                                             pair_psis, rows_t, adjoints))
        {
            if (F > 1)  // one factor has no correlation
                parameter_->correlation_aad(matrix<double>(rows_t.correlation, F, F), adjoints);
            parameter_->volatility_aad(vector<double>(rows_t.volatilities, F), volatilities_row_index(kt), adjoints);
        }
    }
    for (size_t r = 0; r < rows; ++r)
        if (touched[r] != 0.0)
            parameter_->decays_aad(s.vector_view(F * F + F + r * F, F), r, adjoints);
}

// One to three factors with their count known at compile time; more with it read at run time.
void model_markovian_hjm::decompose_aad(matrix<double> const& adjoint, bool from_date, decomposition_pieces const& p,
                                        double* adjoints) const
{
    switch (p.factors)
    {
    case 1: return decompose_aad<1>(adjoint, from_date, p, adjoints);
    case 2: return decompose_aad<2>(adjoint, from_date, p, adjoints);
    case 3: return decompose_aad<3>(adjoint, from_date, p, adjoints);
    default: return decompose_aad<0>(adjoint, from_date, p, adjoints);
    }
}
}  // namespace quvira
