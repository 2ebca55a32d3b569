#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <variant>

#include "Market/config_data.h"
#include "Market/config_data_id.h"
#include "Market/life_cycle.h"
#include "Market/market_data.h"
#include "Market/market_data_id.h"

namespace quvira
{
// An identifier of any of the three kinds of data.
class any_id
{
public:
    using value_type = std::variant<std::shared_ptr<market_data_id const>, std::shared_ptr<life_cycle_id const>,
                                    std::shared_ptr<config_data_id const>>;

    any_id(std::shared_ptr<market_data_id const> id) : value_(std::move(id)) {}
    any_id(std::shared_ptr<life_cycle_id const> id) : value_(std::move(id)) {}
    any_id(std::shared_ptr<config_data_id const> id) : value_(std::move(id)) {}

    value_type const& value() const { return value_; }

    // Market and configuration identifiers by their own hash; a life-cycle identifier by its address
    // (64-bit FNV-1a over the pointer's bytes, lowest first).
    size_t hash() const;

    // Same kind, and equal identifiers (data_id's ==); life-cycle identifiers only as the same object.
    // Null identifiers equal null identifiers of their kind.
    friend bool operator==(any_id const& a, any_id const& b);

private:
    value_type value_;
};

// A data object of any of the three kinds.
using any_data = std::variant<std::shared_ptr<market_data const>, std::shared_ptr<life_cycle_data const>,
                              std::shared_ptr<config_data const>>;

// Data objects keyed by identifier.
class any_container
{
public:
    struct hasher
    {
        size_t operator()(any_id const& id) const { return id.hash(); }
    };

    // Adds or replaces the entry of `id`.
    void insert(any_id const& id, any_data data);

    bool   contains(any_id const& id) const { return entries_.find(id) != entries_.end(); }
    size_t size() const { return entries_.size(); }

    // The entry of `id`; a missing one is an Error naming the identifier.
    any_data const& at(any_id const& id) const;

private:
    std::unordered_map<any_id, any_data, hasher> entries_;
};
}  // namespace quvira
