#pragma once

#include "Zivuzevad/diffusion/ir/id/diffusion_ir_id.h"
#include "Zivuzevad/persistence/market_formats.h"
#include "Zivuzevad/persistence/record.h"

// The persisted fields of a rate identifier, which the equity and FX identifiers nest.
namespace quvira
{
template <>
struct record_format<diffusion_ir_id>
{
    template <class Self, class Visit>
    static void fields(Self& o, Visit const& visit)
    {
        visit("id", o.id_);
    }
};
}  // namespace quvira
