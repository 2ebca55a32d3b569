#pragma once

#include <memory>

#include "Zivuzevad/hybrids/lognormal_model_with_mhjm_ir.h"

namespace quvira
{
// An equity price beside one HJM rate. The caller's R x R correlation lists the n rate factors first,
// then the m = R - n equity factors; it is the correlation of a simulation's normals, so the same matrix
// drives the HJM and lognormal diffusions of the calibrated model. Only its asset rows and columns are
// read (the rate-rate block is the parameter set's own correlation). The asset-rate block is taken
// negated: a rate factor's normal moves rates down, so an entry -rho correlates the equity with the short
// rate by +rho, and a NEGATIVE entry raises the variance of the equity forward.
class ZIVUZEVAD_EXPORT lognormal_equity_with_mhjm_ir : public lognormal_model_with_mhjm_ir
{
public:
    // The correlation must be square with more rows than the parameter set has factors.
    lognormal_equity_with_mhjm_ir(datetime const& valuation_date, matrix<double> const& correlation,
                                  std::shared_ptr<parameter_markovian_hjm const> const& parameters);
    ~lognormal_equity_with_mhjm_ir() override;
};
}  // namespace quvira
