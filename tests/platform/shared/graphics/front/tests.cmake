# Tests of the graphics front, the 2-D renderer, fonts.
# Included from tests/CMakeLists.txt: paths are relative to tests/.
# The graphics front: the bounded stack, CGraphics with the software
# abstraction and compiled shaders from a bigpack archive, the hardware
# forwarding of CGraphics_HAL, and the memory device.
sv_test(test_graphics_front
  SOURCES
    platform/shared/graphics/front/test_graphics_front.cpp
  DEPS sv_graphics_memory sv_graphics_front sv_raster sv_systems bigpack_lib
)
# The 2-D renderer on the memory graphics device: states, transforms, clip,
# golden pixels of images, fills, lines and polygons, and rotated images
# through the compiled span programs.
sv_test(test_graphics2d
  SOURCES
    platform/shared/graphics/front/test_graphics2d.cpp
  DEPS sv_graphics_memory sv_graphics_front sv_raster sv_systems bigpack_lib
)
target_include_directories(test_graphics2d PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
if(SV_HAVE_SHADER_RECORDS)
  add_dependencies(test_graphics2d shader_records)
  target_compile_definitions(test_graphics2d PRIVATE SV_SHADER_RECORD_DIR="${SV_SHADER_RECORD_DIR}")
endif()
# Bitmap fonts, line breaking and the drawing utilities, against a recording
# 2-D renderer and, for the pixels, the software renderer on the memory
# graphics device.
sv_test(test_fonts
  SOURCES
    platform/shared/graphics/front/FontTestSupport.cpp
    platform/shared/graphics/front/test_fonts.cpp
    platform/shared/graphics/front/test_text_parser.cpp
    platform/shared/graphics/front/test_draw_util.cpp
    support/TestApp.cpp
  DEPS sv_graphics_memory sv_graphics_front sv_systems
)
target_include_directories(test_fonts PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
