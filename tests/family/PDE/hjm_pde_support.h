#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "Instrument/instrument.h"
#include "PDE/pde_model_coefficients.h"
#include "PDE/pde_scheme.h"
#include "PDE/pde_storage.h"
#include "PDE/space_grid.h"
#include "PDE/time_grid.h"
#include "Zivuzevad/models/hjm_test_support.h"

namespace quvira::pde_test
{
using grids_t = std::vector<std::shared_ptr<space_grid const>>;
using sets_t  = std::vector<std::shared_ptr<pde_model_coefficients const>>;

// The HJM hook's coefficients of the step from t to T on the grid of `grids` (axis 0 fastest), made
// second order in time from two of its answers. The hook reads the state variance and the covariance of
// the rate term at its first date: asked for (t, T) it lags one interval behind the step, asked for
// (T, t) (minus sign, reversed fraction) it leads; the mean of the two reactions is a symmetric rule, and
// the reversed call's diffusion is the variance of the step itself. With several factors the hook fills
// a one-axis set per factor whose reactions each carry the whole deterministic rate term: it is counted
// once here, on axis 0.
inline void hjm_coefficients(model_markovian_hjm const& model, parameter_markovian_hjm const& parameter,
                             grids_t const& grids, sets_t const& sets, datetime const& t, datetime const& T)
{
    size_t const F = grids.size();
    sets_t       forth, back;
    for (auto const& g : grids)
    {
        forth.push_back(std::make_shared<pde_model_coefficients const>(g->size()));
        back.push_back(std::make_shared<pde_model_coefficients const>(g->size()));
    }
    model.coefficients(forth.data(), grids.data(), t, T);
    model.coefficients(back.data(), grids.data(), T, t);

    double common = 0.0;
    if (F > 1)
    {
        size_t const rows[] = {model.date_offset(t), model.date_offset(T)};
        for (size_t m : rows)
        {
            matrix<double> C;
            model.states_variable_covariance(model.model_dates()[m], C);
            for (size_t k : rows)
                for (size_t i = 0; i < F; ++i)
                    for (size_t j = 0; j < F; ++j)
                        common += model.decay()(k, i) * C(i, j) * model.integral_decay()(k, j);
        }
        common *= -0.25 * parameter.day_convention()->fraction(t, T) * static_cast<double>(F - 1);
    }
    size_t stride = 1;
    for (size_t a = 0; a < F; ++a)
    {
        size_t const    n        = grids[a]->size();
        tensor<double>& reaction = sets[a]->reaction();
        for (size_t p = 0; p < reaction.size(); ++p)
        {
            size_t const j = (p / stride) % n;
            reaction[p]    = 0.5 * (forth[a]->reaction()[j] - back[a]->reaction()[j]) - (a == 0 ? common : 0.0);
        }
        sets[a]->convection().fill(0.0);
        sets[a]->diffusion().fill(back[a]->diffusion()[0]);
        stride *= n;
    }
}

// Runs a backward grid as a PDE manager would, with one instrument and the HJM hook.
inline void solve_backward(pde_scheme& scheme, time_grid const& grid, pde_storage& storage, sets_t const& sets,
                           model_markovian_hjm const& model, parameter_markovian_hjm const& parameter,
                           grids_t const& grids, instrument const& product, instrument::market_data_list const& market,
                           double theta = 0.5)
{
    pde_scheme::coefficient_pairs pairs;
    for (auto const& s : sets)
        pairs.emplace_back(s, s);
    for (size_t i = grid.size() - 1; i > 0; --i)
    {
        scheme.prepare(i);
        product.pre_step(scheme.from(), market, storage.result());
        hjm_coefficients(model, parameter, grids, sets, scheme.to(), scheme.from());
        scheme.advance(&storage, pairs, theta);
        product.post_step(scheme.to(), market, nullptr, storage.result());
    }
}
}  // namespace quvira::pde_test
