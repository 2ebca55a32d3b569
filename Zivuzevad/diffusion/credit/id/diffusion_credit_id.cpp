/*
 * Identifies a credit diffusion by the default curve it simulates, for hashing, printing and
 * persistence. The record format stores only id_. Stored records are rebuilt through the private
 * default constructor, which can leave id_ null. That is why to_string, hash and discovery each
 * call validate() before touching it.
 */
#include "Zivuzevad/diffusion/credit/id/diffusion_credit_id.h"

#include "Core/check.h"
#include "Util/key.h"
#include "Zivuzevad/persistence/files.h"
#include "Zivuzevad/persistence/market_formats.h"
#include "Zivuzevad/persistence/registration.h"

namespace quvira
{
template <>
struct record_format<diffusion_credit_id>
{
    template <class Self, class Visit>
    static void fields(Self& o, Visit const& visit)
    {
        // "id" is the key under which stored records keep the default id, so changing it changes
        // what stored files are read with.
        visit("id", o.id_);
    }
};

diffusion_credit_id::diffusion_credit_id(std::shared_ptr<default_id const> const& id) : id_(id)
{
    initialize();
}

void diffusion_credit_id::validate() const
{
    if (!id_)
        details::check_fail("validate", "Zivuzevad/diffusion/credit/id/diffusion_credit_id", 59, "invalide default id!");
}

std::string diffusion_credit_id::to_string() const
{
    validate();
    return id_->to_string();
}

size_t diffusion_credit_id::hash() const
{
    validate();
    // Mixing a fixed type key into the default id's hash separates this identifier from other
    // identifier types built on the same default id.
    return key::hash(key("diffusion_credit_id"), id_->hash());
}

void diffusion_credit_id::discovery(std::shared_ptr<diffusion_id const> const&,
                                    std::shared_ptr<any_container const> const&, set&) const
{
    validate();
}

QUVIRA_DEFINE_PERSISTENCE_STATICS(diffusion_credit_id)

namespace
{
// The registration object is constructed during static initialisation, which makes this type
// readable from stored records as a diffusion_id.
persistence::registration<diffusion_credit_id, diffusion_id> const registered;
}
}  // namespace quvira
