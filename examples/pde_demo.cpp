#include "pde_demo.h"

#include <cmath>
#include <iomanip>
#include <memory>
#include <random>
#include <vector>

#include "Instrument/zero_coupon_bond.h"
#include "Instrument/zero_coupon_bond_option.h"
#include "Market/flat_discount_curve.h"
#include "PDE/space_grid.h"
#include "PDE/time_grid.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/pde_manager.h"
#include "Zivuzevad/diffusion/common/diffusion.h"
#include "Zivuzevad/diffusion/ir/hjm_pde_diffusion.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace
{
using namespace quvira;

double const rate = 0.03;  // the flat initial curve

double normal_cdf(double x)
{
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

// Hull-White call on the bond (T1, T2), years, on the flat curve.
double hull_white_call(double k, double s, double T1, double T2, double strike)
{
    double const P1 = std::exp(-rate * T1), P2 = std::exp(-rate * T2);
    double const v  = s * -std::expm1(-k * (T2 - T1)) / k * std::sqrt(-std::expm1(-2 * k * T1) / (2 * k));
    double const h  = std::log(P2 / (P1 * strike)) / v + 0.5 * v;
    return P2 * normal_cdf(h) - strike * P1 * normal_cdf(h - v);
}

struct estimate
{
    double mean, error;
};

// Monte Carlo to T1 in one exact step: the deflator times the bond's conditional price, and the call.
std::pair<estimate, estimate> monte_carlo(parameter_markovian_hjm const& parameter, datetime const& valuation,
                                          datetime const& T1, datetime const& T2, double strike, size_t paths)
{
    model_markovian_hjm const model(parameter, valuation, {valuation, T1}, false, {});
    std::mt19937_64           engine(20261216);
    std::normal_distribution  normal;
    matrix<double>            normals(1, paths), previous, states(2, paths);
    for (size_t p = 0; p < paths; ++p)
        normals(0, p) = normal(engine);
    model.propagate(change_of_measure(), 1, normals, previous, states);
    vector<double> log_bond(paths);
    model.conditional_price(states, T1, T2, log_bond);

    double const P1 = std::exp(-rate * (T1 - valuation) / 365.0), P12 = std::exp(-rate * (T2 - T1) / 365.0);
    double       sums[2] = {0, 0}, squares[2] = {0, 0};
    for (size_t p = 0; p < paths; ++p)
    {
        double const deflator = P1 * std::exp(-states(1, p));
        double const bond     = P12 * std::exp(log_bond[p]);
        double const v[2]     = {deflator * bond, deflator * std::max(bond - strike, 0.0)};
        for (int i = 0; i < 2; ++i)
        {
            sums[i] += v[i];
            squares[i] += v[i] * v[i];
        }
    }
    auto const stats = [&](int i) {
        double const mean = sums[i] / paths;
        return estimate{mean, std::sqrt((squares[i] / paths - mean * mean) / paths)};
    };
    return {stats(0), stats(1)};
}
// The bond (T2) and the call on it at T1 through pde_manager, backward on `steps_per_year` Crank-Nicolson steps a
// year over `axis`, priced at its node `node`; values discounted to the valuation date.
std::pair<double, double> pde_bond_and_call(parameter_markovian_hjm const& parameter, datetime const& valuation,
                                            datetime const& T1, datetime const& T2, double strike,
                                            std::shared_ptr<space_grid const> const& axis, size_t node,
                                            double steps_per_year)
{
    auto const curve = std::make_shared<flat_discount_curve const>(valuation, rate, parameter.day_convention());
    auto const grid  = std::make_shared<time_grid const>(
        time_grid_config(TIME_GRID_UNIFORM, TIME_GRID_BACKWARD, false, 365.0 / steps_per_year, 0, 0.0), valuation, T2,
        std::vector<datetime>{T1}, std::vector<datetime>{});
    model_markovian_hjm const model(parameter, valuation, grid->dates(), false, {});
    std::vector<std::shared_ptr<space_grid const>> const axes       = {axis};
    std::vector<std::shared_ptr<diffusion const>>        diffusions = {std::make_shared<hjm_pde_diffusion>(model, axes, curve)};
    std::vector<size_t> const                            nodes      = {node};
    pde_manager manager(diffusions, grid, nodes, {axis}, {}, {}, DOUGLAS_ADI, true, matrix<double>{});
    manager.run({std::make_shared<zero_coupon_bond_option const>(T1, T2, strike, true)},
                std::vector<double>(grid->size(), 0.5), {});
    std::vector<double> pv(2);
    manager.pv(pv);
    return {std::exp(-rate * (T2 - valuation) / 365.0) * pv[0], std::exp(-rate * (T1 - valuation) / 365.0) * pv[1]};
}
}  // namespace

void run_pde_demo(std::string const& data, std::ostream& out)
{
    auto const     parameter = parameter_markovian_hjm::read_from_json(data + "/hull_white_one_factor.json");
    double const   k = parameter->decays()(0, 0), s = parameter->volatilities()(0, 0);
    datetime const valuation = parameter->decays_dates().front();
    datetime const T1 = valuation + 365.0, T2 = valuation + 3 * 365.0;
    double const   strike = std::exp(-rate * 2.0);

    // Backward from 3y through the expiry, 50 steps a year; 401 nodes over +-6 standard deviations of the
    // state, concentrated around today's state on the scale of its spread at expiry.
    double const sd_end = s * std::sqrt(std::expm1(2 * k * 3) / (2 * k)), sd_expiry = s * std::sqrt(std::expm1(2 * k) / (2 * k));
    auto const axis = std::make_shared<space_grid const>(space_grid::concentrated(401, -6 * sd_end, 6 * sd_end, 0.0, sd_expiry));
    auto const [pde_bond, pde_call] = pde_bond_and_call(*parameter, valuation, T1, T2, strike, axis, 200, 50);

    auto const [mc_bond, mc_call] = monte_carlo(*parameter, valuation, T1, T2, strike, 200000);

    out << std::defaultfloat << std::setprecision(6) << "PDE pricing, one-factor HJM (speed " << k << ", volatility " << s << "), flat " << rate * 100
        << "% curve; 150 Crank-Nicolson steps x " << axis->size()
        << " nodes; Monte Carlo +- one standard error\n"
        << std::fixed << std::setprecision(7)
        << "                     PDE          Monte Carlo (200000 paths)   closed form\n"
        << "  bond 3y            " << pde_bond << "    " << mc_bond.mean << " +- " << mc_bond.error << "    "
        << std::exp(-rate * 3.0) << "\n"
        << "  call 1y on 3y bond " << pde_call << "    " << mc_call.mean << " +- " << mc_call.error << "    "
        << hull_white_call(k, s, 1.0, 3.0, strike) << "   (strike " << strike << ")\n";

    // Fast mean reversion over a long horizon: the hooks work on the mean-reverting factor y = D (x - drift), whose
    // spread stays below s / sqrt(2 k): one grid sized from it serves every date.
    out << "fast mean reversion, 20y call on the 25y bond at the forward, 48 steps a year x 801 nodes over +-6 "
           "deviations of y:\n";
    for (double speed : {2.0, 10.0})
    {
        auto const fast = std::make_shared<parameter_markovian_hjm const>(
            matrix<double>{{speed}}, matrix<double>{{0.01}}, matrix<double>{{1.0}}, std::vector<datetime>{valuation},
            std::vector<datetime>{valuation}, parameter->day_convention(), MEAN_REVERSION_SPEED);
        double const y_sd   = 0.01 * std::sqrt(-std::expm1(-2 * speed * 25) / (2 * speed));
        auto const   y_axis = std::make_shared<space_grid const>(space_grid::uniform(801, -6 * y_sd, 6 * y_sd));
        double const at_forward = std::exp(-rate * 5.0);
        auto const [bond, call] = pde_bond_and_call(*fast, valuation, valuation + 20 * 365.0, valuation + 25 * 365.0,
                                                    at_forward, y_axis, 400, 48);
        out << "  speed " << std::setw(4) << std::setprecision(0) << speed << std::setprecision(9) << ": bond 25y "
            << bond << " (curve " << std::exp(-rate * 25.0) << "), call " << call << " (Hull-White "
            << hull_white_call(speed, 0.01, 20.0, 25.0, at_forward) << ")\n";
    }
}
