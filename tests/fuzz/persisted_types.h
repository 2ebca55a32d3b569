#pragma once

#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Core/error.h"
#include "Zivuzevad/calibration/settings/calibration_black_karasinski_settings.h"
#include "Zivuzevad/calibration/settings/calibration_cheyette_settings.h"
#include "Zivuzevad/calibration/settings/calibration_hjm_settings.h"
#include "Zivuzevad/calibration/settings/calibration_ir_targets_configuration.h"
#include "Zivuzevad/change_of_measure/measure.h"
#include "Zivuzevad/change_of_measure/measure_id.h"
#include "Zivuzevad/common/correlation_manager.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"
#include "Zivuzevad/parameters/parameter_extended_cir.h"
#include "Zivuzevad/parameters/parameter_lognormal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"
#include "Zivuzevad/diffusion/credit/id/diffusion_credit_id.h"
#include "Zivuzevad/diffusion/equity/id/diffusion_equity_id.h"
#include "Zivuzevad/diffusion/fx/id/diffusion_fx_id.h"
#include "Zivuzevad/diffusion/ir/id/diffusion_ir_id.h"

namespace quvira::fuzz
{
template <class T>
struct type_tag
{
    using type = T;
};

// Calls f(type_tag<T>{}) for every class with persistence statics.
template <class F>
void for_each_persisted_type(F&& f)
{
    f(type_tag<calibration_black_karasinski_settings>{});
    f(type_tag<calibration_cheyette_settings>{});
    f(type_tag<calibration_hjm_settings>{});
    f(type_tag<calibration_ir_targets_configuration>{});
    f(type_tag<measure_id>{});
    f(type_tag<measure>{});
    f(type_tag<correlation_manager>{});
    f(type_tag<random_config>{});
    f(type_tag<parameter_markovian_hjm>{});
    f(type_tag<parameter_black_karasinski>{});
    f(type_tag<parameter_cheyette>{});
    f(type_tag<parameter_extended_cir>{});
    f(type_tag<parameter_lognormal>{});
    f(type_tag<diffusion_ir_id>{});
    f(type_tag<diffusion_credit_id>{});
    f(type_tag<diffusion_equity_id>{});
    f(type_tag<diffusion_fx_id>{});
}

// A scratch file of this process (fuzzers may run as several processes).
inline std::string scratch_path(std::string const& name)
{
    return "/tmp/ziv_fuzz_" + std::to_string(getpid()) + "_" + name;
}

inline void write_file(std::string const& path, std::string_view content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(content.data(), std::streamsize(content.size()));
}
// Whether applying `pass` repeatedly from `first` reaches a value that `pass` keeps, within as many
// passes as records nest deep.
template <class V, class Pass>
bool settles(V first, Pass const& pass)
{
    for (int i = 0; i < 6; ++i)
    {
        auto next = pass(first);
        if (next == first)
            return true;
        first = std::move(next);
    }
    return false;
}
}  // namespace quvira::fuzz
