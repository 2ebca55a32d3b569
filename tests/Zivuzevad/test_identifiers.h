#pragma once

#include <memory>
#include <string>

#include "Market/discount_id.h"
#include "Zivuzevad/diffusion/ir/id/diffusion_ir_id.h"

// Identifiers of discount curves and their rate diffusions for the record tests.
namespace quvira::test
{
inline std::shared_ptr<discount_id const> make_discount_id(std::string const& name, std::string const& ccy)
{
    return std::make_shared<discount_id>(std::make_shared<discount_definition>(key(name)),
                                         std::make_shared<currency>(key(ccy)));
}

inline std::shared_ptr<diffusion_id const> make_rate_id(std::string const& name, std::string const& ccy)
{
    return std::make_shared<diffusion_ir_id const>(make_discount_id(name, ccy));
}
}  // namespace quvira::test
