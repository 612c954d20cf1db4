# Tests of the gameplay's logic.
# Included from tests/CMakeLists.txt: paths are relative to tests/.
# The chart from generated tracks (tempo map, grid, phrases, damaged tracks),
# the song clock against a recording media player, judging, sustains and
# lane input, score, streak, star power and mute, star rating and
# achievements over a catalogue, the song data of a song loaded from its
# part files (the song tests' builders), and scripted replays of small
# generated songs. All on a fixed clock: the tests set the ticks and song
# times themselves.
sv_test(test_gameplay
  SOURCES
    src/game/test_chart.cpp
    src/game/test_song_clock.cpp
    src/game/test_judging.cpp
    src/game/test_scoring.cpp
    src/game/test_rating.cpp
    src/game/test_song_data.cpp
    src/game/test_replay.cpp
    src/game/GameplayTestSupport.cpp
    src/game/ChartBuilder.cpp
    src/data/SongTestSupport.cpp
    src/data/DataTestSupport.cpp
    support/TestApp.cpp
  DEPS sv_gameplay sv_gamedata sv_audio sv_graphics_memory sv_win32 sv_systems bigpack_lib
)
target_include_directories(test_gameplay PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/game ${CMAKE_CURRENT_SOURCE_DIR}/src/data)
