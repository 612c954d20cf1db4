# Tests of the software rasteriser.
# Included from tests/CMakeLists.txt: paths are relative to tests/.
# The software rasteriser: raster context and address map, transforms,
# compiled shaders and interpolant fetch.
sv_test(test_raster
  SOURCES
    platform/shared/raster/test_raster_context.cpp
    platform/shared/raster/test_transforms.cpp
    platform/shared/raster/test_shader.cpp
    platform/shared/raster/test_fetch.cpp
  DEPS sv_raster
)
# The rasteriser's polygon entry points, clipping, scan conversion, spans and
# slot lines, on canary-guarded memory targets.
sv_test(test_raster2
  SOURCES
    platform/shared/raster/test_raster_scan.cpp
    platform/shared/raster/test_raster_clip.cpp
    platform/shared/raster/test_raster_slotline.cpp
    platform/shared/raster/test_raster_textured.cpp
  DEPS sv_raster sv_graphics
)
# The shader interpreter and the project's own span programs (their records
# come from tools/shaders; the encoder check needs the GNU assembler for ARM).
sv_test(test_interpreter
  SOURCES
    platform/shared/raster/test_interpreter.cpp
    platform/shared/raster/test_span_programs.cpp
  DEPS sv_raster shadercomp_lib
)
if(SV_ARM_AS AND SV_ARM_OBJCOPY)
  target_compile_definitions(test_interpreter PRIVATE SV_ARM_AS="${SV_ARM_AS}" SV_ARM_OBJCOPY="${SV_ARM_OBJCOPY}")
endif()
if(SV_HAVE_SHADER_RECORDS)
  add_dependencies(test_interpreter shader_records)
  target_compile_definitions(test_interpreter PRIVATE SV_SHADER_RECORD_DIR="${SV_SHADER_RECORD_DIR}")
endif()
