// The models hold their parameter set (and, but for the HJM model, their dates) by address: built from a
// temporary they would read freed memory, so such a construction must not compile.
#include <type_traits>
#include <vector>

#include "Zivuzevad/models/model_black_karasinski.h"
#include "Zivuzevad/models/model_cheyette.h"
#include "Zivuzevad/models/model_extended_cir.h"
#include "Zivuzevad/models/model_lognormal.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"
#include "Zivuzevad/parameters/parameter_extended_cir.h"
#include "Zivuzevad/parameters/parameter_lognormal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace
{
using namespace quvira;
using dates = std::vector<datetime>;

template <class Model, class Parameter, class... Flags>
constexpr bool lvalues_only()
{
    return std::is_constructible_v<Model, Parameter const&, datetime const&, dates const&, Flags...> &&
           !std::is_constructible_v<Model, Parameter&&, datetime const&, dates const&, Flags...> &&
           !std::is_constructible_v<Model, Parameter const&, datetime const&, dates&&, Flags...> &&
           !std::is_constructible_v<Model, Parameter&&, datetime const&, dates&&, Flags...>;
}

static_assert(std::is_constructible_v<model_markovian_hjm, parameter_markovian_hjm const&, datetime, dates, bool, dates>);
static_assert(!std::is_constructible_v<model_markovian_hjm, parameter_markovian_hjm&&, datetime, dates, bool, dates>);
// The HJM model copies its dates, so temporaries are fine there.
static_assert(std::is_constructible_v<model_markovian_hjm, parameter_markovian_hjm const&, datetime, dates&&, bool, dates&&>);
static_assert(lvalues_only<model_extended_cir, parameter_extended_cir, bool>());
static_assert(lvalues_only<model_black_karasinski, parameter_black_karasinski, bool>());
static_assert(lvalues_only<model_cheyette, parameter_cheyette, bool, bool>());
static_assert(lvalues_only<model_lognormal, parameter_lognormal>());
}  // namespace
