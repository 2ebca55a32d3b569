#pragma once

#include <memory>
#include <string>

#include "Market/currency.h"
#include "Market/market_data_id.h"
#include "Util/key.h"

namespace quvira
{
// Identifies a default (credit) curve: the reference name, its currency, the seniority of the debt,
// the restructuring clause and the ISDA definitions. A null currency (read from a stored "empty")
// contributes nothing to the text and hash.
class default_id : public market_data_id
{
public:
    default_id(key name, std::shared_ptr<currency const> ccy, key seniority, key restructuring, key isda);

    key const&                             name() const { return name_; }
    std::shared_ptr<currency const> const& ccy() const { return ccy_; }
    key const&                             seniority() const { return seniority_; }
    key const&                             restructuring() const { return restructuring_; }
    key const&                             isda() const { return isda_; }

    // "<name>_<currency>_<seniority>_<restructuring>_<isda>"
    std::string to_string() const override;
    size_t      hash() const override { return hash_; }

private:
    default_id() = default;
    // Computes the hash from the parts.
    void initialize();

    key                             name_;
    std::shared_ptr<currency const> ccy_;
    key                             seniority_;
    key                             restructuring_;
    key                             isda_;
    size_t                          hash_ = 0;

    template <class>
    friend struct record_format;
};
}  // namespace quvira
