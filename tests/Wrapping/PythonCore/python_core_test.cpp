#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "Core/error.h"
#include "PythonCore/quviraPythonErrors.h"
#include "PythonCore/quviraPythonUtil.h"

// The embedded interpreter is never finalised, so what it keeps at exit is not a leak of ours.
extern "C" char const* __asan_default_options() { return "detect_leaks=0"; }

namespace
{
using namespace quvira::python;

class Interpreter : public testing::Environment
{
public:
    void SetUp() override { Py_InitializeEx(0); }
};
testing::Environment* const interpreter = testing::AddGlobalTestEnvironment(new Interpreter);

// The pending exception's type and text, cleared.
std::pair<PyObject*, std::string> take_error()
{
#if PY_VERSION_HEX >= 0x030C0000
    PyObject* error = PyErr_GetRaisedException();
#else
    PyObject *type_held = nullptr, *error = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type_held, &error, &traceback);
    PyErr_NormalizeException(&type_held, &error, &traceback);
    Py_XDECREF(type_held);
    Py_XDECREF(traceback);
#endif
    if (error == nullptr)
        return {nullptr, ""};
    PyObject*   text = PyObject_Str(error);
    std::string message(text != nullptr ? PyUnicode_AsUTF8(text) : "");
    Py_XDECREF(text);
    PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(error));
    Py_DECREF(error);
    return {type, message};
}

TEST(ErrorTranslation, EveryCppExceptionBecomesAPythonOne)
{
    quvira::Error const file_error({"read_binary", "Serialization/access", 22}, "cannot open file for reading: x");
    quvira::Error const value_error({"random_generator_factory", "Random/random", 31}, "null random settings");
    quvira::Error const parse_error({"read_json", "Serialization/access", 75}, "cannot parse JSON file x.json: bad");
    std::system_error const   system_error(std::make_error_code(std::errc::permission_denied), "open");
    struct translation_case
    {
        std::exception_ptr thrown;
        PyObject*          type;
        std::string        message;
    } const cases[] = {
        {std::make_exception_ptr(file_error), PyExc_OSError, file_error.what()},
        {std::make_exception_ptr(value_error), PyExc_ValueError, value_error.what()},
        {std::make_exception_ptr(parse_error), PyExc_ValueError, parse_error.what()},
        {std::make_exception_ptr(std::bad_alloc()), PyExc_MemoryError, ""},
        {std::make_exception_ptr(nlohmann::json::type_error::create(302, "type must be number", nullptr)),
         PyExc_ValueError, "[json.exception.type_error.302] type must be number"},
        {std::make_exception_ptr(system_error), PyExc_OSError, system_error.what()},
        {std::make_exception_ptr(std::runtime_error("other")), PyExc_RuntimeError, "other"},
        {std::make_exception_ptr(42), PyExc_RuntimeError, "unknown C++ exception"},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(guarded([&]() -> PyObject* { std::rethrow_exception(c.thrown); }), nullptr);
        auto const [type, message] = take_error();
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(message, c.message);
    }
}

// Two wrapped classes holding ints: `target` converts from `source` instances, through a conversion that
// can also be made to fail.
PyTypeObject target_type = blank_type();
PyTypeObject source_type = blank_type();
PyObject*    conversion_error = nullptr;

PyObject* convert_to_target(PyObject*, PyObject* arguments)
{
    if (conversion_error != nullptr)
        return PyErr_Format(conversion_error, "conversion failed");
    int const value = **holder_of<int>(PyTuple_GET_ITEM(arguments, 0));
    return create_instance("target", std::make_shared<int>(value + 1));
}

ConversionCtor const conversions[] = {{"target", convert_to_target, METH_VARARGS, "@W source"},
                                      {nullptr, nullptr, 0, nullptr}};

class WrappedObjects : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        PyObject* dict = PyDict_New();
        init_class_type_of<int>(target_type, "quviratest.target", "", new_not_instantiable, nullptr);
        init_class_type_of<int>(source_type, "quviratest.source", "", new_not_instantiable, nullptr);
        ASSERT_EQ(add_class(dict, &target_type, nullptr, conversions, nullptr), 0);
        ASSERT_EQ(add_class(dict, &source_type, nullptr, nullptr, nullptr), 0);
        Py_DECREF(dict);
    }
    void TearDown() override
    {
        conversion_error = nullptr;
        EXPECT_EQ(PyErr_Occurred(), nullptr);
    }
};

TEST_F(WrappedObjects, PointerFromAnInstanceOrThroughAConversion)
{
    PyObject* target = create_instance("target", std::make_shared<int>(7));
    PyObject* source = create_instance("source", std::make_shared<int>(3));
    ASSERT_NE(target, nullptr);
    ASSERT_NE(source, nullptr);

    EXPECT_EQ(quviraPythonUtil::GetPointerFromObject<int>(target, "target", nullptr), holder_of<int>(target));

    PyObject* temporary = nullptr;
    auto*     converted = quviraPythonUtil::GetPointerFromObject<int>(source, "target", &temporary);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(**converted, 4);
    EXPECT_EQ(converted, holder_of<int>(temporary));
    Py_DECREF(temporary);
    Py_DECREF(target);
    Py_DECREF(source);
}

TEST_F(WrappedObjects, RefusalsNameTheClasses)
{
    PyObject* source = create_instance("source", std::make_shared<int>(3));
    PyObject* number = PyLong_FromLong(5);
    struct refusal_case
    {
        PyObject*   object;
        PyObject*   conversion_error;
        PyObject*   type;
        std::string message;
    } const cases[] = {
        {source, nullptr, PyExc_TypeError, "cannot pass source as a non-const target reference"},
        {number, nullptr, PyExc_TypeError, "method requires a target, a int was provided."},
        // A TypeError of the conversion gives way to the plain refusal; any other error stays.
        {source, PyExc_TypeError, PyExc_TypeError, "method requires a target, a source was provided."},
        {source, PyExc_KeyError, PyExc_KeyError, "'conversion failed'"},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.message);
        conversion_error = c.conversion_error;
        EXPECT_EQ(quviraPythonUtil::GetPointerFromObject<int>(c.object, "target", nullptr), nullptr);
        auto const [type, message] = take_error();
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(message, c.message);
    }
    Py_DECREF(number);
    Py_DECREF(source);
}

TEST_F(WrappedObjects, UnknownClassIsAValueError)
{
    EXPECT_EQ(create_instance("unknown", std::make_shared<int>(1)), nullptr);
    auto const [type, message] = take_error();
    EXPECT_EQ(type, PyExc_ValueError);
    EXPECT_EQ(message, "cannot create object of unknown type \"unknown\"");
}

TEST_F(WrappedObjects, RegisteringAgainKeepsTheRecordOfLiveInstances)
{
    PyObject* target = create_instance("target", std::make_shared<int>(1));
    ASSERT_NE(target, nullptr);
    PyObject* dict = PyDict_New();
    ASSERT_EQ(add_class(dict, &target_type, nullptr, conversions, nullptr), 0);
    EXPECT_EQ(reinterpret_cast<PyQUVIRAObject*>(target)->info, PyQUVIRAObject_find("target"));
    EXPECT_EQ(reinterpret_cast<PyQUVIRAObject*>(target)->info->name, "target");
    Py_DECREF(dict);
    Py_DECREF(target);
}
}  // namespace
