#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Util/datetime.h"
#include "Vectorization/matrix.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class change_of_measure;
class discount_curve;
class equity_spot;
class fx_spot;
class market_data;
class pde_model_coefficients;
class survival_curve;

// One simulated risk factor (a rate, a credit intensity, an equity price or an exchange rate) as the
// simulation and PDE managers drive it without knowing its kind. A diffusion computes no dynamics of its
// own: concrete classes hold a parameter set and one model built from it, and forward to the model.
//
// State matrices are row-major, one row per state variable and one column per path. Inside a simulation
// they are non-owning views into the manager's state storage: every diffusion has a previous-states and a
// current-states block of number_of_states() rows each.
//
// Immutable after construction: every operation is const and writes only into the matrices it is given,
// so one diffusion may serve several simulations, in turn or on separate threads.
//
// Concrete classes declare their model member last, so that it dies first: the model keeps the address
// of the parameter object and reads the diffusion's own dates.
class ZIVUZEVAD_EXPORT diffusion
{
public:
    using market_data_list = std::vector<std::shared_ptr<market_data const>>;

    virtual ~diffusion();
    diffusion(diffusion const&)            = delete;
    diffusion& operator=(diffusion const&) = delete;

    // Writes the state of every path at dates()[0] into `states` (all of it; the implementations of this
    // library write zeros).
    virtual void states_initialize(matrix<double>& states) const = 0;

    // Advances every path from dates()[step - 1] to dates()[step]. On entry `current_states` holds the state
    // at step - 1; on return it holds the state at `step`. Rate and credit diffusions copy the entry state
    // into `previous_states` first; equity and FX diffusions leave `previous_states` to their view.
    // `normals`: number_of_factors() rows of correlated standard normals, one column per path.
    virtual void propagate(matrix<double>& current_states, matrix<double>& previous_states, size_t step,
                           matrix<double> const& normals, change_of_measure const& measure_change) const = 0;

    virtual size_t number_of_states() const  = 0;
    virtual size_t number_of_factors() const = 0;

    // The market-data view of this diffusion's simulated state: a discount curve, survival curve, equity
    // spot or FX spot that answers per path from `current_states` as it is at the time of each query, so
    // the one view serves every later step. `self` must be this diffusion; the view keeps it alive.
    // Both matrices are moved in. `storage` owns what the two views point into (null when they own their
    // storage or have none); the view keeps it alive, so it stays usable after the manager is gone.
    // `earlier` holds the views already made for the diffusions before this one in the caller's list.
    virtual std::shared_ptr<market_data const> create_market_data(std::shared_ptr<diffusion const> const& self,
                                                                   matrix<double>&&                      current_states,
                                                                   matrix<double>&&                      previous_states,
                                                                   market_data_list const&               earlier,
                                                                   std::shared_ptr<void const> const&    storage) const = 0;

    // PDE coefficients over (earlier, later], written from `first` on, one entry per dimension. No diffusion
    // of this library gives them: the base throws NotImplementedError.
    virtual void coefficients(std::shared_ptr<pde_model_coefficients const>* first, datetime const& earlier,
                              datetime const& later) const;

    // The correlation between this diffusion's own factors that its model's drift assumes, or null when the
    // dynamics do not depend on one. A simulation warns when it correlates the factors otherwise: the
    // martingale property of the simulated prices needs the two to agree.
    virtual matrix<double> const* factor_correlation() const;

    // The simulation dates; dates()[0] is the valuation date of the model.
    std::vector<datetime> const& dates() const { return dates_; }

    // Typed access to a view handed out by a simulation: the same object sharing ownership, or empty when
    // it is of another kind or `data` is empty. Never throws.
    static std::shared_ptr<discount_curve const> diffusion_discount_curve(std::shared_ptr<market_data const> const& data);
    static std::shared_ptr<survival_curve const> diffusion_survival_curve(std::shared_ptr<market_data const> const& data);
    static std::shared_ptr<equity_spot const> diffusion_equity_spot(std::shared_ptr<market_data const> const& data);
    static std::shared_ptr<fx_spot const>     diffusion_fx_spot(std::shared_ptr<market_data const> const& data);

protected:
    // Copies the dates; an empty list is refused (there would be no valuation date).
    explicit diffusion(std::vector<datetime> const& dates);

    // Fails unless `self` holds this very diffusion (create_market_data's contract).
    void check_self(std::shared_ptr<diffusion const> const& self) const;

    std::vector<datetime> dates_;
};
}  // namespace quvira
