# The project's one version (project() in the top CMakeLists.txt) as a header for the programs,
# which print it and carry it in their resources: #include "marulex_version.h".
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/generated/marulex_version.h
               @ONLY)
add_library(marulex_version INTERFACE)
target_include_directories(marulex_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
