#pragma once

#include <memory>
#include <vector>

#include "Zivuzevad/diffusion/common/diffusion.h"

namespace quvira
{
class discount_curve;

// A simulated interest rate. Row discounting_index() of a state matrix holds, per path, the number whose
// negative exponential is the path's discounting (bank-account deflator) at the state's date: the whole
// discounting for an absolute model, the discounting relative to the initial curve for a curve-relative one.
// The view of every rate diffusion is a discount_curve_diffusion.
class ZIVUZEVAD_EXPORT diffusion_ir : public diffusion
{
public:
    ~diffusion_ir() override;

    // Makes a discount_curve_diffusion; `earlier` is not used.
    std::shared_ptr<market_data const> create_market_data(std::shared_ptr<diffusion const> const& self,
                                                          matrix<double>&&                      current_states,
                                                          matrix<double>&&                      previous_states,
                                                          market_data_list const&               earlier,
                                                          std::shared_ptr<void const> const&    storage) const override;

    // out[p] = log P(t, T) on path p given the path's state at t; zeros, without asking the model, when
    // t == T. `out` holds one element per path.
    virtual void log_df(vector<double>& out, matrix<double> const& states, datetime const& t,
                        datetime const& T) const = 0;
    // out[p] = the path's discounting from dates()[0] to t, `states` being the state at t (t is only used for
    // the initial curve's part). `out` holds one element per path (the shared size check).
    virtual void   discounting(vector<double>& out, matrix<double> const& states, datetime const& t) const = 0;
    virtual size_t discounting_index() const = 0;

    // A non-owning view of the discounting row of `states`: it shows every later write into that row.
    vector<double> log_normalized_discounting(matrix<double> const& states) const;

    // Whether the discounting row is relative to the initial curve (true here). A model whose row is the
    // whole integral of its rate says false, and the equity and FX spot views refuse its curve: they add
    // the initial curve's rates themselves.
    virtual bool relative_to_initial_curve() const { return true; }

    std::shared_ptr<discount_curve const> const& initial_curve() const { return discount_curve_; }

protected:
    // A null curve is refused.
    diffusion_ir(std::vector<datetime> const& dates, std::shared_ptr<discount_curve const> const& discount_curve);

    std::shared_ptr<discount_curve const> discount_curve_;
};
}  // namespace quvira
