# `cmake --install <build> [--prefix <dir>]`: the libraries, their headers and a package configuration,
# so that a consumer writes find_package(Zivuzevad) and links Zivuzevad::Zivuzevad, which brings the
# family libraries along; and the Python package quviramodules.
# Only libZivuzevad goes straight into <prefix>/lib: the family libraries (whose short names, libCore or
# libMath, other software uses too) go to <prefix>/lib/zivuzevad, and every header below
# <prefix>/include/zivuzevad, where nothing else can collide with them.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ziv_family_libraries Core Util Math Vectorization Serialization Random Market PDE Instrument)
set(ziv_installed_family "")
foreach(lib ${ziv_family_libraries})
  if(TARGET ${lib})
    list(APPEND ziv_installed_family ${lib})
  endif()
endforeach()
set(ziv_installed_libraries Zivuzevad ${ziv_installed_family})
set(ziv_private_libdir ${CMAKE_INSTALL_LIBDIR}/zivuzevad)
set(ziv_include_root ${CMAKE_INSTALL_INCLUDEDIR}/zivuzevad)

# Installed binaries find their libraries next to themselves or in the prefix's library folders.
set(ziv_install_rpath "$ORIGIN;$ORIGIN/zivuzevad;${CMAKE_INSTALL_FULL_LIBDIR};${CMAKE_INSTALL_FULL_LIBDIR}/zivuzevad")

# The folders the targets name for their headers hold in the source tree; installed, every header sits
# below <prefix>/include/zivuzevad under the same relative path. The headers are C++20, and say so to
# whoever compiles them.
foreach(target ${ziv_installed_libraries})
  get_target_property(directories ${target} INTERFACE_INCLUDE_DIRECTORIES)
  set(wrapped "")
  foreach(directory ${directories})
    list(APPEND wrapped "$<BUILD_INTERFACE:${directory}>")
  endforeach()
  list(APPEND wrapped "$<INSTALL_INTERFACE:${ziv_include_root}>")
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${wrapped}"
                                             INSTALL_RPATH "${ziv_install_rpath}"
                                             VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  target_compile_features(${target} PUBLIC cxx_std_20)
endforeach()

install(TARGETS Zivuzevad EXPORT ZivuzevadTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${ziv_installed_family} EXPORT ZivuzevadTargets
        LIBRARY DESTINATION ${ziv_private_libdir}
        ARCHIVE DESTINATION ${ziv_private_libdir}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Zivuzevad/ DESTINATION ${ziv_include_root}/Zivuzevad
        FILES_MATCHING PATTERN "*.h")
foreach(lib ${ziv_installed_family})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/family/${lib}/ DESTINATION ${ziv_include_root}/${lib}
          FILES_MATCHING PATTERN "*.h")
endforeach()

set(ziv_config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Zivuzevad)
install(EXPORT ZivuzevadTargets NAMESPACE Zivuzevad:: DESTINATION ${ziv_config_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZivuzevadConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/ZivuzevadConfig.cmake INSTALL_DESTINATION ${ziv_config_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/ZivuzevadConfigVersion.cmake VERSION ${PROJECT_VERSION}
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/ZivuzevadConfig.cmake ${CMAKE_BINARY_DIR}/ZivuzevadConfigVersion.cmake
        DESTINATION ${ziv_config_dir})

# The Python package: by default below the prefix (<prefix>/lib/python3.X/site-packages); give
# ZIV_PYTHON_INSTALL_DIR the interpreter's own site-packages to install it there.
get_property(ziv_python GLOBAL PROPERTY ZIV_PYTHON_EXECUTABLE)
if(ziv_python AND TARGET quviraWrappingPythonCore)
  execute_process(COMMAND ${ziv_python} -c "import sys; print('%d.%d' % sys.version_info[:2])"
                  OUTPUT_VARIABLE ziv_python_version OUTPUT_STRIP_TRAILING_WHITESPACE)
  # For scripts that check the installed package with the interpreter it was built for.
  file(WRITE ${CMAKE_BINARY_DIR}/python-interpreter ${ziv_python})
  set(ZIV_PYTHON_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/python${ziv_python_version}/site-packages
      CACHE PATH "Where `cmake --install` puts the Python package quviramodules (relative: below the prefix)")
  set_target_properties(quviraWrappingPythonCore PROPERTIES INSTALL_RPATH "${ziv_install_rpath}"
                        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  install(TARGETS quviraWrappingPythonCore LIBRARY DESTINATION ${ziv_private_libdir})
  get_property(ziv_python_root GLOBAL PROPERTY ZIV_PYTHON_ROOT)
  install(FILES ${ziv_python_root}/quviramodules/__init__.py DESTINATION ${ZIV_PYTHON_INSTALL_DIR}/quviramodules)
  foreach(module Core Math Vectorization Random)
    if(TARGET py_${module})
      set_target_properties(py_${module} PROPERTIES INSTALL_RPATH "${CMAKE_INSTALL_FULL_LIBDIR}/zivuzevad")
      install(TARGETS py_${module} LIBRARY DESTINATION ${ZIV_PYTHON_INSTALL_DIR}/quviramodules)
    endif()
  endforeach()
endif()
