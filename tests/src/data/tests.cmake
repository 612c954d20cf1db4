# Tests of the game's application data.
# Included from tests/CMakeLists.txt: paths are relative to tests/.
# The configuration files (device.conf, softkey.conf, properties.dat) in a
# fresh data folder per test, the configuration object's switches, key table
# and softkey positions on the memory graphics device.
sv_test(test_game_config
  SOURCES
    src/data/test_config.cpp
    src/data/DataTestSupport.cpp
    support/TestApp.cpp
  DEPS sv_gamedata sv_graphics_memory sv_win32 sv_systems bigpack_lib
)
target_include_directories(test_game_config PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/data)
# Text operations with string resources from an archive built at test time
# (bigpack_lib), instruction and About texts, screen geometry on the memory
# graphics device, and the data files that end in a CRC-32.
sv_test(test_game_text
  SOURCES
    src/data/test_text.cpp
    src/data/DataTestSupport.cpp
    support/TestApp.cpp
  DEPS sv_gamedata sv_graphics_memory sv_win32 sv_systems bigpack_lib
)
target_include_directories(test_game_text PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/data)
# The player statistics' song records and the save files (layouts, round
# trips, damaged files, failed writes, high-score insertion).
sv_test(test_game_saves
  SOURCES
    src/data/test_save_files.cpp
    src/data/DataTestSupport.cpp
    support/TestApp.cpp
  DEPS sv_gamedata sv_graphics_memory sv_win32 sv_systems bigpack_lib
)
target_include_directories(test_game_saves PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/data)
# The font manager over an archive built at test time (bigpack_lib): glyph
# sheets as render surfaces on the memory graphics device, metrics from the
# font tests' blob builder, fonts the archive cannot make.
sv_test(test_game_fonts
  SOURCES
    src/data/test_font_mgr.cpp
    src/data/DataTestSupport.cpp
    platform/shared/graphics/front/FontTestSupport.cpp
    support/ImageFixtures.cpp
    support/TestApp.cpp
  DEPS sv_gamedata sv_graphics_memory sv_graphics_resources sv_win32 sv_systems bigpack_lib PNG::PNG ZLIB::ZLIB
)
target_include_directories(test_game_fonts PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/data ${CMAKE_CURRENT_SOURCE_DIR}/platform/shared/graphics/front)
# The song catalogue, song records and media, and the score store: song
# records, songlist.dat, history.dat and scores.dat (round trips, damaged
# files), part files and downloads, the loader's time slices, unlocking.
# The media resource kinds (sv_audio) hold the registered song tracks; the
# failing allocations show a load that runs out of memory.
sv_test(test_game_songs
  SOURCES
    src/data/test_song_catalogue.cpp
    src/data/test_song_media.cpp
    src/data/test_score_store.cpp
    src/data/SongTestSupport.cpp
    src/data/DataTestSupport.cpp
    support/FailingAllocation.cpp
    support/TestApp.cpp
  DEPS sv_gamedata sv_audio sv_graphics_memory sv_win32 sv_systems bigpack_lib
)
target_include_directories(test_game_songs PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/data)
# The game's key-input mappings on the test application's key-map groups,
# driven by a manual clock (the systems tests' application fixture).
sv_test(test_game_key_mappings
  SOURCES
    src/data/test_key_mappings.cpp
    support/TestApp.cpp
  DEPS sv_gamedata sv_graphics_memory sv_systems
)
target_include_directories(test_game_key_mappings PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shared/systems)
# The game's client of the game server and the leaderboard tables: request
# bodies, whole exchanges with a game server on 127.0.0.1 over HTTP and over
# plain TCP (the network tests' scripted server on the socket tests'
# LoopbackServer), stalled downloads on the test clock, hostile replies, and
# the tables and rows of the leaderboard.
sv_test(test_game_online
  SOURCES
    src/data/test_network_mgr.cpp
    src/data/test_leaderboard.cpp
    src/data/GameServerSupport.cpp
    src/data/SongTestSupport.cpp
    src/data/DataTestSupport.cpp
    platform/shared/win32/LoopbackServer.cpp
    support/TestApp.cpp
  DEPS sv_gamedata sv_audio sv_graphics_memory sv_win32 sv_host sv_systems bigpack_lib
)
target_include_directories(test_game_online PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/data ${CMAKE_CURRENT_SOURCE_DIR}/platform/shared/win32
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shared/network)
