#pragma once

#include <memory>

#include "Zivuzevad/hybrids/lognormal_model_with_mhjm_ir.h"

namespace quvira
{
// An FX rate beside a domestic and a foreign HJM rate, calibrated on one merged HJM set of all nd + nf
// rate factors (domestic first). The caller's R x R correlation lists the domestic factors, then the
// foreign ones, then the m = R - nd - nf FX factors. The merged set takes its decays and volatilities
// from both sets on the union of their date grids, its correlation from the lower triangle of the
// caller's rate block with the domestic-foreign pairs taken from above the diagonal and negated (the
// foreign factors enter with flipped sign), and the day convention and model type that both sets
// must share. The FX-rate block is negated for the domestic factors and kept for the foreign ones (see
// lognormal_model_with_mhjm_ir on the sign of the rate factors' normals).
class ZIVUZEVAD_EXPORT lognormal_fx_with_mhjm_ir : public lognormal_model_with_mhjm_ir
{
public:
    lognormal_fx_with_mhjm_ir(datetime const& valuation_date, matrix<double> const& correlation,
                              std::shared_ptr<parameter_markovian_hjm const> const& domestic,
                              std::shared_ptr<parameter_markovian_hjm const> const& foreign);
    ~lognormal_fx_with_mhjm_ir() override;

    std::shared_ptr<parameter_markovian_hjm const> const& ir_parameters_domestic() const
    {
        return ir_parameters_domestic_;
    }
    std::shared_ptr<parameter_markovian_hjm const> const& ir_parameters_foreign() const
    {
        return ir_parameters_foreign_;
    }

private:
    // The merged rate set of both currencies; the correlation is checked for its shape first.
    static std::shared_ptr<parameter_markovian_hjm const> merged(
        matrix<double> const& correlation, std::shared_ptr<parameter_markovian_hjm const> const& domestic,
        std::shared_ptr<parameter_markovian_hjm const> const& foreign);
    static correlation_blocks fx_blocks(matrix<double> const& correlation,
                                        std::shared_ptr<parameter_markovian_hjm const> const& domestic,
                                        std::shared_ptr<parameter_markovian_hjm const> const& foreign);

    std::shared_ptr<parameter_markovian_hjm const> ir_parameters_domestic_;
    std::shared_ptr<parameter_markovian_hjm const> ir_parameters_foreign_;
};
}  // namespace quvira
