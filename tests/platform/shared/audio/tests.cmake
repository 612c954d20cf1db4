# Tests of audio.
# Included from tests/CMakeLists.txt: paths are relative to tests/.
# Audio: the ADPCM stream on its own, then the portable audio layer. The Ogg
# test files come from gen_test_ogg, a program of its own: the reference
# encoder and the integer decoder define functions of the same names.
sv_test(test_adpcm
  SOURCES
    platform/shared/audio/test_adpcm.cpp
  DEPS sv_adpcm
)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
add_executable(gen_test_ogg platform/shared/audio/gen_test_ogg.cpp)
target_link_libraries(gen_test_ogg PRIVATE PkgConfig::VORBISENC m)
sv_test(test_audio
  SOURCES
    platform/shared/audio/AudioTestSupport.cpp
    platform/shared/audio/AudioTestFactories.cpp
    platform/shared/audio/test_mix.cpp
    platform/shared/audio/test_media_player.cpp
    platform/shared/audio/test_media.cpp
    platform/shared/audio/test_vorbis.cpp
    platform/shared/audio/test_resource_media.cpp
    support/FailingAllocation.cpp
  DEPS sv_audio bigpack_lib
)
target_include_directories(test_audio PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
add_dependencies(test_audio gen_test_ogg)
target_compile_definitions(test_audio PRIVATE
  SV_GEN_TEST_OGG="$<TARGET_FILE:gen_test_ogg>"
  SV_AUDIO_TEST_DIR="${CMAKE_CURRENT_BINARY_DIR}")
# The wave-out stand-in and the Windows Mobile media player over it (the
# binding's own factories).
sv_test(test_audio_binding
  SOURCES
    platform/shared/audio/AudioTestSupport.cpp
    platform/shared/audio/test_wave_out.cpp
  DEPS sv_win32
)
target_compile_definitions(test_audio_binding PRIVATE SV_AUDIO_TEST_DIR="${CMAKE_CURRENT_BINARY_DIR}")
