#pragma once

#include <algorithm>
#include <cstddef>

// The dates' part of the reverse of a Markovian HJM decomposition, row j = (I(T_j) - b)' L: per date, u-bar = L m_j
// reaches I(T_j) and, negated, b, and G += u_j m_j' is the factor's adjoint. The terms of I(T_j) = I_k + D_k tau
// phi(-tau lambda) (speeds) or I_k + tau lambda (decays) are summed while consecutive dates share the model date k
// (a run), then reach its slots (times D_k) and the speeds' row of its interval.
namespace quvira::hjm
{
struct date_sweep
{
    size_t        dates   = 0;
    size_t        factors = 0;
    // Rows of bases, phis and psis are read a vector wide (four values for three factors, else two): one value
    // past each row must be readable (the decomposition's pieces keep more after each).
    double const* adjoint;    // per date and factor: the rows' adjoint m
    double const* bases;      // per date and factor: u = I(T_j) - b
    double const* factor;     // F x F lower L
    double const* fractions;  // per date: tau
    double const* phis;       // per date and factor (speeds only)
    double const* psis;       // per date and factor (speeds only)
    size_t const* offsets;    // per date: k
    double const* decay;      // the model's D_k rows; null for decays, where D_k = 1
    size_t const* rows;       // per model date: its parameter row
    size_t        last_row_date;
    double*       factor_adjoint;  // G, lower part added to
    double*       b_adjoint;       // subtracted from
    double*       speeds;          // per parameter row and factor, added to
    double*       touched;         // per parameter row: set to 1 when reached
    double*       integral_slots;  // the model's I_k slots
    double*       log_decay_slots;

    // A run's sums (of u-bar, of its phi terms and of its speed terms, F each) to the slots of model date k.
    // Factors: the count when known at compile time, else 0.
    template <size_t Factors = 0>
    void close_run(size_t k, double const* u_bar, double const* phi_terms, double const* speed_terms) const
    {
        size_t const F = Factors != 0 ? Factors : factors, r = rows[std::min(k + 1, last_row_date)];
        for (size_t f = 0; f < F; ++f)
        {
            double const D = decay != nullptr ? decay[k * F + f] : 1.0;
            integral_slots[k * F + f] += u_bar[f];
            if (decay != nullptr)
                log_decay_slots[k * F + f] += D * phi_terms[f];
            speeds[r * F + f] += D * speed_terms[f];
        }
        touched[r] = 1.0;
    }
};

// One to three factors, each date's factors as vector lanes; the same operations in the same order per factor as
// a scalar pass, so the same bits on every machine.
void date_sweep_aad(date_sweep const& sweep);
}  // namespace quvira::hjm
