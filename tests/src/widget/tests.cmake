# Tests of the widgets. Included from tests/CMakeLists.txt: paths are
# relative to tests/.
# The widget base and UI widget protocol, the image and text widgets, the
# container (focus, routing, notifications, painting on the memory target),
# the softkey widget, the slider and the vertical container, the layout and
# frame widgets, the page, the progress and spacer widgets, the tables, the
# navigator, the text field, the label and the text ticker, the select row
# and group.
sv_test(test_widgets
  SOURCES
    src/widget/WidgetTestSupport.cpp
    src/widget/test_widget.cpp
    src/widget/test_image_text.cpp
    src/widget/test_container.cpp
    src/widget/test_softkey.cpp
    src/widget/test_vertical.cpp
    src/widget/test_layout_frame.cpp
    src/widget/test_page.cpp
    src/widget/test_table.cpp
    src/widget/test_navigator.cpp
    src/widget/test_text_edit.cpp
    src/widget/test_marquee_label.cpp
    src/widget/test_select.cpp
    support/FailingAllocation.cpp
    platform/shared/graphics/front/FontTestSupport.cpp
    support/TestApp.cpp
  DEPS sv_widget sv_gamedata sv_win32 sv_graphics_memory sv_graphics_front sv_systems
)
target_include_directories(test_widgets PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/widget ${CMAKE_CURRENT_SOURCE_DIR}/platform/shared/graphics/front)
# The select group's bar and the vertical container's scroll arrows drawn
# from sprite data in an archive built at test time.
sv_test(test_select_bar
  SOURCES
    src/widget/test_select_bar.cpp
    src/widget/test_scroll_arrows.cpp
    src/widget/WidgetTestSupport.cpp
    src/spriteVex3/SpriteTestSupport.cpp
    src/data/DataTestSupport.cpp
    platform/shared/graphics/front/FontTestSupport.cpp
    support/TestApp.cpp
    support/ImageFixtures.cpp
    support/ImageResources.cpp
    support/ScreenFixtures.cpp
  DEPS sv_widget sv_sprite sv_gamedata sv_win32 sv_graphics_memory sv_graphics_resources sv_graphics_front sv_systems
    spritedb_lib bigpack_lib PNG::PNG ZLIB::ZLIB
)
target_include_directories(test_select_bar PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support
  ${CMAKE_CURRENT_SOURCE_DIR}/src/widget ${CMAKE_CURRENT_SOURCE_DIR}/src/spriteVex3 ${CMAKE_CURRENT_SOURCE_DIR}/src/data
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shared/graphics/front)
