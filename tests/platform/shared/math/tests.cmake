# Tests of fixed-point math.
# Included from tests/CMakeLists.txt: paths are relative to tests/.
sv_test(test_math
  SOURCES
    platform/shared/math/test_math.cpp
  DEPS sv_math
)
