#pragma once

#include <memory>
#include <string>

#include "Market/discount_id.h"
#include "Util/key.h"
#include "Zivuzevad/common/diffusion_id.h"
#include "Zivuzevad/diffusion/ir/id/diffusion_ir_id.h"
#include "Zivuzevad/export.h"
#include "Zivuzevad/persistence/statics.h"

namespace quvira
{
// Names a simulated equity price: its name and the rate of its currency, which it owns.
class ZIVUZEVAD_EXPORT diffusion_equity_id : public diffusion_id
{
public:
    // A null curve fails with "invalide discount_id!".
    diffusion_equity_id(std::shared_ptr<discount_id const> const& domestic_curve, key name);

    std::shared_ptr<diffusion_ir_id const> const& diffusion_ir_id_domestic() const { return diffusion_ir_id_domestic_; }
    key const&                                    name() const { return name_; }

    // "<name>_<domestic rate>". An identifier read from a stored "empty" fails like its constructor.
    std::string to_string() const override;
    size_t      hash() const override;
    // Needs its domestic rate.
    void discovery(std::shared_ptr<diffusion_id const> const& numeraire,
                   std::shared_ptr<any_container const> const& container, set& found) const override;

    QUVIRA_PERSISTENCE_STATICS(diffusion_equity_id);

private:
    diffusion_equity_id() = default;
    void initialize() { validate(); }
    void validate() const;

    std::shared_ptr<diffusion_ir_id const> diffusion_ir_id_domestic_;
    key                                    name_;
};
}  // namespace quvira
