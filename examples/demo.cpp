#include <iostream>
#include <string>

#include "calibration_demo.h"
#include "cheyette_calibration_demo.h"
#include "cheyette_demo.h"
#include "credit_demo.h"
#include "hjm_demo.h"
#include "hybrid_demo.h"
#include "lognormal_demo.h"
#include "pde_demo.h"
#include "persistence_demo.h"
#include "random_demo.h"
#include "short_rate_demo.h"
#include "simulation_demo.h"
#include "spread_option_demo.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

// Runs each topic's demo in turn on the records under examples/data (or the folder given as first argument).
int main(int argc, char** argv)
{
    std::string const data = argc > 1 ? argv[1] : ZIV_EXAMPLES_DATA;
    try
    {
        quvira::demo::persistence_demo(data, std::cout);
        std::cout << "\n";
        auto const parameter = quvira::parameter_markovian_hjm::read_from_json(data + "/parameter_markovian_hjm.json");
        auto const config    = quvira::random_config::read_from_json(data + "/random_config.json");
        run_hjm_demo(*parameter, *config, std::cout);
        std::cout << "\n";
        run_hybrid_demo(*parameter, data + "/equity_variances.json", std::cout);
        std::cout << "\n";
        run_calibration_demo(data, std::cout);
        std::cout << "\n";
        run_simulation_demo(data, std::cout);
        std::cout << "\n";
        run_spread_option_demo(data, std::cout);
        std::cout << "\n";
        run_pde_demo(data, std::cout);
        std::cout << "\n";
        run_credit_demo(data, std::cout);
        std::cout << "\n";
        run_random_demo(data, std::cout);
        std::cout << "\n";
        run_short_rate_demo(data, std::cout);
        std::cout << "\n";
        run_cheyette_demo(data, std::cout);
        std::cout << "\n";
        run_cheyette_calibration_demo(data, std::cout);
        std::cout << "\n";
        run_lognormal_demo(data, std::cout);
    }
    catch (std::exception const& e)
    {
        std::cerr << "demo failed: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
