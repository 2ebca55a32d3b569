#pragma once

#include <memory>
#include <string>

#include "Market/default_id.h"
#include "Zivuzevad/common/diffusion_id.h"
#include "Zivuzevad/export.h"
#include "Zivuzevad/persistence/statics.h"

namespace quvira
{
// Names the simulated intensity of one default curve.
class ZIVUZEVAD_EXPORT diffusion_credit_id : public diffusion_id
{
public:
    // A null curve fails with "invalide default id!".
    explicit diffusion_credit_id(std::shared_ptr<default_id const> const& id);

    std::shared_ptr<default_id const> const& id() const { return id_; }

    // An identifier read from a stored "empty" (no curve) fails like its constructor.
    std::string to_string() const override;
    size_t      hash() const override;
    // Needs nothing else.
    void discovery(std::shared_ptr<diffusion_id const> const& numeraire,
                   std::shared_ptr<any_container const> const& container, set& found) const override;

    QUVIRA_PERSISTENCE_STATICS(diffusion_credit_id);

private:
    diffusion_credit_id() = default;
    void initialize() { validate(); }
    void validate() const;

    std::shared_ptr<default_id const> id_;
};
}  // namespace quvira
