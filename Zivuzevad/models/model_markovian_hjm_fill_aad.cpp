#include <algorithm>
#include <bit>
#include <cstdint>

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
    size_t const D = model_dates_.size(), F = number_of_factors(), per = F + F * (F + 1) / 2, stride = 1 + 2 * per;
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
        std::copy_n(phi + m * per, per, out);
        std::copy_n(psi + m * per, per, out + per);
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

// The arrays with anything to carry, side by side (fill_lanes_aad) or one by one; their rows reach each in one call.
void model_markovian_hjm::fill_aad(double* adjoints, size_t count, size_t stride, bool model_slots) const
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
    // One model date: no interval to sweep, so no parameter row gathers anything; with speeds and the covariance on
    // model dates nothing else is left to carry either.
    bool const one_date = model_dates_.size() == 1;
    if (one_date && covariance_on_model_dates_ && model_type() != PIECEWISE_DECAY)
        return;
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
    if (one_date)
    {
        for (size_t a = 0; a < n; ++a)
            rows_to_parameter_aad(nullptr, 0, nullptr, active.data()[a]);
        return;
    }

    // Lanes pay once a few arrays share the sweep; fewer go back one by one (the same arithmetic, the same bits),
    // each with its rows gathered in a small buffer: the lanes' large buffers stay out of this frame.
    if (n >= 4)
        return fill_side_by_side_aad(active.data(), n, model_slots);
    size_t const gathered = parameter_rows_size();
    for (size_t a = 0; a < n; ++a)
    {
        work_buffer<double, 64>                gather(gathered);
        fill_array_aad(active.data()[a], gather.data());
        work_buffer<double, 64> correlation(F * F, uninitialized);
        rows_to_parameter_aad(gather.data(), 1, correlation.data(), active.data()[a]);
    }
}

// The n (four or more) arrays' swept slots copied side by side for fill_lanes_aad, then each array's rows.
void model_markovian_hjm::fill_side_by_side_aad(double* const* active, size_t n, bool model_slots) const
{
    size_t const F = number_of_factors();
    // The swept slots: the decay and integral decay blocks, and the covariance's on model dates.
    size_t const D     = model_dates_.size();
    size_t const swept = (covariance_on_model_dates_ ? states_variable_covariance_offset_ + D * F * F
                                                     : integral_decay_offset_ + D * F) -
                         decay_offset_;
    size_t const gathered = parameter_rows_size();
    hjm::scratch s(n * gathered + F * F);
    // Each copy is written in order; 32 KB on the stack hold 25 arrays of two factors on 16 model dates.
    work_buffer<double, 4096> copies(n * swept, uninitialized);
    double* const lanes = copies.data();
    size_t const  first = state_parameters_offset() + decay_offset_;
    for (size_t e = 0; e < swept; ++e)
        for (size_t a = 0; a < n; ++a)
            lanes[e * n + a] = active[a][first + e];
    fill_lanes_aad(lanes, n, s.data());
    // Piecewise decays read the first date's decay slots below.
    size_t const back = model_slots ? swept : model_type() == PIECEWISE_DECAY ? F : 0;
    for (size_t a = 0; a < n; ++a)
        for (size_t e = 0; e < back; ++e)
            active[a][first + e] = lanes[e * n + a];
    for (size_t a = 0; a < n; ++a)
        rows_to_parameter_aad(s.data(a), n, s.data(n * gathered), active[a]);
}

// The parameter's rows as fill_aad gathers them: decays rows, volatilities rows, then the correlation.
size_t model_markovian_hjm::parameter_rows_size() const
{
    size_t const F = number_of_factors();
    return (parameter_->decays().rows() + parameter_->volatilities().rows()) * F + F * F;
}

// One array's gathered rows (entry e at gather[e * apart]; decays rows, volatilities rows, then the correlation)
// to its parameter's slots, with `correlation` (F x F) to work in; piecewise decays also carry the first date's
// decay slots to their row. A null `gather`: no rows, only that.
void model_markovian_hjm::rows_to_parameter_aad(double const* gather, size_t apart, double* correlation,
                                                double* array) const
{
    size_t const F = number_of_factors();
    if (gather)
    {
        size_t const gathered = parameter_rows_size();
        parameter_->rows_aad(gather, apart, array);
        for (size_t e = 0; F > 1 && e < F * F; ++e)
            correlation[e] = gather[(gathered - F * F + e) * apart];
        if (F > 1)  // one factor has no correlation
            parameter_->correlation_aad(matrix<double>(correlation, F, F), array);
    }
    if (model_type() == PIECEWISE_DECAY)
        parameter_->decays_aad(vector<double>(get_state_parameters_aad(decay_offset_, 0, array), F),
                               decays_index_[0], array);
}

namespace
{
// Interval m (model date m to m + 1) as fill() kept it: whether time passes, the year fraction, and phi and psi
// of the exponents -tau lambda, then of the pairs' (see fill_intervals).
struct kept_interval
{
    bool          stepped;
    double        tau;
    double const* phi;
    double const* psi;

    kept_interval(std::vector<double> const& intervals, std::vector<datetime> const& dates, size_t m, size_t F)
    {
        size_t const per = F + F * (F + 1) / 2, width = 1 + 2 * per;
        stepped          = dates[m + 1] > dates[m];
        tau              = intervals[m * width];
        phi              = intervals.data() + m * width + 1;
        psi              = phi + per;
    }
};
}  // namespace

// fill_aad's sweep over the intervals, last first, for one array, gathering its parameter rows into `gather`
// (zeroed; decays rows, volatilities rows, then the correlation). The slots the next interval reads (the decay
// and integral decay rows of date m) and the speeds row are carried down the intervals in small locals and each
// slot is written once, not added into one interval after another (Factors: the count when known at compile
// time, else 0). Per slot the same adds in the same order as the lanes (the same bits).
// Not vectorised: the compiler paired the carried rows' scalar adds into vector loads that straddle the last
// scalar stores, whose forwarding then failed on each interval's critical path.
#if defined(__GNUC__) && !defined(__clang__)  // GCC's options: Clang would warn of pragmas it does not know
#pragma GCC push_options
#pragma GCC optimize("no-tree-vectorize", "no-tree-loop-distribute-patterns")
#endif
template <size_t Factors>
void model_markovian_hjm::fill_array_aad(double* array, double* gather) const
{
    size_t const F = Factors != 0 ? Factors : number_of_factors(), FF = F * F;
    size_t const speed_rows = parameter_->decays().rows(), volatility_rows = parameter_->volatilities().rows();
    bool const    covariances      = covariance_on_model_dates_;
    double* const decay_slots      = get_state_parameters_aad(decay_offset_, 0, array);
    double* const integral_slots   = get_state_parameters_aad(integral_decay_offset_, 0, array);
    double* const covariance_slots = get_state_parameters_aad(states_variable_covariance_offset_, 0, array);
    double* const correlation      = gather + (speed_rows + volatility_rows) * F;
    // Rows of date k (decay, integral), of date m, the speeds row and a covariance slice to fold: with the count
    // known, separate locals indexed by constants only, so that they stay in registers (the row of m is copied to k
    // after each interval, never swapped by pointer); else in one buffer.
    constexpr size_t L = Factors != 0 ? Factors : 1;
    double           fixed_decay_k[L], fixed_integral_k[L], fixed_decay_m[L], fixed_integral_m[L], fixed_speed[L],
        fixed_slice[L * L];
    work_buffer<double, 128> general(Factors != 0 ? 0 : 5 * F + FF, uninitialized);
    double* const            decay_k    = Factors != 0 ? fixed_decay_k : general.data();
    double* const            integral_k = Factors != 0 ? fixed_integral_k : general.data(F);
    double* const            decay_m    = Factors != 0 ? fixed_decay_m : general.data(2 * F);
    double* const            integral_m = Factors != 0 ? fixed_integral_m : general.data(3 * F);
    double* const            speed      = Factors != 0 ? fixed_speed : general.data(4 * F);
    double* const            slice      = Factors != 0 ? fixed_slice : general.data(5 * F);
    auto const               copy       = [&](double const* from, double* to) {
        for (size_t f = 0; f < F; ++f)
            to[f] = from[f];
    };
    size_t const last = model_dates_.size() - 1;
    if (last == 0)
        return;
    copy(decay_slots + last * F, decay_k);
    copy(integral_slots + last * F, integral_k);
    size_t row = decays_row_index(last - 1);
    copy(gather + row * F, speed);
    for (size_t k = last; k > 0; --k)
    {
        size_t const        m = k - 1;
        kept_interval const interval(intervals_, model_dates_, m, F);
        auto const [stepped, tau, phi, psi] = interval;
        if (decays_row_index(m) != row)
        {
            copy(speed, gather + row * F);
            row = decays_row_index(m);
            copy(gather + row * F, speed);
        }
        copy(decay_slots + m * F, decay_m);
        copy(integral_slots + m * F, integral_m);
        // Few slices carry anything: they stay in their slots, slice k folded on a copy (its slots as recorded).
        double const* const slice_k = covariance_slots + k * FF;
        if (covariances && !hjm::few_negligible(slice_k, FF))
        {
            for (size_t e = 0; e < FF; ++e)
                slice[e] = slice_k[e];
            covariance_step_aad<Factors>(slice, m, stepped, tau, phi + F, psi + F,
                                         {speed, gather + (speed_rows + volatilities_row_index(m)) * F, correlation},
                                         covariance_slots + m * FF, decay_m);
        }
        if (!hjm::few_negligible(integral_k, F))
            integral_step_aad<Factors>(integral_k, m, stepped, tau, phi, psi, speed, decay_m, integral_m);
        if (!hjm::few_negligible(decay_k, F))
            decay_step_aad<Factors>(decay_k, stepped, tau, speed, decay_m);
        // One double at a time: a wider load of what was just stored one by one would not be forwarded.
        for (size_t f = 0; f < F; ++f)
        {
            decay_slots[m * F + f]    = decay_m[f];
            integral_slots[m * F + f] = integral_m[f];
        }
        copy(decay_m, decay_k);
        copy(integral_m, integral_k);
    }
    copy(speed, gather + row * F);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

// One to three factors with their count known at compile time; more with it read at run time. Defined after the
// template: an instantiation met before it would not take its options.
void model_markovian_hjm::fill_array_aad(double* array, double* gather) const
{
    switch (number_of_factors())
    {
    case 1: return fill_array_aad<1>(array, gather);
    case 2: return fill_array_aad<2>(array, gather);
    case 3: return fill_array_aad<3>(array, gather);
    default: return fill_array_aad<0>(array, gather);
    }
}

namespace
{
// A lane's mask holds all bits set (kept) or none, in a double so that the loops over lanes select with bit
// operations, which vectorise without reordering or speculating any arithmetic.
double const all_bits = std::bit_cast<double>(~std::uint64_t{0});

inline std::uint64_t bits(double x)
{
    return std::bit_cast<std::uint64_t>(x);
}

// `kept` where the mask is set, else `other`.
inline double select(double mask, double kept, double other)
{
    return std::bit_cast<double>((bits(kept) & bits(mask)) | (bits(other) & ~bits(mask)));
}

// keep[l] set when any of the `slots` slots of lane l (n apart) is worth carrying (a NaN is); whether any lane is.
bool significant(double const* __restrict v, size_t slots, size_t n, double* __restrict keep)
{
    std::fill_n(keep, n, 0.0);
    for (size_t e = 0; e < slots; ++e)
        for (size_t l = 0; l < n; ++l)
            keep[l] = std::fabs(v[e * n + l]) < hjm::small_argument ? keep[l] : all_bits;
    return std::any_of(keep, keep + n, [](double k) { return bits(k) != 0; });
}

// A kept lane's sum; any other lane keeps its bits (adding a zero would turn -0 into +0).
inline double kept(double keep, double to, double term)
{
    return select(keep, to + term, to);
}

inline void add_kept(double const* __restrict keep, double const* __restrict from, size_t n, double* __restrict to)
{
    for (size_t l = 0; l < n; ++l)
        to[l] = kept(keep[l], to[l], from[l]);
}

// What one pair (i, j <= i) of the covariance increment reads besides its adjoint.
struct pair_values
{
    double tau, phi, psi, rho, sigma_i, sigma_j, r_i, r_j;
};

// Pair (i, j) of covariance_increment_aad with speeds, lane by lane; on the diagonal the j slots are the i slots.
template <bool Diagonal>
void speed_pair_lanes(size_t n, double const* __restrict keep, double const* __restrict a, pair_values v,
                      double* __restrict r_adjoint_i, double* __restrict r_adjoint_j, double* __restrict correlation,
                      double* __restrict speed_i, double* __restrict speed_j)
{
    for (size_t l = 0; l < n; ++l)
    {
        double const w  = a[l] * v.tau;
        double const wp = w * v.phi;
        (Diagonal ? r_adjoint_i : r_adjoint_j)[l] += v.rho * wp * v.r_i;
        r_adjoint_i[l] += v.rho * wp * v.r_j;
        correlation[l] = kept(keep[l], correlation[l], wp * v.r_i * v.r_j);
        double const e = w * v.tau * v.rho * v.r_i * v.r_j * v.psi;
        speed_i[l]     = kept(keep[l], speed_i[l], e);
        double* const s_j = Diagonal ? speed_i : speed_j;
        s_j[l]            = kept(keep[l], s_j[l], e);
    }
}

// Pair (i, j) of covariance_increment_aad with decays, lane by lane.
template <bool Diagonal>
void decay_pair_lanes(size_t n, double const* __restrict keep, double const* __restrict a, pair_values v,
                      double* __restrict volatility_i, double* __restrict volatility_j, double* __restrict correlation)
{
    for (size_t l = 0; l < n; ++l)
    {
        double const w   = a[l] * v.tau;
        volatility_i[l]  = kept(keep[l], volatility_i[l], v.sigma_j * v.rho * w);
        double* const vj = Diagonal ? volatility_i : volatility_j;
        vj[l]            = kept(keep[l], vj[l], v.rho * v.sigma_i * w);
        correlation[l]   = kept(keep[l], correlation[l], v.sigma_i * v.sigma_j * w);
    }
}

// The end of covariance_increment_aad with speeds for factor f: r's adjoint to sigma's and to log D_k's.
void speed_factor_lanes(size_t n, double const* __restrict keep, double const* __restrict r_adjoint, double D,
                        double sigma, double* __restrict volatility, double* __restrict log_decay)
{
    for (size_t l = 0; l < n; ++l)
    {
        double const sigma_adjoint = r_adjoint[l] / D;
        volatility[l]              = kept(keep[l], volatility[l], sigma_adjoint);
        log_decay[l]               = kept(keep[l], log_decay[l], -sigma_adjoint * sigma);
    }
}

// integral_interval_aad for factor f, lane by lane.
void integral_factor_lanes(size_t n, double const* __restrict keep, double const* __restrict adjoint, double tau,
                           double D, double phi, double psi, bool speed_step, bool decay_step,
                           double* __restrict speed, double* __restrict log_decay, double* __restrict integral)
{
    for (size_t l = 0; l < n; ++l)
    {
        double s = speed[l], d = log_decay[l], i = integral[l];
        hjm::integral_term_aad(adjoint[l], tau, D, phi, psi, speed_step, decay_step, s, d, i);
        speed[l]     = select(keep[l], s, speed[l]);
        log_decay[l] = select(keep[l], d, log_decay[l]);
        integral[l]  = select(keep[l], i, integral[l]);
    }
}

// decay_interval_aad for factor f, lane by lane: to the speed (moved) or the decay row alone (decays), and
// to row k's slot unless the decays replaced it.
void decay_factor_lanes(size_t n, double const* __restrict keep, double const* __restrict adjoint, double tau,
                        bool moved, bool replaced, double* __restrict speed, double* __restrict log_decay)
{
    for (size_t l = 0; replaced && l < n; ++l)
        speed[l] = kept(keep[l], speed[l], adjoint[l]);
    for (size_t l = 0; moved && l < n; ++l)
        speed[l] = select(keep[l], speed[l] - tau * adjoint[l], speed[l]);
    for (size_t l = 0; !replaced && l < n; ++l)
        log_decay[l] = kept(keep[l], log_decay[l], adjoint[l]);
}
}  // namespace

// fill_aad's sweep over the intervals, last first, for n arrays whose swept slots lie side by side in `lanes`
// (slot e of lane l at e * n + l, from the decay block on), gathering the parameter rows the same way into
// `gathered` (zeroed): the steps of covariance_interval_aad, integral_interval_aad and decay_interval_aad with
// the arrays in the inner loops, each lane meeting exactly the arithmetic of a single array, and a lane that a
// single array's pass would skip as negligible left as it is.
void model_markovian_hjm::fill_lanes_aad(double* lanes, size_t n, double* gathered) const
{
    size_t const F = number_of_factors();
    size_t const speed_rows = parameter_->decays().rows(), volatility_rows = parameter_->volatilities().rows();
    int const    type         = model_type();
    double*      integral     = lanes + (integral_decay_offset_ - decay_offset_) * n;
    double*      covariance   = lanes + (states_variable_covariance_offset_ - decay_offset_) * n;
    double*      correlation  = gathered + (speed_rows + volatility_rows) * F * n;
    double const* rho         = parameter_->correlation().data();
    hjm::scratch s((F * F + F + 2) * n);
    double*      slice     = s.data();
    double*      r_adjoint = s.data(F * F * n);
    double*      keep      = s.data((F * F + F) * n);
    double*      narrowed  = s.data((F * F + F + 1) * n);
    for (size_t k = model_dates_.size(); --k > 0;)
    {
        size_t const        m = k - 1;
        kept_interval const interval(intervals_, model_dates_, m, F);
        auto const [stepped, tau, phi, psi] = interval;
        double const* D_m      = decay_.data() + m * F;
        double const* sigma    = volatilities_row(m);
        double*       speed    = gathered + decays_row_index(m) * F * n;
        double*       vol      = gathered + (speed_rows + volatilities_row_index(m)) * F * n;
        double*       decay_m  = lanes + m * F * n;
        double*       cov_m    = covariance + m * F * F * n;
        std::copy_n(covariance + k * F * F * n, covariance_on_model_dates_ ? F * F * n : 0, slice);
        if (covariance_on_model_dates_ && significant(slice, F * F, n, keep))
        {
            if (!stepped)
                for (size_t e = 0; e < F * F; ++e)
                    add_kept(keep, slice + e * n, n, cov_m + e * n);
            // The forward mirrors its lower triangle into the upper one.
            for (size_t i = 0; stepped && i < F; ++i)
                for (size_t j = 0; j < i; ++j)
                    for (size_t l = 0; l < n; ++l)
                    {
                        slice[(i * F + j) * n + l] += slice[(j * F + i) * n + l];
                        slice[(j * F + i) * n + l] = 0.0;
                    }
            if (stepped && F > 1 && significant(slice, F * F, n, narrowed))
                for (size_t l = 0; l < n; ++l)
                    keep[l] = select(keep[l], narrowed[l], 0.0);
            else if (stepped && F > 1)
                std::fill_n(keep, n, 0.0);
            std::fill_n(r_adjoint, F * n, 0.0);
            for (size_t i = 0, p = 0; stepped && i < F; ++i)
                for (size_t j = 0; j <= i; ++j, ++p)
                {
                    bool const        speeds = type == MEAN_REVERSION_SPEED;
                    pair_values const v{tau,      phi[F + p], psi[F + p], rho[i * F + j], sigma[i], sigma[j],
                                        speeds ? sigma[i] / D_m[i] : 0.0, speeds ? sigma[j] / D_m[j] : 0.0};
                    double const* a  = slice + (i * F + j) * n;
                    double*       c  = correlation + (i * F + j) * n;
                    if (type == MEAN_REVERSION_SPEED && i == j)
                        speed_pair_lanes<true>(n, keep, a, v, r_adjoint + i * n, nullptr, c, speed + i * n, nullptr);
                    else if (type == MEAN_REVERSION_SPEED)
                        speed_pair_lanes<false>(n, keep, a, v, r_adjoint + i * n, r_adjoint + j * n, c, speed + i * n,
                                                speed + j * n);
                    else if (type == PIECEWISE_DECAY && i == j)
                        decay_pair_lanes<true>(n, keep, a, v, vol + i * n, nullptr, c);
                    else if (type == PIECEWISE_DECAY)
                        decay_pair_lanes<false>(n, keep, a, v, vol + i * n, vol + j * n, c);
                }
            for (size_t f = 0; stepped && type == MEAN_REVERSION_SPEED && f < F; ++f)
                speed_factor_lanes(n, keep, r_adjoint + f * n, D_m[f], sigma[f], vol + f * n, decay_m + f * n);
            for (size_t i = 0; stepped && i < F; ++i)
                for (size_t j = 0; j <= i; ++j)
                    add_kept(keep, slice + (i * F + j) * n, n, cov_m + (i * F + j) * n);
        }
        bool const    speed_step = stepped && type == MEAN_REVERSION_SPEED;
        bool const    decay_step = stepped && type == PIECEWISE_DECAY;
        double const* integral_k = integral + k * F * n;
        if (significant(integral_k, F, n, keep))
            for (size_t f = 0; f < F; ++f)
                integral_factor_lanes(n, keep, integral_k + f * n, tau, D_m[f], phi[f], speed_step ? psi[f] : 0.0,
                                      speed_step, decay_step, speed + f * n, decay_m + f * n,
                                      integral + (m * F + f) * n);
        double const* decay_k = lanes + k * F * n;
        if (significant(decay_k, F, n, keep))
            for (size_t f = 0; f < F; ++f)
                decay_factor_lanes(n, keep, decay_k + f * n, tau, speed_step, decay_step, speed + f * n,
                                   decay_m + f * n);
    }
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
