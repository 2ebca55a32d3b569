# ziv_add_benchmark(NAME <name> SOURCES <files...> LIBS <targets...>)
function(ziv_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# ziv_benchmark_yardstick_quantlib(<target>): QuantLib (Debian libquantlib0-dev) as a benchmark's yardstick only,
# with ZIV_HAVE_QUANTLIB defined; the benchmark builds without it when it is not installed.
function(ziv_benchmark_yardstick_quantlib target)
  find_path(ZIV_QUANTLIB_INCLUDE_DIR ql/quantlib.hpp)
  find_library(ZIV_QUANTLIB_LIBRARY QuantLib)
  if(ZIV_QUANTLIB_INCLUDE_DIR AND ZIV_QUANTLIB_LIBRARY)
    target_compile_definitions(${target} PRIVATE ZIV_HAVE_QUANTLIB)
    target_include_directories(${target} SYSTEM PRIVATE ${ZIV_QUANTLIB_INCLUDE_DIR})
    target_link_libraries(${target} PRIVATE ${ZIV_QUANTLIB_LIBRARY})
  endif()
endfunction()
