#pragma once

#include "Market/data_id.h"

namespace quvira
{
// Identifies life-cycle data: the fixings and events of one trade. Such identifiers are found by the
// object that carries them, not by value.
class life_cycle_id : public data_id
{
protected:
    life_cycle_id() = default;
};

// Base of the life-cycle data of a trade.
class life_cycle_data
{
public:
    virtual ~life_cycle_data();

protected:
    life_cycle_data() = default;
};
}  // namespace quvira
