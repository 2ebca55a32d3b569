/*
 * Implements the theta-ADI step that pde_scheme declares. The constructor builds a stencil per
 * axis and sizes every buffer, prepare() picks the interval and decides whether it is a Rannacher
 * step, and advance() turns the coefficient pairs into bands, factors each axis's implicit part
 * and steps each result in place. Going backward, one axis takes a plain theta step and several
 * axes take Douglas sweeps, with a Craig-Sneyd correction when correlated. Going forward, the
 * transposed Douglas step always runs. y0_ and y_ are scratch buffers shared by all the step
 * routines.
 */
#include "PDE/theta_adi_scheme.h"

#include <algorithm>

#include "Core/check.h"
#include "Core/check_message.h"
#include "PDE/pde_model_coefficients.h"
#include "PDE/pde_storage.h"
#include "PDE/space_grid.h"
#include "PDE/time_grid.h"

namespace quvira
{
namespace
{
constexpr char const* kFile = "PDE/theta_adi_scheme";

size_t node_count(std::vector<std::shared_ptr<space_grid const>> const& axes)
{
    // Product of the axis sizes; for example axes of 3 and 4 points give 12 nodes.
    size_t n = 1;
    for (auto const& a : axes)
        n *= a->size();
    return n;
}
}  // namespace

theta_adi_scheme::theta_adi_scheme(std::shared_ptr<time_grid const> grid,
                                   std::vector<std::shared_ptr<space_grid const>> const& axes, pde_scheme_type type,
                                   size_t rannacher_steps, bool restart, matrix<double> const& correlation)
    : grid_(std::move(grid)), nodes_(node_count(axes)), type_(type), rannacher_steps_(rannacher_steps),
      restart_(restart), forward_(grid_->is_direction_forward())
{
    // Axis 0 varies fastest: with sizes 3 and 4, axis 0 has stride 1 and axis 1 stride 3, so node
    // (i, j) sits at i + 3 j.
    size_t stride = 1;
    for (auto const& a : axes)
    {
        axes_.push_back(pde_details::make_stencil(a->axis(), stride, nodes_));
        stride *= a->size();
    }
    if (correlation.size() > 0)
        correlation_.assign(correlation.begin(), correlation.end());
    // Grid positions of the events, increasing, the first 0 and the last the final index, which is
    // what prepare's binary searches rely on.
    for (size_t k = 0; k < grid_->event_dates_size(); ++k)
        events_.push_back(grid_->event_dates_indexs(k));

    size_t const F = axes_.size();
    explicit_bands_.resize(F);
    implicit_bands_.resize(F);
    for (size_t a = 0; a < F; ++a)
        for (auto* b : {&explicit_bands_[a], &implicit_bands_[a]})
        {
            b->lower.assign(nodes_, 0.0);
            b->diagonal.assign(nodes_, 0.0);
            b->upper.assign(nodes_, 0.0);
        }
    implicit_.assign(F, nullptr);
    explicit_diffusion_.assign(F, nullptr);
    implicit_diffusion_.assign(F, nullptr);
    y0_.assign(nodes_, 0.0);
    y_.assign(nodes_, 0.0);
    pivots_.assign(axes_.size() * nodes_, 0.0);
    factors_.assign(axes_.size() * nodes_, 0.0);
    if (F == 1)
    {
        fitted_explicit_.assign(nodes_, 0.0);
        fitted_implicit_.assign(nodes_, 0.0);
    }
}

void theta_adi_scheme::prepare(size_t i)
{
    size_t const size = grid_->size();
    // Backward needs i >= 1 and forward needs i + 1 < size, so that both ends of the interval are
    // on the grid.
    if (forward_ ? i + 1 >= size : (i == 0 || i >= size))
        details::check_fail("prepare", kFile, __LINE__,
                            make_check_message("no interval starts at grid index ", i, " of ", size, " dates going ",
                                               forward_ ? "forward" : "backward"));
    from_ = grid_->date(i);
    to_   = grid_->date(forward_ ? i + 1 : i - 1);

    // Steps since the last kink in the walk's direction: the nearest event at or behind i.
    size_t since = 0;
    bool   first = false;
    if (forward_)
    {
        // The last event at or before i; events start at 0, so the -1 never leaves the list. With
        // events {0, 10, 20} and i = 11, e = 10 and since is 1.
        auto const e = std::upper_bound(events_.begin(), events_.end(), i) - 1;
        since        = i - *e;
        first        = e == events_.begin();
    }
    else
    {
        // The first event at or after i, which exists because the last event is the final index.
        // With events {0, 10, 20} and i = 19, e = 20 and since is 1; first is true because the
        // backward walk starts at the last event.
        auto const e = std::lower_bound(events_.begin(), events_.end(), i);
        since        = *e - i;
        first        = e + 1 == events_.end();
    }
    // With 2 Rannacher steps, the intervals at since 0 and 1 are Rannacher steps; without restart,
    // only those right after the walk's start are.
    rannacher_ = since < rannacher_steps_ && (restart_ || first);
    prepared_  = true;
}

void theta_adi_scheme::take_coefficients(coefficient_pairs const& coefficients, double theta, double w)
{
    bool const fit = axes_.size() == 1;
    if (coefficients.size() != axes_.size())
        details::check_fail("advance", kFile, __LINE__,
                            make_check_message(coefficients.size(), " coefficient pairs for ", axes_.size(), " axes"));
    for (size_t a = 0; a < axes_.size(); ++a)
    {
        auto const& [e, i] = coefficients[a];
        pde_details::check_coefficient_set(e.get(), a, nodes_, "advance");
        pde_details::check_coefficient_set(i.get(), a, nodes_, "advance");
        double* fitted_e = nullptr;
        double* fitted_i = nullptr;
        if (fit)
        {
            fitted_e = fitted_explicit_.data();
            fitted_i = fitted_implicit_.data();
            pde_details::fitted_reaction(e->reaction().data(), nodes_, theta, w, fitted_e);
            if (i != e)
                pde_details::fitted_reaction(i->reaction().data(), nodes_, theta, w, fitted_i);
        }
        // When both members are the same set, only the explicit band is built and implicit_ points
        // at it.
        pde_details::build_band(axes_[a], *e, fitted_e, explicit_bands_[a]);
        implicit_[a] = &explicit_bands_[a];
        if (i != e)
        {
            pde_details::build_band(axes_[a], *i, fitted_i, implicit_bands_[a]);
            implicit_[a] = &implicit_bands_[a];
        }
        explicit_diffusion_[a] = e->diffusion().data();
        implicit_diffusion_[a] = i->diffusion().data();
        // Must follow build_band, because it factors the band that implicit_[a] has just been
        // pointed at.
        pde_details::factor_band(axes_[a], *implicit_[a], theta * w, pivots_.data() + a * nodes_,
                                 factors_.data() + a * nodes_, forward_);
    }
}

void theta_adi_scheme::solve_implicit(size_t a, double theta, double w, double const* rhs, double* x)
{
    pde_details::substitute_band(axes_[a], *implicit_[a], theta * w, pivots_.data() + a * nodes_,
                                 factors_.data() + a * nodes_, rhs, x, forward_);
}

void theta_adi_scheme::advance(pde_storage* storage, coefficient_pairs const& coefficients, double value)
{
    if (!prepared_)
        details::check_fail("advance", kFile, __LINE__, "advance before prepare");
    if (storage == nullptr)
        details::check_fail("advance", kFile, __LINE__, "no storage given");
    if (!(value >= 0.0 && value <= 1.0))
        details::check_fail("advance", kFile, __LINE__, make_check_message("theta must lie in [0, 1], got ", value));
    tensor<double>& result = storage->result();
    if (result.size() % nodes_ != 0)
        details::check_fail("advance", kFile, __LINE__,
                            make_check_message("the result holds ", result.size(), " values, not a multiple of the ",
                                               nodes_, " grid nodes"));
    // A Rannacher step is fully implicit, has half weight and is taken twice; for example value
    // 0.5 becomes theta 1 with w 0.5.
    double const theta = rannacher_ ? 1.0 : value, w = rannacher_ ? 0.5 : 1.0;
    take_coefficients(coefficients, theta, w);
    // Each result is a block of nodes_ values stepped on its own; 24 values on 12 nodes are two
    // results.
    for (size_t offset = 0; offset < result.size(); offset += nodes_)
    {
        double* u = result.data() + offset;
        for (int half = 0; half < (rannacher_ ? 2 : 1); ++half)
            step(u, theta, w);
    }
}

void theta_adi_scheme::add_mixed(std::vector<double const*> const& diffusions, double w, double const* u,
                                 double* out, bool transpose) const
{
    size_t const F = axes_.size();
    // Only pairs a < b are visited, each read from the upper triangle, and zero correlations are
    // skipped.
    for (size_t a = 0; a < F; ++a)
        for (size_t b = a + 1; b < F; ++b)
            if (double const rho = correlation_[a * F + b]; rho != 0.0)
                pde_details::apply_mixed(axes_[a], axes_[b], rho, diffusions[a], diffusions[b], w, u, out, transpose);
}

void theta_adi_scheme::douglas_sweeps(double const* u, double theta, double w)
{
    // y_ starts from the explicit predictor y0_ that step() built, so y0_ must be filled first.
    std::copy(y0_.begin(), y0_.end(), y_.begin());
    for (size_t a = 0; a < axes_.size(); ++a)
    {
        // Each axis takes off its explicit part theta w E_a u, then solves (I - theta w I_a) y =
        // rhs in place, and the result feeds the next axis.
        pde_details::apply_band(axes_[a], explicit_bands_[a], -theta * w, u, y_.data(), false);
        solve_implicit(a, theta, w, y_.data(), y_.data());
    }
}

// Backward, u' = S_F^-1 (... S_1^-1 (B u) ...) - sum over a >= 2 of theta w S_F^-1 ... S_a^-1 E_a u, with
// S_a = I - theta w I_a and B = I + w (E + M) - theta w E_1 (E, I the explicit and implicit bands, M the
// mixed term). Its transpose: z_F = S_F^-T q, z_a = S_a^-T z_a+1, q' = z_1 + w (E + M)' z_1 - theta w
// sum over a of E_a' z_a.
void theta_adi_scheme::forward_douglas(double* q, double theta, double w)
{
    // Reuses y_ for z and y0_ for the running sum of the -theta w E_a' z_a terms.
    double* z   = y_.data();
    double* acc = y0_.data();
    std::copy(q, q + nodes_, z);
    std::fill(acc, acc + nodes_, 0.0);
    // Axes run from last to first, the reverse of the backward sweeps, because transposing
    // reverses the order of the solves.
    for (size_t a = axes_.size(); a-- > 0;)
    {
        solve_implicit(a, theta, w, z, z);
        pde_details::apply_band(axes_[a], explicit_bands_[a], -theta * w, z, acc, true);
    }
    // q' = acc + z_1 + w (E + M)' z_1; after the loop, z holds z_1.
    std::copy(acc, acc + nodes_, q);
    for (size_t p = 0; p < nodes_; ++p)
        q[p] += z[p];
    for (size_t a = 0; a < axes_.size(); ++a)
        pde_details::apply_band(axes_[a], explicit_bands_[a], w, z, q, true);
    if (!correlation_.empty())
        add_mixed(explicit_diffusion_, w, z, q, true);
}

void theta_adi_scheme::step(double* u, double theta, double w)
{
    double* y = y_.data();
    if (forward_)
    {
        forward_douglas(u, theta, w);
        return;
    }
    // On one axis, y = u + (1 - theta) w E u followed by one implicit solve; the explicit part is
    // skipped when theta is 1.
    if (axes_.size() == 1)
    {
        std::copy(u, u + nodes_, y);
        if (theta < 1.0)
            pde_details::apply_band(axes_[0], explicit_bands_[0], (1.0 - theta) * w, u, y, false);
        solve_implicit(0, theta, w, y, y);
        std::copy(y, y + nodes_, u);
        return;
    }
    double* y0 = y0_.data();
    std::copy(u, u + nodes_, y0);
    // y0 = u + w (E + M) u, the explicit predictor that both Douglas and Craig-Sneyd start from.
    for (size_t a = 0; a < axes_.size(); ++a)
        pde_details::apply_band(axes_[a], explicit_bands_[a], w, u, y0, false);
    bool const mixed = !correlation_.empty();
    if (mixed)
        add_mixed(explicit_diffusion_, w, u, y0);
    douglas_sweeps(u, theta, w);
    // Craig-Sneyd adds half the change of the mixed term, 0.5 w (M_i y - M_e u), to y0, then
    // sweeps again from that corrected predictor; with no correlation the step stays plain
    // Douglas.
    if (type_ == CRAIG_SNEYD_ADI && mixed)
    {
        add_mixed(implicit_diffusion_, 0.5 * w, y, y0);
        add_mixed(explicit_diffusion_, -0.5 * w, u, y0);
        douglas_sweeps(u, theta, w);
    }
    std::copy(y, y + nodes_, u);
}
}  // namespace quvira
