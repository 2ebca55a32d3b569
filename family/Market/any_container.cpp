#include "Market/any_container.h"

#include <cstring>

#include "Core/check.h"

namespace quvira
{
life_cycle_data::~life_cycle_data() = default;

namespace
{
uint64_t address_hash(void const* p)
{
    uint64_t bits = 0;
    static_assert(sizeof(p) == sizeof(bits));
    std::memcpy(&bits, &p, sizeof(bits));
    uint64_t h = 14695981039346656037ull;
    for (int i = 0; i < 8; ++i)
    {
        h ^= (bits >> (8 * i)) & 0xffu;
        h *= 1099511628211ull;
    }
    return h;
}
}  // namespace

size_t any_id::hash() const
{
    return std::visit(
        [](auto const& id) -> size_t {
            using pointer = std::decay_t<decltype(id)>;
            if constexpr (std::is_same_v<pointer, std::shared_ptr<life_cycle_id const>>)
                return address_hash(id.get());
            else
                return id ? id->hash() : 0;
        },
        value_);
}

bool operator==(any_id const& a, any_id const& b)
{
    if (a.value_.index() != b.value_.index())
        return false;
    return std::visit(
        [&b](auto const& x) -> bool {
            using pointer = std::decay_t<decltype(x)>;
            auto const& y = std::get<pointer>(b.value_);
            if constexpr (std::is_same_v<pointer, std::shared_ptr<life_cycle_id const>>)
                return x == y;
            else
                return x && y ? *x == *y : x == y;
        },
        a.value_);
}

void any_container::insert(any_id const& id, any_data data)
{
    entries_.insert_or_assign(id, std::move(data));
}

any_data const& any_container::at(any_id const& id) const
{
    auto const it = entries_.find(id);
    if (it == entries_.end())
        details::check_fail("at", "Market/any_container", __LINE__,
                            "no data under the identifier " +
                                std::visit([](auto const& p) { return p ? p->to_string() : std::string("(null)"); },
                                           id.value()));
    return it->second;
}
}  // namespace quvira
