#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "Util/datetime.h"
#include "Vectorization/matrix.h"

namespace quvira
{
class pde_model_coefficients;
class pde_storage;
class space_grid;
class time_grid;

// The splitting used on more than one axis; on one axis both are the theta-scheme. On correlated axes Douglas
// takes the mixed term explicitly and is first order in time (a two-factor HJM bond option, correlation 0.9:
// observed orders 0.7 to 0.97); Craig-Sneyd corrects it and keeps second order (1.87 to 1.98): choose it for
// second order. Uncorrelated, the two are the same scheme.
enum pde_scheme_type
{
    DOUGLAS_ADI     = 0,
    CRAIG_SNEYD_ADI = 1
};

// Steps the values of a PDE solver across one interval of a time grid.
//
// The operator of an interval is L = sum over axes k of (c_k d/dx_k + d_k d2/dx_k2 + r_k) plus, for
// every pair of axes, 2 rho_kl sqrt(d_k d_l) d2/dx_k dx_l, with c, d, r the convection, diffusion and
// reaction of axis k's coefficient set and rho the scheme's correlation. The coefficients are taken as
// integrated over the interval (the hooks of the models give them so): the step applies them with unit
// time weight, never multiplied by a year fraction. On the edges of each axis the second derivative is
// zero (the convection there takes a one-sided difference).
//
// Backward, the values at the interval's earlier date follow from those at its later date; forward
// (Douglas splitting only, when axes are correlated) the scheme applies the transpose of the backward
// step, which carries state prices
// (Arrow-Debreu densities) from the earlier date to the later, so that summing the forward values
// against a payoff gives what the backward step gives at the start node.
class pde_scheme
{
public:
    using coefficient_pairs =
        std::vector<std::pair<std::shared_ptr<pde_model_coefficients const>, std::shared_ptr<pde_model_coefficients const>>>;

    // Sets from() and to() for the interval that starts at grid position `grid_index` in the grid's
    // direction: backward, from date i to date i - 1 (i >= 1); forward, from date i to date i + 1.
    virtual void prepare(size_t grid_index) = 0;
    // Moves storage->result() from from() to to(). `coefficients` holds one pair per axis: the first
    // member gives the explicit part of the step, the second the implicit part (the same set twice is
    // usual). `value` is the implicitness theta of the interval, in [0, 1]: 0.5 is Crank-Nicolson, 1
    // fully implicit; the Rannacher start steps override it. The result may hold several results, one
    // after the other, each over the whole grid; each is stepped alone.
    virtual void advance(pde_storage* storage, coefficient_pairs const& coefficients, double value) = 0;
    virtual ~pde_scheme();

    datetime const& from() const { return from_; }
    datetime const& to() const { return to_; }

    // A theta-scheme with a tridiagonal solve per line on each axis, split between axes by Douglas or
    // Craig-Sneyd (sigma = 1/2) alternating directions.
    // - `coefficients`: one set per axis, each tensor holding one value per grid node (checked here);
    // - `sizes`: empty or {n}: after a kink (the start of the walk, and each event date when restarting)
    //   the first n steps are each replaced by two fully implicit half steps (Rannacher); default 2;
    // - `flags`: empty or {restart}: whether the Rannacher steps follow every event date (default true)
    //   or only the start of the walk;
    // - `rannacher`: false turns the start steps off;
    // - `correlation`: between the axes; empty (no mixed term) or axes x axes, symmetric, unit diagonal,
    //   entries in [-1, 1].
    // Axes of at least 3 strictly increasing points. Forward grids on correlated axes need DOUGLAS_ADI.
    static std::shared_ptr<pde_scheme> create_scheme(std::shared_ptr<time_grid const> const&                    grid,
                                                     std::vector<std::shared_ptr<space_grid const>> const&      axes,
                                                     std::vector<std::shared_ptr<pde_model_coefficients const>> const& coefficients,
                                                     std::vector<size_t> const& sizes, std::vector<bool> const& flags,
                                                     pde_scheme_type type, bool rannacher,
                                                     matrix<double> const& correlation);

protected:
    pde_scheme() = default;

    datetime from_;
    datetime to_;
};
}  // namespace quvira
