# The scripted call-media library, opened by the host's call-media plug-in by path.
find_package(Threads REQUIRED)
add_library(vesk_fake_call_media SHARED
  "${CMAKE_CURRENT_LIST_DIR}/fake_call_media.cpp" "${CMAKE_CURRENT_LIST_DIR}/fake_call_media_control.h")
target_include_directories(vesk_fake_call_media PRIVATE "${CMAKE_SOURCE_DIR}/host/call")
target_link_libraries(vesk_fake_call_media PRIVATE Threads::Threads)
set_target_properties(vesk_fake_call_media PROPERTIES CXX_VISIBILITY_PRESET hidden)
