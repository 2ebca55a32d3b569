#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Util/day_count_convention.h"
#include "Vectorization/dense_storage.h"
#include "Vectorization/matrix.h"
#include "Vectorization/size_check.h"
#include "Vectorization/vector.h"
#include "Vectorization/work_buffer.h"
#include "Zivuzevad/models/hjm_functions.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

// Pieces shared by the source files of model_markovian_hjm.
namespace quvira::hjm
{
inline constexpr char const* model_file = "Zivuzevad/models/model_markovian_hjm";

// Below a decay at t of about 2 to this power a factor's difference I(T) - I(t) of the tables would keep fewer than
// 32 bits (its relative error eps/D(t) beyond 2e-10); above it that difference stays, bit for bit. With fast mean
// reversion I(t) tends to 1/speed while I(T) - I(t) ~ D(t)/speed.
inline constexpr double cancelling_exponent = -20.0;

// The largest growth of some factor's speed x time over any stretch of the model dates (speed_time: per model date,
// F per row), the factor, and the first model date where a growth passes `limit` (the number of dates if none).
struct speed_time_growth_t
{
    double worst  = 0.0;
    size_t factor = 0;
    size_t passed = 0;
};

inline speed_time_growth_t speed_time_growth(std::vector<double> const& speed_time, size_t F, double limit)
{
    size_t const        D = F == 0 ? 0 : speed_time.size() / F;
    speed_time_growth_t g;
    for (size_t f = 0; f < F; ++f)
    {
        double lowest = speed_time[f];
        size_t first  = D;
        for (size_t k = 0; k < D; ++k)
        {
            lowest             = std::min(lowest, speed_time[k * F + f]);
            double const grown = speed_time[k * F + f] - lowest;
            if (grown > limit)
                first = std::min(first, k);
            if (grown > g.worst)
                g = {grown, f, first};
        }
    }
    return g;
}

// C~ = D C D over one interval of tau years (lower triangle of c, F x F): carried by exp(-tau (lambda_i + lambda_j))
// and added rho sigma_i sigma_j tau phi(-tau (lambda_i + lambda_j)).
inline void scaled_covariance_interval(double* c, double tau, double const* sigma, double const* lambda,
                                       double const* rho, size_t F)
{
    for (size_t i = 0; i < F; ++i)
        for (size_t j = 0; j <= i; ++j)
        {
            double const x = tau * (lambda[i] + lambda[j]);
            c[i * F + j]   = std::exp(-x) * c[i * F + j] + sigma[i] * sigma[j] * rho[i * F + j] * tau * hjm::phi(-x);
        }
}

// Work arrays of the const operations: 40 dates of 3 factors with their pieces stay on the stack.
template <typename T>
using basic_scratch = work_buffer<T, 512>;
using scratch       = basic_scratch<double>;

inline void check_model_date_index(size_t k, size_t model_dates, char const* function)
{
    if (k >= model_dates)
        details::check_fail(function, model_file, __LINE__,
                            make_check_message("model date index ", k, " is not below the number of model dates ",
                                               model_dates));
}

// Over the lower triangle's pairs (i, j <= i) in row order: x[p] = tau (lambda_i + lambda_j), the exponent
// of the covariance increment; with `phi`, also phi[p] = phi(x[p]) in one vector call.
inline void pair_exponents(double tau, double const* lambda, size_t F, double* x)
{
    for (size_t i = 0, p = 0; i < F; ++i)
        for (size_t j = 0; j <= i; ++j, ++p)
            x[p] = tau * (lambda[i] + lambda[j]);
}

inline void pair_exponents(double tau, double const* lambda, size_t F, double* x, double* phi)
{
    pair_exponents(tau, lambda, F, x);
    hjm::phi(x, phi, F * (F + 1) / 2);
}

// One factor of I(t) = I_k + D_k tau phi(-tau lambda) (a step with speeds) or I_k + tau lambda (a step
// with decays) in reverse: the adjoint a of I(t) into the speed's adjoint, the slot of log D_k and the
// slot of I_k.
inline void integral_term_aad(double a, double tau, double D, double phi, double psi, bool speed_step,
                              bool decay_step, double& speed, double& log_decay_slot, double& integral_slot)
{
    if (speed_step)
    {
        double const gdt = a * tau * D;
        speed -= gdt * tau * psi;
        log_decay_slot += gdt * phi;
    }
    else if (decay_step)
        speed += tau * a;
    integral_slot += a;
}

// One date's row (u' L with L lower, F x F) in reverse from its adjoint m: u_bar = L m and G += u m' over the
// lower triangle.
inline void row_reverse(double const* l, double const* m, double const* u, size_t F, double* u_bar, double* G)
{
    for (size_t i = 0; i < F; ++i)
    {
        double sum = 0.0;
        for (size_t c = 0; c <= i; ++c)
        {
            sum += l[i * F + c] * m[c];
            G[i * F + c] += u[i] * m[c];
        }
        u_bar[i] = sum;
    }
}

// Makes `out` hold n values: storage of its own when it has none, else the plain-assignment size check.
inline void prepare_output(vector<double>& out, size_t n)
{
    if (out.data() == nullptr)
        out.resize(n);
    else
        details::check_sizes(n, out.size(), details::assignment_check_line);
}

inline void prepare_output(matrix<double>& out, size_t rows, size_t columns)
{
    if (out.data() == nullptr)
        out.resize(rows, columns);
    else
        details::check_sizes(rows * columns, out.size(), details::assignment_check_line);
}
}  // namespace quvira::hjm

namespace quvira
{
// Where a reverse pass gathers the adjoints of one interval's parameter rows (F each) and of the
// correlation (F x F, lower triangle), before it hands them to the parameter set.
struct model_markovian_hjm::parameter_rows_aad
{
    double* speeds;
    double* volatilities;
    double* correlation;
};

// What decompose computes that its reverse pass reads again, on a record's storage or a call's scratch. Row n
// of the per-date pieces is the decomposition date t itself (b = I(t) and the covariance at t step from its
// model date). The reverse pass evaluates the derivatives psi of the exponentials itself, only when it runs.
struct model_markovian_hjm::decomposition_pieces
{
    size_t  dates          = 0;
    size_t  factors        = 0;
    size_t* offsets        = nullptr;  // per date and t: the model date it steps from
    size_t* stepped        = nullptr;  // per date and t: 1 when it lies after that model date
    size_t* relative       = nullptr;  // 1 when the bases are integrals from t summed on their pieces, b then D(t)
    double* fractions      = nullptr;  // per date and t: the year fraction from that model date
    double* exponents      = nullptr;  // per date and t, per factor: -fraction x speed
    double* phis           = nullptr;  // per date and t, per factor: phi of the exponent
    double* bases          = nullptr;  // per date and factor: I(T) - b
    double* factor         = nullptr;  // F x F lower Cholesky factor of the covariance at t
    double* b              = nullptr;  // F
    double* pair_exponents = nullptr;  // per factor pair (i, j <= i): the covariance increment's exponent at t
    double* pair_phis      = nullptr;

    static size_t pairs(size_t F) { return F * (F + 1) / 2; }
    static size_t size_count(size_t n) { return 2 * (n + 1) + 1; }
    static size_t value_count(size_t n, size_t F) { return (n + 1) * (1 + 2 * F) + 2 * pairs(F) + n * F + F * F + F; }
    decomposition_pieces(size_t n, size_t F, size_t* sizes, double* values)
        : dates(n), factors(F), offsets(sizes), stepped(sizes + n + 1), relative(sizes + 2 * (n + 1))
    {
        double* next = values;
        auto    take = [&next](size_t count) { return std::exchange(next, next + count); };
        // The pairs' exponentials follow the dates', so that one vector call serves both. The reverse reads the
        // dates' rows of phis and bases a vector wide: each is followed by more values (bases by the factor).
        fractions      = take(n + 1);
        exponents      = take((n + 1) * F + pairs(F));
        phis           = take((n + 1) * F + pairs(F));
        bases          = take(n * F);
        factor         = take(F * F);
        b              = take(F);
        pair_exponents = exponents + (n + 1) * F;
        pair_phis      = phis + (n + 1) * F;
    }
};

inline int model_markovian_hjm::model_type() const
{
    return static_cast<int>(parameter_->model_type());
}

inline double model_markovian_hjm::fraction(datetime const& start, datetime const& end) const
{
    return parameter_->day_convention()->fraction(start, end);
}

// The interval (t_k, t_k+1] takes the rows of its later end; past the last model date the last rows hold.
inline size_t model_markovian_hjm::decays_row_index(size_t k) const
{
    return decays_index_[std::min(k + 1, model_dates_.size() - 1)];
}

inline size_t model_markovian_hjm::volatilities_row_index(size_t k) const
{
    return volatilities_index_[std::min(k + 1, model_dates_.size() - 1)];
}

inline double const* model_markovian_hjm::decays_row(size_t k) const
{
    return parameter_->decays().data() + decays_row_index(k) * factors_;
}

inline double const* model_markovian_hjm::volatilities_row(size_t k) const
{
    return parameter_->volatilities().data() + volatilities_row_index(k) * factors_;
}

inline model_markovian_hjm::integral_pivot model_markovian_hjm::pivot(size_t kt, double tau, double* decay_t) const
{
    size_t const  F      = number_of_factors();
    double const* D      = decay_.data() + kt * F;
    double const* lambda = decays_row(kt);
    // log2 D(t) from D_kt's binary exponent, within one: the exponentials only where they serve.
    bool cancels = false;
    for (size_t f = 0; f < F; ++f)
    {
        auto const exponent = static_cast<int>((std::bit_cast<std::uint64_t>(D[f]) >> 52) & 0x7ff) - 1023;
        cancels = cancels || exponent - tau * lambda[f] * std::numbers::log2e < hjm::cancelling_exponent;
    }
    cancels = cancels && model_type() == MEAN_REVERSION_SPEED;
    return cancels ? relative_pivot(kt, tau, decay_t) : integral_pivot{kt, tau, 0.0, false};
}

inline model_markovian_hjm::integral_pivot model_markovian_hjm::relative_pivot(size_t kt, double tau,
                                                                               double* decay_t) const
{
    size_t const  F      = number_of_factors();
    double const* D      = decay_.data() + kt * F;
    double const* lambda = decays_row(kt);
    for (size_t f = 0; f < F; ++f)
        decay_t[f] = D[f] * std::exp(-tau * lambda[f]);
    return {kt, tau, rest_of_interval(kt, tau), true};
}
}  // namespace quvira
