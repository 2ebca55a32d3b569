#pragma once

#include <memory>
#include <string>

#include "Market/discount_id.h"
#include "Zivuzevad/common/diffusion_id.h"
#include "Zivuzevad/diffusion/ir/id/diffusion_ir_id.h"
#include "Zivuzevad/export.h"
#include "Zivuzevad/persistence/statics.h"

namespace quvira
{
// Names a simulated FX rate (units of domestic currency per foreign unit) by the rates of its two
// currencies, which it owns.
class ZIVUZEVAD_EXPORT diffusion_fx_id : public diffusion_id
{
public:
    // A null curve fails with "invalide discount_id!".
    diffusion_fx_id(std::shared_ptr<discount_id const> const& domestic_curve,
                    std::shared_ptr<discount_id const> const& foreign_curve);

    std::shared_ptr<diffusion_ir_id const> const& diffusion_ir_id_domestic() const { return diffusion_ir_id_domestic_; }
    std::shared_ptr<diffusion_ir_id const> const& diffusion_ir_id_foreign() const { return diffusion_ir_id_foreign_; }

    // "<domestic rate>_<foreign rate>". An identifier read from a stored "empty" fails like its reader.
    std::string to_string() const override;
    // h_domestic XOR (h_foreign << 1).
    size_t hash() const override;
    // Needs its domestic rate, then its foreign one.
    void discovery(std::shared_ptr<diffusion_id const> const& numeraire,
                   std::shared_ptr<any_container const> const& container, set& found) const override;

    QUVIRA_PERSISTENCE_STATICS(diffusion_fx_id);

private:
    diffusion_fx_id() = default;
    void initialize() { validate(); }
    void validate() const;

    std::shared_ptr<diffusion_ir_id const> diffusion_ir_id_domestic_;
    std::shared_ptr<diffusion_ir_id const> diffusion_ir_id_foreign_;
};
}  // namespace quvira
