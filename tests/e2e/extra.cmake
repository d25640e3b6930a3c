# The execution tests run translated modules on a Vulkan driver (Mesa's lavapipe on the CPU).
find_package(Vulkan REQUIRED)
file(GLOB E2E_RUNNER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/runner/*.cpp)
target_sources(${name} PRIVATE ${E2E_RUNNER_SOURCES})
target_link_libraries(${name} PRIVATE Vulkan::Vulkan nlohmann_json::nlohmann_json)
