#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "Instrument/instrument.h"
#include "Market/flat_discount_curve.h"
#include "PDE/pde_model_coefficients.h"
#include "PDE/pde_scheme.h"
#include "PDE/pde_storage.h"
#include "PDE/space_grid.h"
#include "PDE/time_grid.h"
#include "Zivuzevad/models/hjm_test_support.h"

namespace quvira::pde_test
{
using grids_t = std::vector<std::shared_ptr<space_grid const>>;
using sets_t  = std::vector<std::shared_ptr<pde_model_coefficients const>>;

inline double const flat_rate = 0.03;

inline std::shared_ptr<market_data const> flat_curve()
{
    return std::make_shared<flat_discount_curve const>(hjm_test::valuation, flat_rate,
                                                       std::make_shared<day_count_convention const>());
}

inline double normal_cdf(double x)
{
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

// Price of a European option on the zero-coupon bond (T1, T2) (years) on the flat curve when the log
// of the bond's price at T1 is normal with standard deviation v.
inline double gaussian_bond_option(double v, double T1, double T2, double strike, bool call)
{
    double const P1 = std::exp(-flat_rate * T1), P2 = std::exp(-flat_rate * T2);
    double const h  = std::log(P2 / (P1 * strike)) / v + 0.5 * v;
    double const w  = call ? 1.0 : -1.0;
    return w * (P2 * normal_cdf(w * h) - strike * P1 * normal_cdf(w * (h - v)));
}

// Standard deviation of the log price at T1 of the bond maturing at T2 (years) under Gaussian factors
// with constant speeds k (0 allowed), volatilities s and correlation rho between any two factors.
inline double log_bond_deviation(std::vector<double> const& k, std::vector<double> const& s, double rho, double T1,
                                 double T2)
{
    auto const integral = [](double speed, double t) { return speed == 0.0 ? t : -std::expm1(-speed * t) / speed; };
    double     variance = 0.0;
    for (size_t i = 0; i < k.size(); ++i)
        for (size_t j = 0; j < k.size(); ++j)
        {
            double const Bi = integral(k[i], T2 - T1), Bj = integral(k[j], T2 - T1);
            variance += (i == j ? 1.0 : rho) * s[i] * s[j] * Bi * Bj * integral(k[i] + k[j], T1);
        }
    return std::sqrt(variance);
}

// Hull-White price of a European option on the zero-coupon bond (T1, T2) (years) on the flat curve.
inline double hull_white_option(hjm_test::hull_white const& hw, double T1, double T2, double strike, bool call)
{
    double const B = -std::expm1(-hw.k * (T2 - T1)) / hw.k;
    return gaussian_bond_option(hw.s * B * std::sqrt(-std::expm1(-2 * hw.k * T1) / (2 * hw.k)), T1, T2, strike, call);
}

// Runs a backward grid as a PDE manager would, with one instrument and the HJM hook's coefficients
// handed on unchanged.
inline void solve_backward(pde_scheme& scheme, time_grid const& grid, pde_storage& storage, sets_t& sets,
                           model_markovian_hjm const& model, grids_t const& grids, instrument const& product,
                           instrument::market_data_list const& market,
                           double theta = 0.5)
{
    pde_scheme::coefficient_pairs pairs;
    for (auto const& s : sets)
        pairs.emplace_back(s, s);
    for (size_t i = grid.size() - 1; i > 0; --i)
    {
        scheme.prepare(i);
        product.pre_step(scheme.from(), market, storage.result());
        model.coefficients(sets.data(), grids.data(), scheme.to(), scheme.from());
        scheme.advance(&storage, pairs, theta);
        product.post_step(scheme.to(), market, nullptr, storage.result());
    }
}

// A PDE problem on the HJM model whose simulation dates are the time grid's, as the hook needs.
struct hjm_problem
{
    std::unique_ptr<parameter_markovian_hjm> parameter;
    std::shared_ptr<time_grid const>         grid;
    std::unique_ptr<model_markovian_hjm>     model;
    grids_t                                  axes;
    sets_t                                   sets;
    std::shared_ptr<pde_scheme>              scheme;

    // One axis per factor, nodes points over +-6 standard deviations of the factor's coordinate at the end (the
    // state, or the scaled state where the model's axes are scaled); with `width` > 0 concentrated around 0 on
    // that scale.
    hjm_problem(std::vector<double> const& decays, std::vector<double> const& volatilities, double rho,
                std::vector<double> const& event_years, double steps_per_year, size_t nodes,
                time_grid_direction_type direction = TIME_GRID_BACKWARD, bool rannacher = true,
                pde_scheme_type type = DOUGLAS_ADI, double width = 0.0)
        : parameter(hjm_test::constant_parameter(decays, volatilities, rho))
    {
        time_grid_config const config(TIME_GRID_UNIFORM, direction, false, 365.0 / steps_per_year, 0, 0.0);
        grid = std::make_shared<time_grid const>(config, hjm_test::valuation, hjm_test::at(event_years.back()),
                                                 hjm_test::dates(event_years), std::vector<datetime>{});
        model = std::make_unique<model_markovian_hjm>(*parameter, hjm_test::valuation, grid->dates(), false,
                                                      std::vector<datetime>{});
        std::vector<size_t> dimensions;
        for (size_t i = 0; i < decays.size(); ++i)
        {
            hjm_test::hull_white const factor{decays[i], volatilities[i]};
            double const               T  = event_years.back();
            double const sd = 6.0 * std::sqrt(factor.variance(T)) * (model->pde_axes_scaled() ? factor.decay(T) : 1.0);
            axes.push_back(std::make_shared<space_grid const>(
                width > 0.0 ? space_grid::concentrated(nodes, -sd, sd, 0.0, width) : space_grid::uniform(nodes, -sd, sd)));
            dimensions.insert(dimensions.begin(), nodes);
        }
        for (size_t i = 0; i < decays.size(); ++i)
            sets.push_back(std::make_shared<pde_model_coefficients const>(dimensions, false));
        matrix<double> correlation(decays.size(), decays.size(), rho);
        for (size_t i = 0; i < decays.size(); ++i)
            correlation(i, i) = 1.0;
        scheme = pde_scheme::create_scheme(grid, axes, sets, {}, {}, type, rannacher, correlation);
    }

    size_t centre() const
    {
        size_t p = 0, stride = 1;
        for (auto const& a : axes)
        {
            p += stride * (a->size() / 2);
            stride *= a->size();
        }
        return p;
    }

    // Backward values of `product` (results one after the other) at the valuation date.
    pde_storage solve(instrument const& product, instrument::market_data_list const& market = {}, double theta = 0.5)
    {
        std::vector<size_t> shape;
        for (auto const& a : axes)
            shape.insert(shape.begin(), a->size());
        if (product.number_of_results() > 1)
            shape.insert(shape.begin(), product.number_of_results());
        pde_storage storage(1, product.number_of_results(), shape);
        solve_backward(*scheme, *grid, storage, sets, *model, axes, product, market, theta);
        return storage;
    }
};
}  // namespace quvira::pde_test
