#include "persistence_demo.h"

#include <vector>

#include "Zivuzevad/calibration/settings/calibration_hjm_settings.h"
#include "Zivuzevad/calibration/settings/calibration_ir_targets_configuration.h"
#include "Zivuzevad/change_of_measure/measure.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira::demo
{
namespace
{
template <class T>
void print_list(std::ostream& out, std::vector<T> const& values)
{
    out << "[";
    for (size_t i = 0; i < values.size(); ++i)
        out << (i ? ", " : "") << values[i];
    out << "]";
}

void print_rows(std::ostream& out, char const* title, matrix<double> const& m, std::vector<datetime> const& dates)
{
    out << "  " << title << ":\n";
    for (size_t r = 0; r < m.rows(); ++r)
    {
        out << "    " << (r < dates.size() ? dates[r].to_string() : std::string("          ")) << "  ";
        std::vector<double> row;
        for (size_t c = 0; c < m.columns(); ++c)
            row.push_back(m(r, c));
        print_list(out, row);
        out << "\n";
    }
}

char const* model_type_name(parameter_markovian_hjm_type type)
{
    switch (type)
    {
    case MEAN_REVERSION_SPEED: return "MEAN_REVERSION_SPEED";
    case PIECEWISE_DECAY: return "PIECEWISE_DECAY";
    }
    return "other (no decay)";
}

char const* day_count_name(day_count_convention_type type)
{
    return type == ACT_365F ? "ACT_365F" : "unknown";
}

char const* generator_name(random_type type)
{
    switch (type)
    {
    case SOBOL: return "SOBOL";
    case SOBOL_BROWNIAN_BRIDGE: return "SOBOL_BROWNIAN_BRIDGE";
    case WELL_19937: return "WELL_19937";
    case WELL_44497: return "WELL_44497";
    case MERSENNE_TWISTER: return "MERSENNE_TWISTER";
    }
    return "unknown";
}

void print_parameters(std::ostream& out, parameter_markovian_hjm const& p)
{
    out << "Markovian HJM parameters: " << p.number_of_factors() << " factors, model type "
        << model_type_name(p.model_type())
        << ", " << p.state_parameters_size() << " state parameters\n";
    print_rows(out, "decays", p.decays(), p.decays_dates());
    print_rows(out, "volatilities", p.volatilities(), p.volatilities_dates());
    print_rows(out, "correlation", p.correlation(), {});
    if (auto const& dc = p.day_convention())
    {
        out << "  day count " << day_count_name(dc->type());
        if (dc->calendar())
            out << ", calendar with weekends " << (dc->calendar()->use_weekends() ? "on" : "off") << " and "
                << dc->calendar()->dates().size() << " holidays";
        out << "\n";
    }
}

void print_settings(std::ostream& out, calibration_hjm_settings const& s)
{
    out << "HJM calibration settings: " << s.number_of_factors() << " factors, volatility bounds ";
    print_list(out, s.volatility_bounds());
    out << ", decay bounds ";
    print_list(out, s.decay_bounds());
    out << ", tolerance " << s.tolerance() << ", at most " << s.max_iterations() << " iterations, regularisation "
        << (s.regularization_flag() ? "on" : "off") << " (" << s.regularization_factor() << "), AAD Jacobian "
        << (s.jacobian_with_aad_flag() ? "on" : "off") << "\n";
}

void print_targets(std::ostream& out, calibration_ir_targets_configuration const& t)
{
    std::vector<std::string> expiries, cms;
    for (auto const& e : t.expiries())
        expiries.push_back(e.to_string());
    for (auto const& c : t.cms_tenors())
        cms.push_back(c.to_string());
    out << "Calibration targets: frequency " << t.frequency().to_string() << ", expiries ";
    print_list(out, expiries);
    out << ", co-terminal " << t.coterminal().to_string() << ", CMS tenors ";
    print_list(out, cms);
    out << "\n  strikes per target:";
    for (auto const& row : t.strikes())
    {
        out << " ";
        print_list(out, row);
    }
    out << "\n  caplets " << (t.include_caplets() ? "in" : "out") << ", co-terminal "
        << (t.include_coterminal() ? "in" : "out") << ", CMS " << (t.include_cms() ? "in" : "out") << "\n";
}

void print_random(std::ostream& out, random_config const& r)
{
    auto const s = r.settings();
    out << "Random configuration: main generator " << generator_name(r.main_generator_type()) << ", seed " << s->seed() << ", "
        << s->number_of_paths_per_batch() << " paths per batch, " << s->number_of_simulation_dates() << " dates, "
        << s->number_of_brownians() << " Brownian motions\n";
}
}  // namespace

void persistence_demo(std::string const& data_dir, std::ostream& out)
{
    auto const path = [&](char const* name) { return data_dir + "/" + name + ".json"; };
    print_parameters(out, *parameter_markovian_hjm::read_from_json(path("parameter_markovian_hjm")));
    print_settings(out, *calibration_hjm_settings::read_from_json(path("calibration_hjm_settings")));
    print_targets(out, *calibration_ir_targets_configuration::read_from_json(path("calibration_ir_targets_configuration")));
    print_random(out, *random_config::read_from_json(path("random_config")));
    out << "Pricing measure: numeraire curve " << measure::read_from_json(path("measure"))->id()->to_string() << "\n";
}
}  // namespace quvira::demo
