#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "Market/any_container.h"
#include "Market/market_data_id.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class diffusion_id;
}  // namespace quvira

// Sets of identifiers hold one identifier per identity, whatever object carries it.
template <>
struct ZIVUZEVAD_EXPORT std::hash<std::shared_ptr<quvira::diffusion_id const>>
{
    size_t operator()(std::shared_ptr<quvira::diffusion_id const> const& id) const;
};

template <>
struct ZIVUZEVAD_EXPORT std::equal_to<std::shared_ptr<quvira::diffusion_id const>>
{
    bool operator()(std::shared_ptr<quvira::diffusion_id const> const& a,
                    std::shared_ptr<quvira::diffusion_id const> const& b) const;
};

namespace quvira
{
// Names one simulated risk factor. Concrete identifiers register their serialisers at load for
// diffusion_id, so that holders such as correlation_manager persist them by class name.
class ZIVUZEVAD_EXPORT diffusion_id : public market_data_id
{
public:
    // Identifiers, each identity once, in the order they were first inserted, so that whatever is built
    // from a set (a simulation's factor order) is the same on every platform.
    class ZIVUZEVAD_EXPORT set
    {
    public:
        using pointer = std::shared_ptr<diffusion_id const>;

        // Adds `id` unless an equal identifier is there; says whether it was added. A null id fails.
        bool   insert(pointer const& id);
        bool   contains(pointer const& id) const { return index_.count(id) != 0; }
        size_t size() const { return order_.size(); }
        bool   empty() const { return order_.empty(); }

        std::vector<pointer>::const_iterator begin() const { return order_.begin(); }
        std::vector<pointer>::const_iterator end() const { return order_.end(); }

    private:
        std::vector<pointer>        order_;
        std::unordered_set<pointer> index_;
    };

    ~diffusion_id() override;

    // Adds to `found` the identifiers that must be simulated together with this one.
    virtual void discovery(std::shared_ptr<diffusion_id const> const&  self,
                           std::shared_ptr<any_container const> const& container,
                           set&                                         found) const = 0;
};
}  // namespace quvira
