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

// Base of the life-cycle data of a trade: what an instrument records of its own life as it is valued
// (exercises, fixings, barrier hits). The caller owns one object per instrument and reads it afterwards.
class life_cycle_data
{
public:
    life_cycle_data() = default;
    virtual ~life_cycle_data();
};
}  // namespace quvira
