# Tests of components: hash table, pool, strings, streams, the archive reader.
# Included from tests/CMakeLists.txt: paths are relative to tests/.
sv_test(test_components
  SOURCES
    platform/shared/components/test_hash.cpp
    platform/shared/components/test_pool.cpp
    platform/shared/components/test_strings.cpp
    support/FailingAllocation.cpp
  DEPS sv_components
)
target_include_directories(test_components PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
sv_test(test_streams
  SOURCES
    platform/shared/components/test_streams.cpp
  DEPS sv_components
)
sv_test(test_bigfile
  SOURCES
    platform/shared/components/test_bigfile.cpp
  DEPS sv_components bigpack_lib
)
