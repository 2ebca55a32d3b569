#include "Zivuzevad/common/pde_manager.h"

#include "Core/check.h"
#include "Core/check_message.h"
#include "Instrument/instrument.h"
#include "PDE/pde_model_coefficients.h"
#include "PDE/pde_storage.h"
#include "PDE/space_grid.h"
#include "PDE/time_grid.h"
#include "Vectorization/terminal_checks.h"
#include "Zivuzevad/diffusion/common/diffusion.h"

namespace quvira
{
namespace
{
constexpr char const* source = "Zivuzevad/common/pde_manager";

size_t element_count(std::vector<size_t> const& dimensions)
{
    size_t n = 1;
    for (size_t d : dimensions)
        n *= d;
    return n;
}

// [n] followed by the dimensions when n >= 2, else the dimensions.
std::vector<size_t> shape_of(size_t n, std::vector<size_t> const& dimensions)
{
    std::vector<size_t> shape = dimensions;
    if (n >= 2)
        shape.insert(shape.begin(), n);
    return shape;
}
}  // namespace

pde_manager::pde_manager(std::vector<std::shared_ptr<diffusion const>> const& diffusions,
                         std::shared_ptr<time_grid const> const& grid, std::vector<size_t> const& node_indices,
                         std::vector<std::shared_ptr<space_grid const>> const& space_grids,
                         std::vector<size_t> const& sizes, std::vector<bool> const& flags, pde_scheme_type type,
                         bool flag, matrix<double> const& correlation)
    : diffusions_(diffusions), time_grid_(grid), node_indices_(node_indices), space_grids_(space_grids),
      correlation_(correlation.data(), correlation.rows(), correlation.columns())
{
    for (size_t k = space_grids_.size(); k-- > 0;)
    {
        if (!space_grids_[k])
            details::check_fail("pde_manager", source, __LINE__, make_check_message("space grid ", k, " is missing"));
        dimensions_.push_back(space_grids_[k]->size());
    }
    for (size_t k = 0; k < space_grids_.size(); ++k)
        coefficients_.push_back(std::make_shared<pde_model_coefficients>(dimensions_, diffusions.size() > 1));
    scheme_ = pde_scheme::create_scheme(time_grid_, space_grids_, coefficients_, sizes, flags, type, flag, correlation_);
    for (auto const& c : coefficients_)
        coefficient_pairs_.emplace_back(c, c);
    hook_sets_ = coefficients_;
    hook_sets_.emplace_back();
}

pde_manager::~pde_manager() = default;

std::vector<datetime> const& pde_manager::dates() const
{
    return time_grid_->dates();
}

void pde_manager::run(std::vector<std::shared_ptr<instrument const>> const& instruments,
                      std::vector<double> const& values, std::vector<std::shared_ptr<life_cycle_data>> const& life_cycle)
{
    if (values.size() != time_grid_->size())
        details::check_fail("run", source, __LINE__,
                            make_check_message("values must hold one entry per grid date (", time_grid_->size(),
                                               "), got ", values.size()));
    if (!life_cycle.empty() && life_cycle.size() != instruments.size())
        details::check_fail("run", source, __LINE__,
                            make_check_message("life-cycle data must be empty or one per instrument (",
                                               instruments.size(), "), got ", life_cycle.size()));
    for (size_t d = 0; d < diffusions_.size(); ++d)
        if (!diffusions_[d])
            details::check_fail("run", source, __LINE__, make_check_message("diffusion ", d, " is missing"));
    size_t              R = 0;
    std::vector<size_t> counts;
    for (size_t i = 0; i < instruments.size(); ++i)
    {
        if (!instruments[i])
            details::check_fail("run", source, __LINE__, make_check_message("instrument ", i, " is missing"));
        counts.push_back(instruments[i]->number_of_results());
        if (counts.back() == 0)
            details::check_fail("run", source, __LINE__,
                                make_check_message("instrument ", i, " reports no result; it would have no values"));
        R += counts.back();
    }

    auto        storage = std::make_shared<pde_storage>(1, R, shape_of(R, dimensions_));
    double*     result  = storage->result().data();
    size_t const grid   = element_count(dimensions_);
    std::vector<tensor<double>> views;
    size_t                      first = 0;
    for (size_t n : counts)
    {
        views.emplace_back(result + first * grid, shape_of(n, dimensions_));
        first += n;
    }

    market_list market;
    for (auto const& d : diffusions_)
        market.push_back(d->create_market_data(d, matrix<double>({std::initializer_list<double>{}}),
                                               matrix<double>({std::initializer_list<double>{}}), market, nullptr));

    time_grid const& g = *time_grid_;
    size_t const     E = g.event_dates_size();
    if (g.is_direction_forward())
    {
        for (size_t k = 1; k < E; ++k)
            for (size_t i = g.event_dates_indexs(k - 1); i < g.event_dates_indexs(k); ++i)
                step(g.date(i), g.date(i + 1), i, instruments, values, life_cycle, market, views, *storage);
    }
    else
    {
        for (size_t k = E; k-- > 1;)
            for (size_t i = g.event_dates_indexs(k); i > g.event_dates_indexs(k - 1); --i)
                step(g.date(i - 1), g.date(i), i, instruments, values, life_cycle, market, views, *storage);
    }
    storage_           = std::move(storage);
    number_of_results_ = R;
}

void pde_manager::step(datetime const& earlier, datetime const& later, size_t index,
                       std::vector<std::shared_ptr<instrument const>> const& instruments,
                       std::vector<double> const& values, std::vector<std::shared_ptr<life_cycle_data>> const& life_cycle,
                       market_list const& market, std::vector<tensor<double>>& views, pde_storage& storage)
{
    scheme_->prepare(index);
    for (size_t i = 0; i < instruments.size(); ++i)
        instruments[i]->pre_step(scheme_->from(), market, views[i]);
    for (auto const& d : diffusions_)
        d->coefficients(hook_sets_.data(), earlier, later);
    scheme_->advance(&storage, coefficient_pairs_,
                     values[scheme_->from().value() <= scheme_->to().value() ? index + 1 : index]);
    for (size_t i = 0; i < instruments.size(); ++i)
        instruments[i]->post_step(scheme_->to(), market, life_cycle.empty() ? nullptr : life_cycle[i].get(), views[i]);
}

void pde_manager::pv(std::vector<double>& out) const
{
    if (!storage_)
        details::check_fail("pv", source, __LINE__, "pv before a completed run");
    if (out.size() < number_of_results_)
        details::check_fail("pv", source, __LINE__,
                            make_check_message("pv needs room for ", number_of_results_, " values, got ", out.size()));
    size_t const  grid   = element_count(dimensions_);
    double const* result = storage_->result().data();
    size_t        node   = 0;
    if (!time_grid_->is_direction_forward())
    {
        if (node_indices_.size() > dimensions_.size())
            details::dimension_count_fail("linearized_index", details::linearized_dimension_line);
        size_t stride = grid;
        for (size_t k = 0; k < node_indices_.size(); ++k)
        {
            stride /= dimensions_[k];
            if (node_indices_[k] >= dimensions_[k])
                details::out_of_range_fail("linearized_index", details::tensor_file, details::linearized_range_line);
            node += node_indices_[k] * stride;
        }
    }
    for (size_t r = 0; r < number_of_results_; ++r)
    {
        double const* slice = result + r * grid;
        if (time_grid_->is_direction_forward())
        {
            double sum = 0.0;
            for (size_t p = 0; p < grid; ++p)
                sum += slice[p];
            out[r] = sum;
        }
        else
            out[r] = slice[node];
    }
}
}  // namespace quvira
