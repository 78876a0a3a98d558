# The XML parser: Debian's expat, one version for both builds. The native builds link the system's
# library (libexpat1-dev); the MinGW build compiles the sources of the same Debian version as a
# static library, from /usr/src/expat-<version>, where scripts/setup.sh unpacks Debian's source
# package. Gives the target mapweld_expat and MAPWELD_EXPAT_VERSION (the upstream version, such
# as 2.5.0), which a test checks against the library the programs run with.
find_program(MAPWELD_DPKG_QUERY dpkg-query)
set(MAPWELD_EXPAT_DEBIAN_VERSION "")
if(MAPWELD_DPKG_QUERY)
  execute_process(COMMAND ${MAPWELD_DPKG_QUERY} -W -f=\${Version} libexpat1-dev
    OUTPUT_VARIABLE MAPWELD_EXPAT_DEBIAN_VERSION ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

add_library(mapweld_expat INTERFACE)
if(CMAKE_CROSSCOMPILING)
  if(NOT MAPWELD_EXPAT_DEBIAN_VERSION)
    message(FATAL_ERROR "Debian's libexpat1-dev is not installed: scripts/setup.sh installs it "
                        "and fetches the same version's sources for this build.")
  endif()
  set(MAPWELD_EXPAT_SOURCE /usr/src/expat-${MAPWELD_EXPAT_DEBIAN_VERSION}/expat)
  if(NOT EXISTS ${MAPWELD_EXPAT_SOURCE}/lib/xmlparse.c)
    message(FATAL_ERROR "Debian's expat ${MAPWELD_EXPAT_DEBIAN_VERSION} sources are not in "
                        "${MAPWELD_EXPAT_SOURCE}: scripts/setup.sh fetches them.")
  endif()
  # Its three sources, configured as Debian's own build configures them (parameter entities,
  # namespaces and general entities with their memory accounting, which Debian's security fixes
  # test as XML_DTD == 1 and XML_GE == 1), in a header written into the build folder; Windows
  # gives the hash salt (rand_s). The library's own warnings are not ours to fix.
  enable_language(C)
  set(MAPWELD_EXPAT_CONFIG ${CMAKE_BINARY_DIR}/expat-config)
  file(WRITE ${MAPWELD_EXPAT_CONFIG}/expat_config.h.in
    "/* Written by mapweld's cmake/expat.cmake for Debian's expat @MAPWELD_EXPAT_DEBIAN_VERSION@. */\n"
    "#ifndef EXPAT_CONFIG_H\n#define EXPAT_CONFIG_H 1\n"
    "#define BYTEORDER 1234\n#define HAVE_STDINT_H 1\n#define HAVE_STDLIB_H 1\n"
    "#define HAVE_STRING_H 1\n#define HAVE_MEMORY_H 1\n#define HAVE_INTTYPES_H 1\n"
    "#define STDC_HEADERS 1\n#define XML_CONTEXT_BYTES 1024\n#define XML_DTD 1\n"
    "#define XML_NS 1\n#define XML_GE 1\n#endif\n")
  configure_file(${MAPWELD_EXPAT_CONFIG}/expat_config.h.in ${MAPWELD_EXPAT_CONFIG}/expat_config.h
    @ONLY)
  set(lib ${MAPWELD_EXPAT_SOURCE}/lib)
  add_library(mapweld_expat_static STATIC ${lib}/xmlparse.c ${lib}/xmltok.c ${lib}/xmlrole.c)
  target_include_directories(mapweld_expat_static PRIVATE ${MAPWELD_EXPAT_CONFIG}
    INTERFACE ${lib})
  target_compile_definitions(mapweld_expat_static PUBLIC XML_STATIC)
  target_compile_options(mapweld_expat_static PRIVATE -w)
  target_link_libraries(mapweld_expat INTERFACE mapweld_expat_static)
  message(STATUS "expat: Debian's ${MAPWELD_EXPAT_DEBIAN_VERSION}, compiled from "
                 "${MAPWELD_EXPAT_SOURCE}")
else()
  find_package(EXPAT REQUIRED)
  target_link_libraries(mapweld_expat INTERFACE EXPAT::EXPAT)
  message(STATUS "expat: ${EXPAT_VERSION_STRING}, the system's (Debian's "
                 "${MAPWELD_EXPAT_DEBIAN_VERSION})")
endif()
# The upstream part of the Debian version (2.5.0-1+deb12u6 gives 2.5.0); without dpkg, the
# version the library's header gives.
string(REGEX REPLACE "^([0-9]+:)?([0-9.]+).*$" "\\2" MAPWELD_EXPAT_VERSION
  "${MAPWELD_EXPAT_DEBIAN_VERSION}")
if(NOT MAPWELD_EXPAT_VERSION)
  set(MAPWELD_EXPAT_VERSION ${EXPAT_VERSION_STRING})
endif()
