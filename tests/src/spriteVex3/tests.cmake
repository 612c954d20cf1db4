# Tests of the sprite engine: the database records and the stored layouts
# (written by spritedb_lib), and the home with its load queue over archives
# built at test time (bigpack_lib) on the memory graphics device.
# Included from tests/CMakeLists.txt: paths are relative to tests/.
sv_test(test_sprite
  SOURCES
    src/spriteVex3/test_sprite_db.cpp
    src/spriteVex3/test_sprite_home.cpp
    src/spriteVex3/SpriteTestSupport.cpp
    support/ImageFixtures.cpp
    support/FailingAllocation.cpp
  DEPS sv_sprite sv_graphics_memory sv_graphics_front sv_systems spritedb_lib bigpack_lib PNG::PNG ZLIB::ZLIB
)
target_include_directories(test_sprite PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support ${CMAKE_CURRENT_SOURCE_DIR}/src/spriteVex3)
# The sprite presenter (clock, frames, timing) and the render pass (golden
# pixels of drawn frames, bounds, hit tests, hooks) on the memory graphics
# device.
sv_test(test_sprite_presenter
  SOURCES
    src/spriteVex3/test_sprite_presenter.cpp
    src/spriteVex3/test_sprite_render.cpp
    src/spriteVex3/SpriteTestSupport.cpp
    support/ImageFixtures.cpp
  DEPS sv_sprite sv_graphics_memory sv_graphics_front sv_systems spritedb_lib bigpack_lib PNG::PNG ZLIB::ZLIB
)
target_include_directories(test_sprite_presenter PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support ${CMAKE_CURRENT_SOURCE_DIR}/src/spriteVex3)
# Images drawn under a scale go through the compiled span programs.
if(SV_HAVE_SHADER_RECORDS)
  add_dependencies(test_sprite_presenter shader_records)
  target_compile_definitions(test_sprite_presenter PRIVATE SV_SHADER_RECORD_DIR="${SV_SHADER_RECORD_DIR}")
endif()
