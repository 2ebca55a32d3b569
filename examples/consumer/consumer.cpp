// Builds a one-factor HJM model from the installed package, prices a bond conditionally on two states
// and reads its parameter set back from JSON.
#include <cstdio>
#include <memory>
#include <string>

#include "Util/day_count_convention.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

// The JSON file goes into the directory named by the first argument, or into the current directory
// if none is given.
int main(int argc, char** argv)
{
    using namespace quvira;
    datetime const valuation(45658.0);
    auto const     parameter = std::make_shared<parameter_markovian_hjm const>(
        matrix<double>{{0.03}}, matrix<double>{{0.01}}, matrix<double>{{1.0}}, std::vector<datetime>{valuation},
        std::vector<datetime>{valuation}, std::make_shared<day_count_convention const>(), MEAN_REVERSION_SPEED);
    model_markovian_hjm const model(*parameter, valuation, {}, true, {});

    // Two states in one row, one per column, give two results in log_price.
    matrix<double> states{{-0.01, 0.01}};
    vector<double> log_price(2);
    // The bond is observed after 365 days and matures 5 × 365 days from valuation.
    model.conditional_price(states, datetime(valuation.value() + 365), datetime(valuation.value() + 5 * 365),
                            log_price);
    std::printf("log P(1y, 5y) less the curve's part at states -1%% and +1%%: %.6f %.6f\n", log_price[0],
                log_price[1]);

    std::string const path = std::string(argc > 1 ? argv[1] : ".") + "/consumer_hjm.json";
    parameter_markovian_hjm::write_to_json(path, parameter);
    // The file just written is read back at once, so the printed factor count and decay come from
    // the JSON round trip.
    auto const back = parameter_markovian_hjm::read_from_json(path);
    std::printf("read back from %s: %zu factor, decay %.2f\n", path.c_str(), back->number_of_factors(),
                back->decays()(0, 0));
    return 0;
}
