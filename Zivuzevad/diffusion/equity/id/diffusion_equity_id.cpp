/*
 * Identifies an equity diffusion by its name and the rate diffusion of its domestic currency. The
 * constructor wraps the given discount_id in a new diffusion_ir_id that it owns. Persistence
 * stores both fields and may rebuild the object through the private default constructor. For that
 * reason, each public method checks that the domestic identifier is set. discovery reports that
 * rate diffusion as a dependency.
 */
#include "Zivuzevad/diffusion/equity/id/diffusion_equity_id.h"

#include "Core/check.h"
#include "Zivuzevad/diffusion/ir/id/diffusion_ir_id_format.h"
#include "Zivuzevad/persistence/files.h"
#include "Zivuzevad/persistence/registration.h"

namespace quvira
{
// The domestic key's word order differs from the FX identifier's on purpose: stored files use it.
template <>
struct record_format<diffusion_equity_id>
{
    template <class Self, class Visit>
    static void fields(Self& o, Visit const& visit)
    {
        visit("diffusion_domestic_ir_id", o.diffusion_ir_id_domestic_);
        // Stored under "name" beside the domestic rate key.
        visit("name", o.name_);
    }
};

diffusion_equity_id::diffusion_equity_id(std::shared_ptr<discount_id const> const& domestic_curve, key name)
    : diffusion_ir_id_domestic_(std::make_shared<diffusion_ir_id const>(domestic_curve)), name_(std::move(name))
{
    initialize();
}

void diffusion_equity_id::validate() const
{
    if (!diffusion_ir_id_domestic_)
        details::check_fail("validate", "Zivuzevad/diffusion/equity/id/diffusion_equity_id", 74,
                            "invalide domestic id!");
}

std::string diffusion_equity_id::to_string() const
{
    validate();
    // For example, a name "ABC" with a domestic rate printing as "R" gives "ABC_R".
    return name_.to_string() + "_" + diffusion_ir_id_domestic_->to_string();
}

size_t diffusion_equity_id::hash() const
{
    validate();
    // The hash is seeded by the name and mixes in the domestic rate's hash. Equities with the same
    // name in different currencies therefore get different inputs to the hash.
    return key::hash(name_, diffusion_ir_id_domestic_->hash());
}

void diffusion_equity_id::discovery(std::shared_ptr<diffusion_id const> const&,
                                    std::shared_ptr<any_container const> const&, set& found) const
{
    validate();
    // Adds the owned domestic rate identifier to found, the set of diffusions this one depends on.
    found.insert(diffusion_ir_id_domestic_);
}

QUVIRA_DEFINE_PERSISTENCE_STATICS(diffusion_equity_id)

namespace
{
persistence::registration<diffusion_equity_id, diffusion_id> const registered;
}
}  // namespace quvira
