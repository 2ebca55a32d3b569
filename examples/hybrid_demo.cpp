#include "hybrid_demo.h"

#include <cmath>
#include <fstream>
#include <iomanip>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "Util/day_count_convention.h"
#include "Zivuzevad/hybrids/lognormal_equity_with_mhjm_ir.h"
#include "Zivuzevad/parameters/parameter_lognormal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

void run_hybrid_demo(quvira::parameter_markovian_hjm const& rates, std::string const& variances_file,
                     std::ostream& out)
{
    using namespace quvira;
    std::ifstream in(variances_file);
    if (!in)
        throw std::runtime_error("cannot open " + variances_file);
    nlohmann::json const input = nlohmann::json::parse(in);

    std::vector<datetime> dates;
    for (double d : input.at("dates"))
        dates.emplace_back(d);
    std::vector<double> const variances = input.at("variances").get<std::vector<double>>();
    auto const                rows      = input.at("correlation").get<std::vector<std::vector<double>>>();
    matrix<double>            correlation(rows.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < rows[i].size() && j < rows.size(); ++j)
            correlation(i, j) = rows[i][j];

    auto const shared = std::make_shared<parameter_markovian_hjm const>(rates);
    lognormal_equity_with_mhjm_ir const hybrid(datetime(input.at("valuation_date").get<double>()), correlation, shared);
    auto const result = hybrid.calibrate(dates, variances, std::make_shared<day_count_convention const>());

    out << "Equity volatility beside the " << rates.number_of_factors() << "-factor HJM rates\n";
    out << std::fixed << std::setprecision(4);
    out << "  interval end   market vol (flat)   calibrated vol of the interval\n";
    for (size_t i = 1; i < dates.size(); ++i)
    {
        double const years = (dates[i] - dates[0]) / 365.0;
        out << "  " << dates[i].to_string() << "     " << std::setw(8) << std::sqrt(variances[i] / years)
            << "          " << std::setw(8) << result->volatilities()(i, 0) << "\n";
    }
}
