# The version and the vendor of project() and VELOMARK_VENDOR as a header for the code that reports
# them: velomark_version gives its folder to whoever links it.
include_guard(GLOBAL)

configure_file(${CMAKE_CURRENT_LIST_DIR}/VelomarkVersion.h.in ${PROJECT_BINARY_DIR}/generated/VelomarkVersion.h @ONLY)
add_library(velomark_version INTERFACE)
target_include_directories(velomark_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
