#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Market/market_data.h"
#include "Vectorization/matrix.h"
#include "Zivuzevad/diffusion/common/diffusion.h"

namespace quvira::testing
{
// A diffusion for PDE runs: its coefficients come from a callback (a model's hook, or a recorder) and its
// market data is a given object; it records how many views came before it at each create_market_data.
class pde_test_diffusion : public diffusion
{
public:
    using fill_t = std::function<void(std::shared_ptr<pde_model_coefficients const>*, datetime const&, datetime const&)>;

    pde_test_diffusion(std::vector<datetime> const& dates, fill_t fill, std::shared_ptr<market_data const> market = {})
        : diffusion(dates), fill_(std::move(fill)), market_(std::move(market))
    {
    }

    void states_initialize(matrix<double>& states) const override { states.fill(0.0); }
    void propagate(matrix<double>&, matrix<double>&, size_t, matrix<double> const&, change_of_measure const&) const override {}
    size_t number_of_states() const override { return 1; }
    size_t number_of_factors() const override { return 1; }

    std::shared_ptr<market_data const> create_market_data(std::shared_ptr<diffusion const> const& self, matrix<double>&&,
                                                          matrix<double>&&, market_data_list const& earlier,
                                                          std::shared_ptr<void const> const&) const override
    {
        check_self(self);
        views_before.push_back(earlier.size());
        return market_;
    }

    void coefficients(std::shared_ptr<pde_model_coefficients const>* first, datetime const& earlier,
                      datetime const& later) const override
    {
        fill_(first, earlier, later);
    }

    mutable std::vector<size_t> views_before;

private:
    fill_t                             fill_;
    std::shared_ptr<market_data const> market_;
};
}  // namespace quvira::testing
