// The Python class randomSettings: the family's random_settings record.
#include <memory>
#include <string>

#include "PythonCore/quviraPythonArgs.h"
#include "PythonCore/quviraPythonErrors.h"
#include "PythonCore/quviraPythonThreads.h"
#include "PythonCore/quviraPythonUtil.h"
#include "Random/random_settings.h"
#include "random_exports.h"

namespace
{
using quvira::random_settings;
using quvira::python::guarded;
using settings_pointer = std::shared_ptr<random_settings const>;

constexpr char const* class_name = "randomSettings";

PyTypeObject settings_class = quvira::python::blank_type();

// The next argument as a randomSettings that holds a record, or null with the Python exception set.
settings_pointer settings_argument(quviraPythonArgs& args, Py_ssize_t index)
{
    auto* holder =
        quviraPythonUtil::GetPointerFromObject<random_settings const>(args.GetNextArg(), class_name, nullptr);
    if (holder == nullptr)
        return nullptr;
    if (!*holder)
        args.RefineArgTypeError(index, class_name);
    return *holder;
}

PyObject* copy_construct(PyObject*, PyObject* arguments)
{
    return guarded([&]() -> PyObject* {
        quviraPythonArgs args(arguments, "random_settings");
        if (!args.CheckArgCount(1))
            return nullptr;
        PyObject* temporary = nullptr;
        auto*     holder = quviraPythonUtil::GetPointerFromObject<random_settings const>(args.GetNextArg(), class_name,
                                                                                      &temporary);
        std::unique_ptr<PyObject, void (*)(PyObject*)> release(temporary, Py_DecRef);
        if (holder == nullptr)
            return nullptr;
        if (!*holder)
        {
            args.RefineArgTypeError(0, class_name);
            return nullptr;
        }
        return quvira::python::create_instance(class_name, std::make_shared<random_settings const>(**holder));
    });
}

// Positional only: three required values, then the optional ones in constructor order.
PyObject* construct(PyTypeObject*, PyObject* arguments, PyObject* keywords)
{
    return guarded([&]() -> PyObject* {
        if (keywords != nullptr && PyDict_GET_SIZE(keywords) > 0)
            return PyErr_Format(PyExc_TypeError, "this function takes no keyword arguments");
        Py_ssize_t const count = PyTuple_GET_SIZE(arguments);
        if (count == 1)
            return copy_construct(nullptr, arguments);
        if (count < 3 || count > 10)
        {
            quviraPythonArgs::ArgCountError(count, "random_settings");
            return nullptr;
        }
        quviraPythonArgs args(arguments, "random_settings");
        size_t seed = 0, paths = 0, dates = 0, brownians = 1, batch_index = 0;
        bool   full_skip = false, use_shift = true, orthogonalization = false;
        int    generator_type = quvira::WELL_19937, device = quvira::CPU;
        auto   enumeration    = [&](char const* name, int& value) {
            bool ok = false;
            int  v  = args.GetArgAsEnum(name, ok);
            value   = ok ? v : value;
            return ok;
        };
        bool const read = args.GetValue(seed) && args.GetValue(paths) && args.GetValue(dates) &&
                          (count < 4 || args.GetValue(brownians)) && (count < 5 || args.GetValue(batch_index)) &&
                          (count < 6 || args.GetValue(full_skip)) &&
                          (count < 7 || enumeration("random_type", generator_type)) &&
                          (count < 8 || args.GetValue(use_shift)) &&
                          (count < 9 || enumeration("device_type", device)) &&
                          (count < 10 || args.GetValue(orthogonalization));
        if (!read)
            return nullptr;
        return quvira::python::create_instance(
            class_name, std::make_shared<random_settings const>(
                            seed, paths, dates, brownians, batch_index, full_skip,
                            static_cast<quvira::random_type>(generator_type), use_shift,
                            static_cast<quvira::device_type>(device), orthogonalization));
    });
}

PyObject* to_text(PyObject* self)
{
    return guarded([&]() -> PyObject* {
        auto* holder = quvira::python::holder_of<random_settings const>(self);
        return quviraPythonArgs::BuildValue(random_settings::json_to_string(holder != nullptr ? *holder : nullptr));
    });
}

using writer = void (*)(std::string const&, settings_pointer const&);
using reader = settings_pointer (*)(std::string const&);

// The file name after the count check: false with the Python exception set. A NUL inside is refused,
// as Python's own open() does, rather than cutting the name short.
bool file_argument(quviraPythonArgs& args, Py_ssize_t count, char const* method, std::string& file)
{
    if (!args.CheckArgCount(count) || !args.GetValue(file))
        return false;
    if (file.find('\0') == std::string::npos)
        return true;
    PyErr_Format(PyExc_ValueError, "%s(): embedded null character in file_name", method);
    return false;
}

// The files are read and written without the interpreter lock: other threads go on meanwhile.
PyObject* write(PyObject* arguments, char const* method, writer function)
{
    return guarded([&]() -> PyObject* {
        quviraPythonArgs args(arguments, method);
        std::string      file;
        if (!file_argument(args, 2, method, file))
            return nullptr;
        settings_pointer const settings = settings_argument(args, 1);
        if (!settings)
            return nullptr;
        quvira::python::without_interpreter_lock([&] { function(file, settings); });
        return quviraPythonArgs::BuildNone();
    });
}

PyObject* read(PyObject* arguments, char const* method, reader function)
{
    return guarded([&]() -> PyObject* {
        quviraPythonArgs args(arguments, method);
        std::string      file;
        if (!file_argument(args, 1, method, file))
            return nullptr;
        settings_pointer settings;
        quvira::python::without_interpreter_lock([&] { settings = function(file); });
        return quvira::python::create_instance(class_name, std::move(settings));
    });
}

// The writer and reader of one persisted form and their method-table entries.
#define QUVIRA_SETTINGS_FORM(form)                                                                             \
    PyObject* write_to_##form(PyObject*, PyObject* args)                                                       \
    {                                                                                                          \
        return write(args, "write_to_" #form, random_settings::write_to_##form);                               \
    }                                                                                                          \
    PyObject* read_from_##form(PyObject*, PyObject* args)                                                      \
    {                                                                                                          \
        return read(args, "read_from_" #form, random_settings::read_from_##form);                              \
    }

#define QUVIRA_SETTINGS_POINTER "std::shared_ptr<quvira::random_settings const>"

#define QUVIRA_SETTINGS_FORM_METHODS(form)                                                                     \
    {"write_to_" #form, write_to_##form, METH_VARARGS | METH_STATIC,                                           \
     "write_to_" #form "(file_name:str, rhs:randomSettings) -> None\n"                                         \
     "C++: static void quvira::random_settings::write_to_" #form "(std::string const& file_name,\n"            \
     "    " QUVIRA_SETTINGS_POINTER " const& rhs)\n\n"},                                                        \
    {"read_from_" #form, read_from_##form, METH_VARARGS | METH_STATIC,                                         \
     "read_from_" #form "(file_name:str) -> randomSettings\n"                                                  \
     "C++: static " QUVIRA_SETTINGS_POINTER "\n"                                                               \
     "    quvira::random_settings::read_from_" #form "(std::string const& file_name)\n\n"}

QUVIRA_SETTINGS_FORM(json)
QUVIRA_SETTINGS_FORM(binary)

PyObject* json_to_string(PyObject*, PyObject* arguments)
{
    return guarded([&]() -> PyObject* {
        quviraPythonArgs args(arguments, "json_to_string");
        if (!args.CheckArgCount(1))
            return nullptr;
        settings_pointer const settings = settings_argument(args, 0);
        return settings ? quviraPythonArgs::BuildValue(random_settings::json_to_string(settings)) : nullptr;
    });
}

void* copy_settings(void const* settings)
{
    return settings == nullptr ? nullptr : new random_settings(*static_cast<random_settings const*>(settings));
}

PyMethodDef methods[] = {
    QUVIRA_SETTINGS_FORM_METHODS(json),
    QUVIRA_SETTINGS_FORM_METHODS(binary),
    {"json_to_string", json_to_string, METH_VARARGS | METH_STATIC,
     "json_to_string(rhs:randomSettings) -> str\n"
     "C++: static std::string quvira::random_settings::json_to_string(\n"
     "    " QUVIRA_SETTINGS_POINTER " const& rhs)\n\n"},
    {nullptr, nullptr, 0, nullptr}};

quvira::python::ConversionCtor const conversions[] = {
    {"random_settings", copy_construct, METH_VARARGS, "@W randomSettings"},
    {nullptr, nullptr, 0, nullptr}};

char const documentation[] =
    "random_settings(seed:int, number_of_paths_per_batch:int,\n"
    "    number_of_simulation_dates:int, number_of_brownians:int=1,\n"
    "    batch_index:int=0, full_skip:bool=False,\n"
    "    generator_type:randomType=..., use_shift:bool=True,\n"
    "    type:deviceType=..., orthogonalization:bool=False)\n"
    "    -> random_settings\n"
    "C++: quvira::random_settings::random_settings(size_t seed,\n"
    "    size_t number_of_paths_per_batch, size_t number_of_simulation_dates,\n"
    "    size_t number_of_brownians=1, size_t batch_index=0, bool full_skip=false,\n"
    "    quvira::random_type generator_type=quvira::WELL_19937, bool use_shift=true,\n"
    "    quvira::device_type type=quvira::CPU, bool orthogonalization=false)\n"
    "random_settings(__a:randomSettings) -> random_settings\n"
    "C++: quvira::random_settings::random_settings(quvira::random_settings const& __a)\n"
    "\nrandom_settings - no description provided.\n\n";
}  // namespace

int PyQUVIRAAddFile_random_settings(PyObject* dict)
{
    quvira::python::init_class_type_of<random_settings const>(settings_class, "quviramodules.Random.randomSettings",
                                                              documentation, construct, methods);
    settings_class.tp_str = to_text;
    return quvira::python::add_class(dict, &settings_class, methods, conversions, copy_settings);
}
