# Tests of the movie player. Included from tests/CMakeLists.txt: paths are
# relative to tests/.
# Keyframe search and placement; the movie format, clock, chapters,
# evaluation order and elements, from archives written by the tests'
# movie writer, damaged inputs among them.
sv_test(test_movie
  SOURCES
    src/vexMovie/MovieWriter.cpp
    src/vexMovie/test_movie_keys.cpp
    src/vexMovie/test_movie.cpp
    support/TestApp.cpp
    platform/shared/graphics/front/FontTestSupport.cpp
  DEPS sv_movie sv_graphics_memory sv_graphics_front sv_systems bigpack_lib
)
target_include_directories(test_movie PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/vexMovie ${CMAKE_CURRENT_SOURCE_DIR}/platform/shared/graphics/front)
# The sprite elements on the sprite engine's test bed (sprite database and
# archetypes written by spritedb_lib).
sv_test(test_movie_sprites
  SOURCES
    src/vexMovie/MovieWriter.cpp
    src/vexMovie/test_movie_sprites.cpp
    src/spriteVex3/SpriteTestSupport.cpp
    support/ImageFixtures.cpp
    platform/shared/graphics/front/FontTestSupport.cpp
    support/TestApp.cpp
  DEPS sv_movie sv_sprite sv_graphics_memory sv_graphics_front sv_systems spritedb_lib bigpack_lib PNG::PNG ZLIB::ZLIB
)
target_include_directories(test_movie_sprites PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/vexMovie ${CMAKE_CURRENT_SOURCE_DIR}/src/spriteVex3
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shared/graphics/front)
# Sprites drawn under a rotation or a scale go through the compiled span
# programs.
if(SV_HAVE_SHADER_RECORDS)
  add_dependencies(test_movie_sprites shader_records)
  target_compile_definitions(test_movie_sprites PRIVATE SV_SHADER_RECORD_DIR="${SV_SHADER_RECORD_DIR}")
endif()
