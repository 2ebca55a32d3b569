#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "PDE/pde_operators.h"
#include "PDE/pde_scheme.h"

namespace quvira
{
// The scheme pde_scheme::create_scheme makes; see there. All work buffers are sized at construction:
// advance allocates nothing.
class theta_adi_scheme final : public pde_scheme
{
public:
    theta_adi_scheme(std::shared_ptr<time_grid const> grid, std::vector<std::shared_ptr<space_grid const>> const& axes,
                     pde_scheme_type type, size_t rannacher_steps, bool restart, matrix<double> const& correlation);

    void prepare(size_t grid_index) override;
    void advance(pde_storage* storage, coefficient_pairs const& coefficients, double value) override;

    size_t nodes() const { return nodes_; }

private:
    // Builds the bands of every axis from the pairs (once when both members are the same set). On one
    // axis the reaction is fitted to the step (theta, weight w) so that a pure reaction grows exactly.
    void take_coefficients(coefficient_pairs const& coefficients, double theta, double w);
    // (I - theta w I_a) x = rhs on axis a, from the factors take_coefficients made.
    void solve_implicit(size_t a, double theta, double w, double const* rhs, double* x);
    // One step of weight w (1, or 1/2 for a Rannacher half step) on one result.
    void step(double* u, double theta, double w);
    void douglas_sweeps(double const* u, double theta, double w);
    // The transpose of the backward Douglas step (state prices carried forward).
    void forward_douglas(double* q, double theta, double w);
    void add_mixed(std::vector<double const*> const& diffusions, double w, double const* u, double* out,
                   bool transpose = false) const;

    std::shared_ptr<time_grid const>        grid_;
    std::vector<pde_details::axis_stencil> axes_;
    std::vector<double>                     correlation_;  // axes x axes, empty for no mixed term
    std::vector<size_t>                     events_;
    size_t                                  nodes_;
    pde_scheme_type                         type_;
    size_t                                  rannacher_steps_;
    bool                                    restart_;
    bool                                    forward_;
    bool                                    prepared_  = false;
    bool                                    rannacher_ = false;

    std::vector<pde_details::band>        explicit_bands_, implicit_bands_;
    std::vector<pde_details::band const*> implicit_;
    std::vector<double const*>            explicit_diffusion_, implicit_diffusion_;
    std::vector<double>                   y0_, y_, fitted_explicit_, fitted_implicit_;
    // Per axis, the factors of its implicit step: one factorisation serves every result and half step.
    std::vector<double> pivots_, factors_;
};
}  // namespace quvira
