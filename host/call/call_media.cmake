# The call-media plug-in: the "vesk/call_media" channel, the call session over the outside
# call-media library (opened at run time from the path setting), and the media routing over
# the call devices.
add_library(VeskCallMedia STATIC
  call/call_media_abi.h
  call/call_media_library.h call/call_media_library.cpp
  call/call_media_bridge.h call/call_media_bridge.cpp
  call/call_media_queue.h call/call_media_queue.cpp
  call/call_media_devices.h
  call/call_media_context.h call/call_media_context.cpp
  call/call_session.h call/call_session.cpp
  call/call_media_router.h call/call_media_router.cpp
  call/call_media_channel.h call/call_media_channel.cpp)
target_include_directories(VeskCallMedia PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_compile_options(VeskCallMedia PRIVATE ${VESK_WARNING_FLAGS})
target_link_libraries(VeskCallMedia PUBLIC VeskPlatform Qt6::Core QCoro6::Core PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(VeskCallMedia PROPERTIES POSITION_INDEPENDENT_CODE ON)
