# The execution tests run translated modules on a Vulkan driver (Mesa's lavapipe on the CPU).
find_package(Vulkan REQUIRED)
file(GLOB E2E_RUNNER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/runner/*.cpp)
# The programs, draws and runner are a library of their own, which morvane-test-jobs shares.
file(GLOB E2E_PROGRAM_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(FILTER E2E_PROGRAM_SOURCES EXCLUDE REGEX "Tests\\.cpp$")
add_library(morvane_e2e_programs STATIC ${E2E_PROGRAM_SOURCES} ${E2E_RUNNER_SOURCES})
target_compile_options(morvane_e2e_programs PRIVATE $<$<CONFIG:Release>:-O1>)
target_compile_definitions(morvane_e2e_programs PRIVATE MORVANE_EXE="$<TARGET_FILE:morvane>")
target_link_libraries(morvane_e2e_programs PUBLIC morvane_testkit morvane_tool Vulkan::Vulkan
                      nlohmann_json::nlohmann_json)
add_dependencies(morvane_e2e_programs morvane)
get_target_property(E2E_TEST_SOURCES ${name} SOURCES)
list(REMOVE_ITEM E2E_TEST_SOURCES ${E2E_PROGRAM_SOURCES})
set_property(TARGET ${name} PROPERTY SOURCES ${E2E_TEST_SOURCES})
target_link_libraries(${name} PRIVATE morvane_e2e_programs)

# Writes every program the tests hand to the tool, and the committed fuzz inputs, as tool jobs,
# so that scripts/check-identical can compare two builds over all of them. Not a test itself.
file(GLOB E2E_EXPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/export/*.cpp)
add_executable(morvane-test-jobs ${E2E_EXPORT_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/FuzzJobs.cpp)
target_compile_options(morvane-test-jobs PRIVATE $<$<CONFIG:Release>:-O1>)
target_compile_definitions(morvane-test-jobs PRIVATE MORVANE_FUZZ_CODE="${PROJECT_SOURCE_DIR}/tests/data/maxwell"
                           MORVANE_FUZZ_INPUTS="${PROJECT_SOURCE_DIR}/fuzz")
target_link_libraries(morvane-test-jobs PRIVATE morvane_e2e_programs)
