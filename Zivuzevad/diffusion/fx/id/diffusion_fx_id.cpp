/*
 * Gives an FX identifier its persisted fields, checks, text, hash and dependencies, and registers
 * it under diffusion_id. Its only state is the two nested rate identifiers. Each public method
 * validates them first, and discovery reports both as dependencies.
 */
#include "Zivuzevad/diffusion/fx/id/diffusion_fx_id.h"

#include <cstdint>

#include "Core/check.h"
#include "Zivuzevad/diffusion/ir/id/diffusion_ir_id_format.h"
#include "Zivuzevad/persistence/files.h"
#include "Zivuzevad/persistence/registration.h"

namespace quvira
{
namespace
{
constexpr char const* file = "Zivuzevad/diffusion/fx/id/diffusion_fx_id";
}

template <>
struct record_format<diffusion_fx_id>
{
    // Visits the domestic rate first, then the foreign one, each under its own name.
    template <class Self, class Visit>
    static void fields(Self& o, Visit const& visit)
    {
        visit("diffusion_ir_id_domestic", o.diffusion_ir_id_domestic_);
        visit("diffusion_ir_id_foreign", o.diffusion_ir_id_foreign_);
    }
};

// The wrapped rate identifiers already refuse a null curve; validate then checks the two pointers.
diffusion_fx_id::diffusion_fx_id(std::shared_ptr<discount_id const> const& domestic_curve,
                                 std::shared_ptr<discount_id const> const& foreign_curve)
    : diffusion_ir_id_domestic_(std::make_shared<diffusion_ir_id const>(domestic_curve)),
      diffusion_ir_id_foreign_(std::make_shared<diffusion_ir_id const>(foreign_curve))
{
    initialize();
}

void diffusion_fx_id::validate() const
{
    if (!diffusion_ir_id_domestic_)
        details::check_fail("validate", file, 91, "invalide domestic id!");
    if (!diffusion_ir_id_foreign_)
        details::check_fail("validate", file, 92, "invalide foreign id!");
}

std::string diffusion_fx_id::to_string() const
{
    validate();
    return diffusion_ir_id_domestic_->to_string() + "_" + diffusion_ir_id_foreign_->to_string();
}

size_t diffusion_fx_id::hash() const
{
    validate();
    // Shifting the foreign hash makes the order matter: with d = 5 and f = 3 the result is 5 ^ 6 =
    // 3, while swapped currencies give 3 ^ 10 = 9.
    uint64_t const d = diffusion_ir_id_domestic_->hash(), f = diffusion_ir_id_foreign_->hash();
    return static_cast<size_t>(d ^ (f << 1));
}

void diffusion_fx_id::discovery(std::shared_ptr<diffusion_id const> const&,
                                std::shared_ptr<any_container const> const&, set& found) const
{
    validate();
    found.insert(diffusion_ir_id_domestic_);
    found.insert(diffusion_ir_id_foreign_);
}

QUVIRA_DEFINE_PERSISTENCE_STATICS(diffusion_fx_id)

namespace
{
persistence::registration<diffusion_fx_id, diffusion_id> const registered;
}
}  // namespace quvira
