// A 1y call on the 3y zero-coupon bond under Hull-White (speed 0.1, volatility 0.012, flat 3% curve,
// struck at the forward) priced by PDE at matched accuracy: each solver runs on the cheapest grid
// (steps a year x nodes) whose price, and those of the grids refined once in time and once in space,
// lie within 1e-4 of the closed form (relative). The library goes through pde_manager with a diffusion
// handing on the HJM model's coefficients unchanged, once with a payoff written at expiry (one result
// from 1y) and once with the bond-option instrument (the bond solved from 3y beside the option);
// QuantLib's finite-difference Hull-White solver, when the build found it, solves from 1y with the
// bond in closed form at expiry. The counters give each grid and the error reached.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Instrument/instrument.h"
#include "Instrument/zero_coupon_bond_option.h"
#include "Market/flat_discount_curve.h"
#include "PDE/space_grid.h"
#include "PDE/time_grid.h"
#include "Zivuzevad/common/pde_manager.h"
#include "Zivuzevad/diffusion/common/diffusion.h"
#include "Zivuzevad/diffusion/ir/hjm_pde_diffusion.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

#ifdef ZIV_HAVE_QUANTLIB
#include <ql/methods/finitedifferences/meshers/fdmmeshercomposite.hpp>
#include <ql/methods/finitedifferences/meshers/fdmsimpleprocess1dmesher.hpp>
#include <ql/methods/finitedifferences/operators/fdmlinearopiterator.hpp>
#include <ql/methods/finitedifferences/solvers/fdmhullwhitesolver.hpp>
#include <ql/methods/finitedifferences/stepconditions/fdmstepconditioncomposite.hpp>
#include <ql/methods/finitedifferences/utilities/fdminnervaluecalculator.hpp>
#include <ql/models/shortrate/onefactormodels/hullwhite.hpp>
#include <ql/processes/ornsteinuhlenbeckprocess.hpp>
#include <ql/settings.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>
#endif

namespace
{
using namespace quvira;

double const   k = 0.1, sigma = 0.012, rate = 0.03, T1 = 1.0, T2 = 3.0;
double const   strike    = std::exp(-rate * (T2 - T1));
double const   tolerance = 1e-4;
datetime const valuation{46007.0};

double closed_form()
{
    double const P1 = std::exp(-rate * T1), P2 = std::exp(-rate * T2);
    double const v  = sigma * -std::expm1(-k * (T2 - T1)) / k * std::sqrt(-std::expm1(-2 * k * T1) / (2 * k));
    double const h  = std::log(P2 / (P1 * strike)) / v + 0.5 * v;
    auto const   N  = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
    return P2 * N(h) - strike * P1 * N(h - v);
}

datetime at(double years)
{
    return valuation + 365.0 * years;
}

// The call's payoff on the grid, written when the walk starts at expiry.
class payoff_at_expiry : public instrument
{
public:
    explicit payoff_at_expiry(std::vector<double> payoff) : payoff_(std::move(payoff)) {}
    void pre_step(datetime const& from, market_data_list const&, tensor<double>& values) const override
    {
        if (from == at(T1))
            std::copy(payoff_.begin(), payoff_.end(), values.data());
    }
    void   post_step(datetime const&, market_data_list const&, life_cycle_data*, tensor<double>&) const override {}
    size_t number_of_results() const override { return 1; }

private:
    std::vector<double> payoff_;
};

// The library's price: from expiry with the payoff, or from the bond's maturity with the instrument.
double library_price(bool instrument_from_maturity, double steps_per_year, size_t nodes)
{
    double const end = instrument_from_maturity ? T2 : T1;
    auto const   parameter = std::make_unique<parameter_markovian_hjm const>(
        matrix<double>{{k}}, matrix<double>{{sigma}}, matrix<double>{{1.0}}, std::vector<datetime>{valuation},
        std::vector<datetime>{valuation}, std::make_shared<day_count_convention const>(), MEAN_REVERSION_SPEED);
    auto const grid = std::make_shared<time_grid const>(
        time_grid_config(TIME_GRID_UNIFORM, TIME_GRID_BACKWARD, false, 365.0 / steps_per_year, 0, 0.0), valuation,
        at(end), std::vector<datetime>{at(T1)}, std::vector<datetime>{});
    model_markovian_hjm const model(*parameter, valuation, {}, false, grid->dates());
    auto const sd = [](double t) { return sigma * std::sqrt(std::expm1(2 * k * t) / (2 * k)); };
    auto const axis = std::make_shared<space_grid const>(
        space_grid::concentrated(nodes, -6 * sd(end), 6 * sd(end), 0.0, sd(T1)));
    auto const curve = std::make_shared<flat_discount_curve const>(valuation, rate, parameter->day_convention());

    std::shared_ptr<instrument const> product;
    if (instrument_from_maturity)
        product = std::make_shared<zero_coupon_bond_option const>(at(T1), at(T2), strike, true);
    else
    {
        std::vector<double> payoff(nodes);
        model.conditional_price(payoff.data(), &axis, at(T1), at(T2));
        double const forward = std::exp(-rate * (T2 - T1));
        for (double& p : payoff)
            p = std::max(forward * std::exp(p) - strike, 0.0);
        product = std::make_shared<payoff_at_expiry const>(std::move(payoff));
    }
    std::vector<std::shared_ptr<space_grid const>> const axes       = {axis};
    std::vector<std::shared_ptr<diffusion const>>        diffusions = {std::make_shared<hjm_pde_diffusion>(model, axes, curve)};
    std::vector<size_t> const                     node       = {nodes / 2};
    pde_manager manager(diffusions, grid, node, {axis}, {}, {}, DOUGLAS_ADI, true, matrix<double>{});
    manager.run({product}, std::vector<double>(grid->size(), 0.5), {});
    std::vector<double> pv(manager.size());
    manager.pv(pv);
    return std::exp(-rate * T1) * pv.back();
}

#ifdef ZIV_HAVE_QUANTLIB
namespace ql = QuantLib;

// The call's payoff at a mesher node: the Hull-White bond price at the node's short rate.
class bond_call : public ql::FdmInnerValueCalculator
{
public:
    bond_call(ql::ext::shared_ptr<ql::FdmMesher> mesher, ql::ext::shared_ptr<ql::HullWhite> model)
        : mesher_(std::move(mesher)), model_(std::move(model))
    {
    }
    ql::Real innerValue(ql::FdmLinearOpIterator const& iter, ql::Time t) override
    {
        double const r = model_->dynamics()->shortRate(t, mesher_->location(iter, 0));
        return std::max(model_->discountBond(t, T2, r) - strike, 0.0);
    }
    ql::Real avgInnerValue(ql::FdmLinearOpIterator const& iter, ql::Time t) override { return innerValue(iter, t); }

private:
    ql::ext::shared_ptr<ql::FdmMesher> mesher_;
    ql::ext::shared_ptr<ql::HullWhite> model_;
};

double quantlib_price(double steps_per_year, size_t nodes)
{
    ql::Date const today(16, ql::December, 2026);
    ql::Settings::instance().evaluationDate() = today;
    ql::Handle<ql::YieldTermStructure> curve(
        ql::ext::make_shared<ql::FlatForward>(today, rate, ql::Actual365Fixed(), ql::Continuous));
    auto const model   = ql::ext::make_shared<ql::HullWhite>(curve, k, sigma);
    auto const process = ql::ext::make_shared<ql::OrnsteinUhlenbeckProcess>(k, sigma);
    auto const mesher  = ql::ext::make_shared<ql::FdmMesherComposite>(
        ql::ext::make_shared<ql::FdmSimpleProcess1dMesher>(nodes, process, T1, 1, 1e-5, 0.0));
    auto const no_conditions = ql::ext::make_shared<ql::FdmStepConditionComposite>(
        std::list<std::vector<ql::Time>>(), ql::FdmStepConditionComposite::Conditions());
    ql::FdmSolverDesc const desc = {mesher, ql::FdmBoundaryConditionSet(), no_conditions,
                                    ql::ext::make_shared<bond_call>(mesher, model), T1,
                                    static_cast<ql::Size>(std::lround(steps_per_year * T1)), 2};
    ql::FdmHullWhiteSolver const solver(ql::Handle<ql::HullWhite>(model), desc, ql::FdmSchemeDesc::CrankNicolson());
    return solver.valueAt(0.0);
}
#endif

struct matched
{
    double steps_per_year;
    size_t nodes;
    double error;
};

// The cheapest grid (steps a year x nodes) whose price and those of its grids refined once in time and
// once in space are all within the tolerance: an error cancelling by luck on one grid does not count.
matched match(std::function<double(double, size_t)> const& price)
{
    double const exact = closed_form();
    auto const   error = [&](double s, size_t n) { return price(s, n) / exact - 1.0; };
    std::vector<matched> grids;
    for (double s : {8, 12, 16, 24, 32, 48, 64, 96, 128, 192})
        for (size_t n : {41, 61, 81, 121, 161, 241, 321, 481, 641, 961})
            grids.push_back({s, n, 0.0});
    std::sort(grids.begin(), grids.end(), [](matched const& a, matched const& b) {
        return a.steps_per_year * static_cast<double>(a.nodes) < b.steps_per_year * static_cast<double>(b.nodes);
    });
    for (auto& g : grids)
    {
        g.error = error(g.steps_per_year, g.nodes);
        if (std::fabs(g.error) <= tolerance && std::fabs(error(2 * g.steps_per_year, g.nodes)) <= tolerance &&
            std::fabs(error(g.steps_per_year, 2 * g.nodes - 1)) <= tolerance)
            return g;
    }
    return grids.back();
}

void run(benchmark::State& state, std::function<double(double, size_t)> const& price)
{
    static std::vector<std::pair<void const*, matched>> found;
    matched g{};
    auto    known = std::find_if(found.begin(), found.end(), [&](auto const& f) { return f.first == &price; });
    if (known == found.end())
        found.emplace_back(&price, g = match(price));
    else
        g = known->second;
    for (auto _ : state)
        benchmark::DoNotOptimize(price(g.steps_per_year, g.nodes));
    state.counters["steps_per_year"] = g.steps_per_year;
    state.counters["nodes"]          = static_cast<double>(g.nodes);
    state.counters["rel_error"]      = g.error;
}

std::function<double(double, size_t)> const from_expiry = [](double s, size_t n) { return library_price(false, s, n); };
std::function<double(double, size_t)> const with_instrument = [](double s, size_t n) { return library_price(true, s, n); };

void pde_manager_payoff_at_expiry(benchmark::State& state)
{
    run(state, from_expiry);
}
void pde_manager_bond_option_instrument(benchmark::State& state)
{
    run(state, with_instrument);
}
BENCHMARK(pde_manager_payoff_at_expiry)->Unit(benchmark::kMicrosecond);
BENCHMARK(pde_manager_bond_option_instrument)->Unit(benchmark::kMicrosecond);

#ifdef ZIV_HAVE_QUANTLIB
std::function<double(double, size_t)> const peer = [](double s, size_t n) { return quantlib_price(s, n); };
void quantlib_fd_hull_white(benchmark::State& state)
{
    run(state, peer);
}
BENCHMARK(quantlib_fd_hull_white)->Unit(benchmark::kMicrosecond);
#endif
}  // namespace
