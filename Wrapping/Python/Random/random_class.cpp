// The Python class random: a generator made by random.random_generator_factory.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <mutex>

#include "PythonCore/quviraPythonArgs.h"
#include "PythonCore/quviraPythonErrors.h"
#include "PythonCore/quviraPythonThreads.h"
#include "PythonCore/quviraPythonUtil.h"
#include "Random/random.h"
#include "random_exports.h"

namespace
{
using quvira::python::guarded;
using generator_holder = std::shared_ptr<quvira::random>;
using draw_function    = void (quvira::random::*)(double*, size_t, size_t);

PyTypeObject random_class = quvira::python::blank_type();

// Draws run without the interpreter lock, so two Python threads may reach one generator at once: a lock
// picked by the generator's address keeps them apart, held for a whole call so that each call's values
// follow on from one another.
std::mutex& lock_of(quvira::random const* generator)
{
    static std::array<std::mutex, 64> locks;
    return locks[std::hash<quvira::random const*>{}(generator) % locks.size()];
}

// Runs `work` on the generator without the interpreter lock, holding the generator's lock. The shared
// pointer is held meanwhile, so that another thread dropping the Python object cannot end it. The lock
// is taken without the interpreter lock, so that a thread holding it can always take the interpreter
// lock back.
template <class Work>
void with_generator(generator_holder generator, Work&& work)
{
    quvira::python::without_interpreter_lock([&] {
        std::lock_guard<std::mutex> const guard(lock_of(generator.get()));
        work(*generator);
    });
}

// Long draws go in pieces of this many values with a look at pending signals between them, so that
// Ctrl-C ends them with KeyboardInterrupt (the generator then stands where the last piece left it).
constexpr size_t draw_piece = size_t{1} << 18;

// The receiver's generator, or null with the Python exception set.
generator_holder* receiver(quviraPythonArgs& args)
{
    PyObject* self = args.GetSelfFromFirstArg();
    if (self == nullptr)
        return nullptr;
    auto* holder = quviraPythonUtil::GetPointerFromObject<quvira::random>(self, "random", nullptr);
    if (holder != nullptr && !*holder)
    {
        PyErr_SetString(PyExc_ValueError, "this random holds no generator");
        return nullptr;
    }
    return holder;
}

// uniforms and gaussians: the list is read, drawn into and written back in place when a value changed.
PyObject* draw(PyObject* self, PyObject* arguments, char const* method, draw_function function)
{
    return guarded([&]() -> PyObject* {
        quviraPythonArgs args(self, arguments, method);
        auto*            generator = receiver(args);
        if (generator == nullptr)
            return nullptr;
        if (!args.CheckArgCount(3))
            return nullptr;
        Py_ssize_t const length = args.GetArgSize(0);
        if (length < 0)
            return nullptr;
        size_t const n      = static_cast<size_t>(length);
        auto         buffer = quviraPythonArgs::Array<double>(2 * n);
        size_t       size = 0, discard_count = 0;
        if (!args.GetArray(buffer.data(), n) || !args.GetValue(size) || !args.GetValue(discard_count))
            return nullptr;
        if (size > n)
            return PyErr_Format(PyExc_ValueError, "%s(): size %zu exceeds the length %zu of the output list", method,
                                size, n);
        std::copy_n(buffer.begin(), n, buffer.begin() + static_cast<std::ptrdiff_t>(n));
        bool interrupted = false;
        with_generator(*generator, [&](quvira::random& g) {
            for (size_t done = 0; !interrupted && (done == 0 || done < size); done += draw_piece)
            {
                (g.*function)(buffer.data() + done, std::min(draw_piece, size - done), done == 0 ? discard_count : 0);
                interrupted = quvira::python::signal_raised();
            }
        });
        if (interrupted)
            return nullptr;
        if (n > 0 && std::memcmp(buffer.data(), buffer.data() + n, n * sizeof(double)) != 0 && !PyErr_Occurred() &&
            !args.SetArray(0, buffer.data(), n))
            return nullptr;
        return PyErr_Occurred() ? nullptr : quviraPythonArgs::BuildNone();
    });
}

PyObject* uniforms(PyObject* self, PyObject* args) { return draw(self, args, "uniforms", &quvira::random::uniforms); }
PyObject* gaussians(PyObject* self, PyObject* args)
{
    return draw(self, args, "gaussians", &quvira::random::gaussians);
}

PyObject* discard(PyObject* self, PyObject* arguments)
{
    return guarded([&]() -> PyObject* {
        quviraPythonArgs args(self, arguments, "discard");
        auto*            generator = receiver(args);
        if (generator == nullptr)
            return nullptr;
        if (!args.CheckArgCount(1))
            return nullptr;
        size_t discard_count = 0;
        if (!args.GetValue(discard_count))
            return nullptr;
        with_generator(*generator, [&](quvira::random& g) { g.discard(discard_count); });
        return PyErr_CheckSignals() != 0 ? nullptr : quviraPythonArgs::BuildNone();
    });
}

// The statics take a random_type first: the count checked, then that argument, or -1 with the Python
// exception set.
int leading_type(quviraPythonArgs& args, Py_ssize_t count)
{
    bool      ok   = false;
    int const type = args.CheckArgCount(count) ? args.GetArgAsEnum("random_type", ok) : 0;
    return ok ? type : -1;
}

PyObject* random_generator_factory(PyObject*, PyObject* arguments)
{
    return guarded([&]() -> PyObject* {
        quviraPythonArgs args(arguments, "random_generator_factory");
        int const        type = leading_type(args, 2);
        if (type < 0)
            return nullptr;
        auto* settings = quviraPythonUtil::GetPointerFromObject<quvira::random_settings>(args.GetNextArg(),
                                                                                        "randomSettings", nullptr);
        if (settings == nullptr)
            return nullptr;
        if (!*settings)
        {
            args.RefineArgTypeError(1, "randomSettings");
            return nullptr;
        }
        auto generator = quvira::random::random_generator_factory(static_cast<quvira::random_type>(type), *settings);
        if (!generator)
            return PyErr_Format(PyExc_ValueError, "random_generator_factory(): no generator of type %d", type);
        return quvira::python::create_instance("random", std::move(generator));
    });
}

PyObject* generate_upfront_onley(PyObject*, PyObject* arguments)
{
    return guarded([&]() -> PyObject* {
        quviraPythonArgs args(arguments, "generate_upfront_onley");
        int const        type = leading_type(args, 1);
        if (type < 0)
            return nullptr;
        auto const kind = static_cast<quvira::random_type>(type);
        return quviraPythonArgs::BuildValue(quvira::random::generate_upfront_onley(kind));
    });
}

PyMethodDef methods[] = {
    {"uniforms", uniforms, METH_VARARGS,
     "uniforms(self, output:[float, ...], size:int, discard_count:int)\n    -> None\n"
     "C++: void quvira::random::uniforms(double* output, size_t size,\n    size_t discard_count)\n\n"},
    {"discard", discard, METH_VARARGS,
     "discard(self, discard_count:int) -> None\n"
     "C++: void quvira::random::discard(size_t discard_count)\n\n"},
    {"gaussians", gaussians, METH_VARARGS,
     "gaussians(self, output:[float, ...], size:int, discard_count:int)\n-> None\n"
     "C++: void quvira::random::gaussians(double* output, size_t size,\n    size_t discard_count)\n\n"},
    {"random_generator_factory", random_generator_factory, METH_VARARGS | METH_STATIC,
     "random_generator_factory(generator_type:randomType,\n    config:randomSettings) -> random\n"
     "C++: static std::shared_ptr<quvira::random> quvira::random::random_generator_factory(\n"
     "    quvira::random_type generator_type,\n"
     "    std::shared_ptr<quvira::random_settings const> const& config)\n\n"},
    {"generate_upfront_onley", generate_upfront_onley, METH_VARARGS | METH_STATIC,
     "generate_upfront_onley(type:randomType) -> bool\n"
     "C++: static bool quvira::random::generate_upfront_onley(quvira::random_type type)\n\n"},
    {nullptr, nullptr, 0, nullptr}};
}  // namespace

int PyQUVIRAAddFile_random(PyObject* dict)
{
    quvira::python::init_class_type_of<quvira::random>(random_class, "quviramodules.Random.random",
                                                       "random - no description provided.\n\n",
                                                       quvira::python::new_not_instantiable, methods);
    return quvira::python::add_class(dict, &random_class, methods, nullptr, nullptr);
}
