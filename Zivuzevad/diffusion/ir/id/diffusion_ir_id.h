#pragma once

#include <memory>
#include <string>

#include "Market/discount_id.h"
#include "Zivuzevad/common/diffusion_id.h"
#include "Zivuzevad/export.h"
#include "Zivuzevad/persistence/statics.h"

namespace quvira
{
// Names the simulated rate of one discount curve.
class ZIVUZEVAD_EXPORT diffusion_ir_id : public diffusion_id
{
public:
    // A null curve fails with "invalide discount_id!".
    explicit diffusion_ir_id(std::shared_ptr<discount_id const> const& id);

    std::shared_ptr<discount_id const> const& id() const { return id_; }

    // The text and hash of an identifier read from a stored "empty" (no curve) fail like its constructor.
    std::string to_string() const override;
    size_t      hash() const override;
    // A curve in another currency than the numeraire's (a rate identifier; currencies compared by code)
    // needs the numeraire's rate and the FX rate from the numeraire's currency to this one.
    void discovery(std::shared_ptr<diffusion_id const> const& numeraire,
                   std::shared_ptr<any_container const> const& container, set& found) const override;

    // True when both curves name the same currency (by code; two missing currencies are the same).
    bool same_currency(diffusion_ir_id const& other) const;

    QUVIRA_PERSISTENCE_STATICS(diffusion_ir_id);

private:
    diffusion_ir_id() = default;
    void initialize() { validate(); }
    void validate() const;

    std::shared_ptr<discount_id const> id_;
};
}  // namespace quvira
