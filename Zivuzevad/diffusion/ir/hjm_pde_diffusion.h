#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "Market/market_data.h"
#include "PDE/space_grid.h"
#include "Zivuzevad/diffusion/common/diffusion.h"
#include "Zivuzevad/models/model_markovian_hjm.h"

namespace quvira
{
// A diffusion for pde_manager over one HJM model: it hands on the model's coefficients of each step
// unchanged (one space grid per factor, the manager's grids) and gives `market` (the initial discount
// curve, which the instruments' values are relative to) as its market data. It does not simulate: the
// simulation diffusions give no PDE coefficients, this one gives nothing else. The caller keeps the
// model alive and filled for the runs.
class hjm_pde_diffusion : public diffusion
{
public:
    hjm_pde_diffusion(model_markovian_hjm const& model, std::vector<std::shared_ptr<space_grid const>> grids,
                      std::shared_ptr<market_data const> market)
        : diffusion(model.model_dates()), model_(model), grids_(std::move(grids)), market_(std::move(market))
    {
    }

    void   states_initialize(matrix<double>& states) const override { states.fill(0.0); }
    void   propagate(matrix<double>&, matrix<double>&, size_t, matrix<double> const&, change_of_measure const&) const override {}
    size_t number_of_states() const override { return model_.number_of_factors(); }
    size_t number_of_factors() const override { return model_.number_of_factors(); }
    std::shared_ptr<market_data const> create_market_data(std::shared_ptr<diffusion const> const&, matrix<double>&&,
                                                          matrix<double>&&, market_data_list const&,
                                                          std::shared_ptr<void const> const&) const override
    {
        return market_;
    }
    void coefficients(std::shared_ptr<pde_model_coefficients const>* sets, datetime const& earlier,
                      datetime const& later) const override
    {
        model_.coefficients(sets, grids_.data(), earlier, later);
    }

private:
    model_markovian_hjm const&                     model_;
    std::vector<std::shared_ptr<space_grid const>> grids_;
    std::shared_ptr<market_data const>             market_;
};
}  // namespace quvira
