# Tests of build-time tools.
# Included from tests/CMakeLists.txt: paths are relative to tests/.
sv_test(test_bigpack
  SOURCES
    tools/test_bigpack.cpp
  DEPS bigpack_lib sv_win32
)
target_compile_definitions(test_bigpack PRIVATE BIGPACK_EXE="$<TARGET_FILE:bigpack>")
add_dependencies(test_bigpack bigpack)
