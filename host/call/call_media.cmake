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
  call/call_media_channel.h call/call_media_channel.cpp
  call/call_media_devices_plugin.h call/call_media_devices_plugin.cpp
  call/desktop_call_media_devices.h)
target_include_directories(VeskCallMedia PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_compile_options(VeskCallMedia PRIVATE ${VESK_WARNING_FLAGS})
target_link_libraries(VeskCallMedia PUBLIC VeskPlatform Qt6::Core QCoro6::Core PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(VeskCallMedia PROPERTIES POSITION_INDEPENDENT_CODE ON)
# The desktop's call devices as a plug-in of their own, loaded beside the app's libraries at
# the first call: PulseAudio, X11 capture, the audio processing and Qt Multimedia's camera
# stay out of the host's start.
add_library(VeskCallDevices MODULE call/desktop_call_media_devices.h call/desktop_call_media_devices.cpp)
target_link_libraries(VeskCallDevices PRIVATE VeskHostCall VeskPlatform)
target_compile_options(VeskCallDevices PRIVATE ${VESK_WARNING_FLAGS})
set_target_properties(VeskCallDevices PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
add_dependencies(VeskCallMedia VeskCallDevices)
