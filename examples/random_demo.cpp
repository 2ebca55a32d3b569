#include "random_demo.h"

#include <chrono>
#include <iomanip>
#include <limits>
#include <vector>

#include "Core/error.h"
#include "Random/random.h"
#include "Zivuzevad/common/random_config.h"

namespace
{
using namespace quvira;
using clock_type = std::chrono::steady_clock;

char const* const names[] = {"SOBOL", "SOBOL_BROWNIAN_BRIDGE", "WELL_19937", "WELL_44497", "MERSENNE_TWISTER"};

double seconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

std::shared_ptr<quvira::random> make(random_type type, random_settings const& settings)
{
    return quvira::random::random_generator_factory(type, std::make_shared<random_settings const>(settings));
}
}  // namespace

void run_random_demo(std::string const& data, std::ostream& out)
{
    auto const          settings = *random_config::read_from_json(data + "/random_config.json")->settings();
    size_t const        batch    = settings.number_of_paths_per_batch() * settings.number_of_simulation_dates() *
                           settings.number_of_brownians();
    std::vector<double> values(batch);
    out << "random numbers, one batch of " << batch << " draws (" << settings.number_of_paths_per_batch()
        << " paths x " << settings.number_of_simulation_dates() << " dates x " << settings.number_of_brownians()
        << " Brownians), millions per second:\n"
        << "  generator               uniforms  gaussians\n"
        << std::fixed << std::setprecision(0);
    for (int type = SOBOL; type <= MERSENNE_TWISTER; ++type)
    {
        auto const kind = static_cast<random_type>(type);
        auto       rate = [&](bool gaussian) {
            auto const generator = make(kind, settings);
            generator->uniforms(values.data(), batch, 0);  // the buffer's pages touched, tables built
            auto const start = clock_type::now();
            if (gaussian)
                generator->gaussians(values.data(), batch, 0);
            else
                generator->uniforms(values.data(), batch, 0);
            return double(batch) / seconds_since(start) / 1e6;
        };
        out << "  " << std::left << std::setw(22) << names[type] << std::right << std::setw(10) << rate(false)
            << std::setw(11) << rate(true) << "\n";
    }

    out << "skipping draws by jumping ahead:\n" << std::setprecision(2);
    for (int type = WELL_19937; type <= MERSENNE_TWISTER; ++type)
    {
        auto const kind = static_cast<random_type>(type);
        auto       far  = make(kind, settings);
        auto const start = clock_type::now();
        far->discard(1000000000000ULL);
        double const elapsed = seconds_since(start);

        // A jump of 10^6 lands where drawing 10^6 lands.
        auto jumped = make(kind, settings), drawn = make(kind, settings);
        std::vector<double> skipped(1000000), a(4), b(4);
        drawn->uniforms(skipped.data(), skipped.size(), 0);
        drawn->uniforms(a.data(), a.size(), 0);
        jumped->uniforms(b.data(), b.size(), skipped.size());
        out << "  " << std::left << std::setw(22) << names[type] << std::right << " 10^12 draws in "
            << elapsed * 1e3 << " ms; after 10^6 draws the next ones " << (a == b ? "agree" : "DIFFER")
            << " with a jump\n";
    }

    auto sobol = make(SOBOL, settings);
    try
    {
        sobol->discard(std::numeric_limits<size_t>::max());
        sobol->discard(1);
        out << "  Sobol: a skip past the end of the sequence was not refused\n";
    }
    catch (Error const& e)
    {
        out << "  Sobol: a skip past the end is refused: " << e.message() << "\n";
    }
}
