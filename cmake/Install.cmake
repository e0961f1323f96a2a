# What ships and where `cmake --install` puts it. On Linux:
#   bin/                   vxhost, velomark-log (a link to the tool's launcher)
#   lib/velomark/          the plug-in and the SDK runtime and window libraries, private to vxhost
#                          (lib/<multiarch>/velomark/ with the prefix /usr on Debian)
#   share/velomark/        the examples, the log tool and the schemas the tool reads
#   share/doc/velomark/    the installed tree's README.md, the users' documents of docs/, the
#                          copyright notice and the changelog
#   share/man/man1/        vxhost(1), velomark-log(1)
#   share/lintian/overrides/velomark   the Debian package checker's notes that are meant as they are
# On Windows every image sits in the top folder, as vxhost.exe finds the plug-in beside itself, with
# docs/, examples/ and COPYRIGHT.txt beside them. Every path an installed file holds to another is
# relative, so the tree works wherever it is moved.
include_guard(GLOBAL)
include(GNUInstallDirs)

# Each shipped image, with the description its Windows version resource gives it.
set(VELOMARK_SHIPPED_IMAGES Velomark VxPluginCore VxWidgets vxhost)
set(VELOMARK_DESCRIPTION_Velomark "Velomark Plugin: telemetry logging for the host's car instances")
set(VELOMARK_DESCRIPTION_VxPluginCore "Host SDK runtime shared by the host and its plug-ins")
set(VELOMARK_DESCRIPTION_VxWidgets "Window library shared by the host and its plug-ins")
set(VELOMARK_DESCRIPTION_vxhost "vxhost: the reference host for driving-simulation plug-ins")

# The copyright notice (the Debian package's and the zip's COPYRIGHT.txt), also in the version
# resources.
set(VELOMARK_COPYRIGHT_YEARS 2026)
set(copyright_file ${PROJECT_BINARY_DIR}/package/copyright)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${copyright_file} @ONLY)
file(GLOB schemas CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.schema.json)
file(GLOB doc_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
set(examples_source ${PROJECT_SOURCE_DIR}/examples)

# The built files the installation copies; the compressed documents (Linux) are added below. A build
# of vxhost builds them all (it depends on the plug-in and the documents), and an install from a
# build without one of them stops before anything is copied, naming the build to run.
set(built_files)
foreach(image IN LISTS VELOMARK_SHIPPED_IMAGES)
  list(APPEND built_files $<TARGET_FILE:${image}>)
endforeach()
if(NOT WIN32)
  list(APPEND built_files ${PROJECT_BINARY_DIR}/package/changelog.gz ${PROJECT_BINARY_DIR}/package/vxhost.1.gz
       ${PROJECT_BINARY_DIR}/package/velomark-log.1.gz)
endif()
install(CODE "set(VELOMARK_BUILT_FILES \"${built_files}\")
set(VELOMARK_BUILD_DIR \"${PROJECT_BINARY_DIR}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/CheckBuilt.cmake\")")

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows/VersionResource.cmake)
  foreach(image IN LISTS VELOMARK_SHIPPED_IMAGES)
    velomark_version_resource(${image} "${VELOMARK_DESCRIPTION_${image}}")
  endforeach()
  # The DLLs' import libraries are for linking a host, not for running one: not shipped.
  install(TARGETS ${VELOMARK_SHIPPED_IMAGES} RUNTIME DESTINATION .
          ARCHIVE DESTINATION lib COMPONENT development EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  install(FILES ${copyright_file} DESTINATION . RENAME COPYRIGHT.txt)
  install(FILES ${doc_pages} ${schemas} DESTINATION docs)
  # Only the drives: the scripts beside them make the drives in the source tree.
  install(DIRECTORY ${examples_source}/ DESTINATION examples FILES_MATCHING PATTERN "*.json")
  return()
endif()

set(VELOMARK_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR}/velomark)
set(VELOMARK_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/velomark)
set(VELOMARK_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/velomark)
# The same relative paths as on the installed tree, for the links and run paths below.
file(RELATIVE_PATH bin_to_plugins ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/velomark)
file(RELATIVE_PATH bin_to_data ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/velomark)
file(RELATIVE_PATH doc_to_data ${CMAKE_INSTALL_FULL_DATAROOTDIR}/doc/velomark/docs
     ${CMAKE_INSTALL_FULL_DATADIR}/velomark)

# vxhost looks for the plug-in beside itself (the build folder) and then in the installed tree's
# plug-in folder; the libraries it links are in that folder too. The plug-in finds the two
# libraries beside it.
target_compile_definitions(vxhost_core PRIVATE VXHOST_INSTALLED_PLUGIN_DIR="${bin_to_plugins}")
set_target_properties(vxhost PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_plugins}")
set_target_properties(Velomark PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS vxhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS Velomark VxPluginCore VxWidgets LIBRARY DESTINATION ${VELOMARK_INSTALL_PLUGINDIR})

install(DIRECTORY ${examples_source}/ DESTINATION ${VELOMARK_INSTALL_DATADIR}/examples
        FILES_MATCHING PATTERN "*.json")

# The log tool keeps its source tree's shape, its launcher beside the package and the schemas it
# reads in docs/ above them; bin/velomark-log links to the launcher, which finds the package through
# its own real path.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/tools/velomark-log DESTINATION ${VELOMARK_INSTALL_DATADIR}/tools)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/velomark_log DESTINATION ${VELOMARK_INSTALL_DATADIR}/tools
        FILES_MATCHING PATTERN "*.py" PATTERN "__pycache__" EXCLUDE)
install(FILES ${schemas} DESTINATION ${VELOMARK_INSTALL_DATADIR}/docs)
set(links ${PROJECT_BINARY_DIR}/package/links)
file(MAKE_DIRECTORY ${links}/docs)
file(CREATE_LINK ${bin_to_data}/tools/velomark-log ${links}/velomark-log SYMBOLIC)
install(FILES ${links}/velomark-log DESTINATION ${CMAKE_INSTALL_BINDIR})

# The documents, the schemas among them as links to the tool's copies (the documentation folder
# may be left out of an installation; the tool's files may not).
set(schema_links)
foreach(schema IN LISTS schemas)
  get_filename_component(name ${schema} NAME)
  file(CREATE_LINK ${doc_to_data}/docs/${name} ${links}/docs/${name} SYMBOLIC)
  list(APPEND schema_links ${links}/docs/${name})
endforeach()
# The documents for the user of the installed commands: the installed tree's own README (the
# project's is about building from source), and of docs/ those on the log, the log tool and vxhost;
# the ones on building, cross-building and benchmarks stay with the sources.
set(VELOMARK_INSTALLED_DOCS analysis.md csv-format.md editing.md scenarios.md)
list(TRANSFORM VELOMARK_INSTALLED_DOCS PREPEND ${PROJECT_SOURCE_DIR}/docs/ OUTPUT_VARIABLE installed_docs)
configure_file(${PROJECT_SOURCE_DIR}/docs/installed/README.md.in ${PROJECT_BINARY_DIR}/package/README.md @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/README.md ${copyright_file} DESTINATION ${VELOMARK_INSTALL_DOCDIR})
install(FILES ${installed_docs} ${schema_links} DESTINATION ${VELOMARK_INSTALL_DOCDIR}/docs)

# Who answers for the package; the changelog names them too.
set(VELOMARK_PACKAGE_MAINTAINER "\"${VELOMARK_VENDOR}\" <velomark@korvel.invalid>" CACHE STRING
    "Maintainer of the Debian package: name and mail address")

# The changelog and the manual pages compressed as Debian keeps them (no time stamp in the gzip
# header, so the same sources give the same bytes).
set(packaged ${PROJECT_BINARY_DIR}/package)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${packaged}/changelog @ONLY)
set(VELOMARK_MANPAGE_DATE 2026-12-31)
configure_file(${PROJECT_SOURCE_DIR}/docs/man/vxhost.1.in ${packaged}/vxhost.1 @ONLY)
# velomark-log(1) is written from the tool's argument parser, so it names every command and option
# the tool has (Debian's Python: the parser's modules import pandas).
file(GLOB tool_modules CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/velomark_log/*.py)
add_custom_command(OUTPUT ${packaged}/velomark-log.1
                   COMMAND /usr/bin/python3 -B ${PROJECT_SOURCE_DIR}/tools/make_manpage.py --version ${PROJECT_VERSION}
                           --date ${VELOMARK_MANPAGE_DATE} -o ${packaged}/velomark-log.1
                   DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_manpage.py ${tool_modules}
                   COMMENT "Writing velomark-log(1) from the tool's argument parser" VERBATIM)
foreach(name IN ITEMS changelog vxhost.1 velomark-log.1)
  add_custom_command(OUTPUT ${packaged}/${name}.gz COMMAND gzip -9 -n -k -f ${packaged}/${name}
                     DEPENDS ${packaged}/${name} COMMENT "Compressing ${name}" VERBATIM)
endforeach()
add_custom_target(velomark_compressed_docs ALL
                  DEPENDS ${packaged}/changelog.gz ${packaged}/vxhost.1.gz ${packaged}/velomark-log.1.gz)
add_dependencies(vxhost velomark_compressed_docs)
install(FILES ${packaged}/changelog.gz DESTINATION ${VELOMARK_INSTALL_DOCDIR})
install(FILES ${packaged}/vxhost.1.gz ${packaged}/velomark-log.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The notes lintian gives this package that are meant as they are, each with its reason.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME velomark)
