# A room is one folder of src/ built as one static library, kestsss_<room>. Its code names
# headers as "room/header.h". The include path of a room holds its own folder and, through
# the libraries it links, the folders of the rooms it uses, and nothing else: a header of a
# room above it cannot be found, so an include against the layers fails to build.
function(kestsss_room room)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES;LIBRARIES;PRIVATE_LIBRARIES;EXCLUDE")
  # Headers are listed too, so that moc sees a class that gains Q_OBJECT in a header of its own.
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(TRANSFORM arg_EXCLUDE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(arg_EXCLUDE)
    list(REMOVE_ITEM sources ${arg_EXCLUDE})
  endif()
  set(root ${CMAKE_BINARY_DIR}/rooms/${room})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${room} SYMBOLIC)
  add_library(kestsss_${room} STATIC ${sources})
  target_include_directories(kestsss_${room} PUBLIC ${root})
  list(TRANSFORM arg_USES PREPEND kestsss_)
  target_link_libraries(kestsss_${room} PUBLIC ${arg_USES} ${arg_LIBRARIES}
                        PRIVATE ${arg_PRIVATE_LIBRARIES})
endfunction()

# The headers of the audio libraries, for a room that calls them through audio_libraries.cpp
# without linking them.
function(kestsss_audio_headers target)
  foreach(package SDL CDIO ALSA FLUIDSYNTH)
    target_include_directories(${target} SYSTEM PRIVATE
                               $<TARGET_PROPERTY:PkgConfig::${package},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_options(${target} PRIVATE
                           $<TARGET_PROPERTY:PkgConfig::${package},INTERFACE_COMPILE_OPTIONS>)
  endforeach()
endfunction()
