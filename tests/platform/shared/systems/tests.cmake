# Tests of systems: registry, executor, events, key mapping, small services, resources.
# Included from tests/CMakeLists.txt: paths are relative to tests/.
sv_test(test_services
  SOURCES
    platform/shared/systems/test_services.cpp
  DEPS sv_systems
)
target_include_directories(test_services PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
sv_test(test_systems
  SOURCES
    platform/shared/systems/test_registry.cpp
    platform/shared/systems/test_executor.cpp
    platform/shared/systems/test_events.cpp
    platform/shared/systems/test_key_mapping.cpp
    support/TestApp.cpp
  DEPS sv_systems
)
target_include_directories(test_systems PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
sv_test(test_resources
  SOURCES
    platform/shared/systems/test_resources.cpp
  DEPS sv_systems bigpack_lib
)
