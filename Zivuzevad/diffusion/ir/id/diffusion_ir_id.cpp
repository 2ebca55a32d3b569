/*
 * Gives a rate identifier its checks, text, tagged hash and persistence registration. discovery
 * decides which extra diffusions a rate in a foreign currency needs besides the numeraire.
 */
#include "Zivuzevad/diffusion/ir/id/diffusion_ir_id.h"

#include "Core/check.h"
#include "Util/key.h"
#include "Zivuzevad/diffusion/fx/id/diffusion_fx_id.h"
#include "Zivuzevad/diffusion/ir/id/diffusion_ir_id_format.h"
#include "Zivuzevad/persistence/files.h"
#include "Zivuzevad/persistence/registration.h"

namespace quvira
{
namespace
{
constexpr char const* file = "Zivuzevad/diffusion/ir/id/diffusion_ir_id";
}

diffusion_ir_id::diffusion_ir_id(std::shared_ptr<discount_id const> const& id) : id_(id)
{
    initialize();
}

void diffusion_ir_id::validate() const
{
    if (!id_)
        details::check_fail("validate", file, 89, "invalide discount_id!");
}

std::string diffusion_ir_id::to_string() const
{
    validate();
    return id_->to_string();
}

size_t diffusion_ir_id::hash() const
{
    validate();
    // The type tag is combined with the curve's hash, so the result depends on both.
    return key::hash(key("diffusion_ir_id"), id_->hash());
}

bool diffusion_ir_id::same_currency(diffusion_ir_id const& other) const
{
    validate();
    other.validate();
    auto const& a = id_->ccy();
    auto const& b = other.id_->ccy();
    // When both currencies exist, their codes decide. Otherwise the pointer comparison holds only
    // when both are missing.
    return a && b ? a->code() == b->code() : a == b;
}

void diffusion_ir_id::discovery(std::shared_ptr<diffusion_id const> const& numeraire,
                                std::shared_ptr<any_container const> const&, set& found) const
{
    auto const* rate = dynamic_cast<diffusion_ir_id const*>(numeraire.get());
    if (rate == nullptr)
        details::check_fail("discovery", file, __LINE__, "the numeraire must be a rate diffusion identifier");
    if (same_currency(*rate))
        return;
    found.insert(numeraire);
    // Example: with the numeraire on a EUR curve and this curve in USD, the numeraire rate and an
    // FX identifier with domestic EUR and foreign USD are added.
    found.insert(std::make_shared<diffusion_fx_id const>(rate->id_, id_));
}

QUVIRA_DEFINE_PERSISTENCE_STATICS(diffusion_ir_id)

namespace
{
persistence::registration<diffusion_ir_id, diffusion_id> const registered;
}
}  // namespace quvira
