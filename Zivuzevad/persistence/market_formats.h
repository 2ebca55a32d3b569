#pragma once

#include "Market/currency.h"
#include "Market/default_id.h"
#include "Market/discount_definition.h"
#include "Market/discount_id.h"
#include "Zivuzevad/persistence/record.h"

// The persisted fields of the market identifiers that records hold.
namespace quvira
{
template <>
struct record_format<discount_definition>
{
    template <class Self, class Visit>
    static void fields(Self& object, Visit const& visit)
    {
        visit("id", object.name_);
    }
};

template <>
struct record_format<currency>
{
    template <class Self, class Visit>
    static void fields(Self& object, Visit const& visit)
    {
        visit("ccy", object.name_);
    }
};

// The parts are read (and initialised) before discount_id::initialize() runs.
template <>
struct record_format<discount_id>
{
    template <class Self, class Visit>
    static void fields(Self& object, Visit const& visit)
    {
        visit("id", object.id_);
        visit("ccy", object.ccy_);
    }
};

template <>
struct record_format<default_id>
{
    template <class Self, class Visit>
    static void fields(Self& object, Visit const& visit)
    {
        visit("name", object.name_);
        visit("ccy", object.ccy_);
        visit("seniority", object.seniority_);
        visit("restructuring", object.restructuring_);
        visit("isda", object.isda_);
    }
};
}  // namespace quvira
