#include "Market/default_id.h"

namespace quvira
{
default_id::default_id(key name, std::shared_ptr<currency const> ccy, key seniority, key restructuring, key isda)
    : name_(std::move(name)), ccy_(std::move(ccy)), seniority_(std::move(seniority)),
      restructuring_(std::move(restructuring)), isda_(std::move(isda))
{
    initialize();
}

std::string default_id::to_string() const
{
    return name_.to_string() + "_" + (ccy_ ? ccy_->to_string() : std::string()) + "_" + seniority_.to_string() + "_" +
           restructuring_.to_string() + "_" + isda_.to_string();
}

void default_id::initialize()
{
    size_t h = key::hash(key("default_id"), name_.hash());
    h        = key::combine(h, ccy_ ? ccy_->hash() : 0);
    h        = key::combine(h, seniority_.hash());
    h        = key::combine(h, restructuring_.hash());
    hash_    = key::combine(h, isda_.hash());
}
}  // namespace quvira
