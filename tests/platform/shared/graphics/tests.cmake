# Tests of graphics: formats and colour, blit operations, pixel buffers, image loading, render surfaces.
# Included from tests/CMakeLists.txt: paths are relative to tests/.
sv_test(test_graphics
  SOURCES
    platform/shared/graphics/test_color.cpp
    platform/shared/graphics/test_blit_registry.cpp
  DEPS sv_graphics
)
sv_test(test_blit_buffer
  SOURCES
    platform/shared/graphics/test_blit_buffer.cpp
  DEPS sv_graphics
)
sv_test(test_blit_blend_line
  SOURCES
    platform/shared/graphics/test_blit_blend.cpp
    platform/shared/graphics/test_blit_line.cpp
  DEPS sv_graphics
)
sv_test(test_blit_stream
  SOURCES
    platform/shared/graphics/test_blit_stream.cpp
  DEPS sv_graphics
)
# Pixel buffers and the BMP and PNG loaders; the fixture images are written
# by the test through tests/support/ImageFixtures (libpng's write API).
sv_test(test_image_load
  SOURCES
    platform/shared/graphics/test_pixel_buffer.cpp
    platform/shared/graphics/test_image_load.cpp
    support/ImageFixtures.cpp
  DEPS sv_graphics ZLIB::ZLIB
)
target_include_directories(test_image_load PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
sv_test(test_render_surface
  SOURCES
    platform/shared/graphics/test_render_surface.cpp
    platform/shared/graphics/test_dib.cpp
  DEPS sv_graphics_resources sv_graphics sv_systems bigpack_lib
)
