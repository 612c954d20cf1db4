# Tests of core: name hash, containers, print engines, UTF-8, debug output, general utilities.
# Included from tests/CMakeLists.txt: paths are relative to tests/.
sv_test(test_core
  SOURCES
    platform/shared/core/test_string_to_key.cpp
    platform/shared/core/test_vector.cpp
    platform/shared/core/test_linklist.cpp
    platform/shared/core/test_printf.cpp
    platform/shared/core/test_utf8.cpp
    platform/shared/core/test_debug.cpp
  DEPS sv_core
)
sv_test(test_genutil
  SOURCES
    platform/shared/core/test_genutil.cpp
  DEPS sv_core ZLIB::ZLIB
)
