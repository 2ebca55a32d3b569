#pragma once

#include <iterator>
#include <memory>
#include <type_traits>

#include "Core/error.h"
#include "Market/discount_id.h"
#include "Zivuzevad/common/correlation_manager.h"
#include "Zivuzevad/common/diffusion_id.h"
#include "Zivuzevad/diffusion/ir/id/diffusion_ir_id.h"

// What a simulation does with a diffusion identifier it reads: its text and hash, the identifiers its
// discovery adds (used the same way), and a rate identifier as the numeraire of another. An identifier
// read from a stored "empty" may fail with Error; a crash, another exception or a broken rule below is a
// finding.
namespace quvira::fuzz
{
inline void expect(bool holds)
{
    if (!holds)
        __builtin_trap();
}

inline std::shared_ptr<diffusion_ir_id const> const& euro_rate()
{
    static auto const rate = std::make_shared<diffusion_ir_id const>(std::make_shared<discount_id const>(
        std::make_shared<discount_definition>(key("OIS")), std::make_shared<currency>(key("EUR"))));
    return rate;
}

inline void use_identifier(std::shared_ptr<diffusion_id const> const& id)
{
    expect(id->to_string() == id->to_string() && id->hash() == id->hash());
    diffusion_id::set found;
    id->discovery(euro_rate(), nullptr, found);
    size_t const added = found.size();
    id->discovery(euro_rate(), nullptr, found);
    expect(found.size() == added);  // what was found is found again, not added twice
    for (auto const& needed : found)
    {
        diffusion_id::set further;
        needed->discovery(euro_rate(), nullptr, further);
    }
}

// A rate identifier is its own numeraire's currency, so it needs nothing more; as the numeraire of a
// curve in another currency it is needed itself, with the FX rate from its currency to that curve's.
inline void use_rate_identifier(std::shared_ptr<diffusion_ir_id const> const& rate)
{
    diffusion_id::set found;
    rate->discovery(rate, nullptr, found);
    expect(found.empty());
    euro_rate()->discovery(rate, nullptr, found);
    if (!found.empty())
    {
        auto const first = found.begin();
        expect(found.size() == 2 && **first == *rate);
        expect((*std::next(first))->to_string() == rate->to_string() + "_" + euro_rate()->to_string());
    }
}

// Identifiers are used whether read alone or inside a correlation manager.
template <class T>
void use_record(std::shared_ptr<T const> const& record)
{
    try
    {
        if constexpr (std::is_base_of_v<diffusion_id, T>)
            use_identifier(record);
        if constexpr (std::is_same_v<T, diffusion_ir_id>)
            use_rate_identifier(record);
        if constexpr (std::is_same_v<T, correlation_manager>)
            for (auto const& id : record->ids())
            {
                use_identifier(id);
                static_cast<void>(record->number_of_factors(id));  // found by equality among the others
            }
    }
    catch (Error const&)
    {
    }
}
}  // namespace quvira::fuzz
