#include "Zivuzevad/common/diffusion_id.h"

#include "Core/check.h"

namespace quvira
{
diffusion_id::~diffusion_id() = default;

bool diffusion_id::set::insert(pointer const& id)
{
    if (!id)
        details::check_fail("insert", "Zivuzevad/common/diffusion_id", __LINE__,
                            "a null diffusion identifier cannot join a set");
    if (!index_.insert(id).second)
        return false;
    order_.push_back(id);
    return true;
}
}  // namespace quvira

size_t std::hash<std::shared_ptr<quvira::diffusion_id const>>::operator()(
    std::shared_ptr<quvira::diffusion_id const> const& id) const
{
    return id ? id->hash() : 0;
}

bool std::equal_to<std::shared_ptr<quvira::diffusion_id const>>::operator()(
    std::shared_ptr<quvira::diffusion_id const> const& a, std::shared_ptr<quvira::diffusion_id const> const& b) const
{
    return a && b ? *a == *b : a == b;
}

