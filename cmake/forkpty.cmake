# Where this system keeps forkpty: <pty.h> on Linux, <libutil.h> on FreeBSD,
# <util.h> on macOS and the other BSDs; in the C library or in libutil.
# Sets TARNIC_FORKPTY_HEADER and TARNIC_FORKPTY_LIBRARY (empty when the C
# library has it); TARNIC_FORKPTY_HEADER is empty when none was found.
include(CheckCXXSymbolExists)
include(CMakePushCheckState)

function(tarnic_find_forkpty)
  foreach(header pty.h libutil.h util.h)
    foreach(library "" util)
      string(MAKE_C_IDENTIFIER "TARNIC_FORKPTY_${header}_${library}" found)
      cmake_push_check_state(RESET)
      set(CMAKE_REQUIRED_LIBRARIES ${library})
      check_cxx_symbol_exists(forkpty "sys/types.h;termios.h;${header}" ${found})
      cmake_pop_check_state()
      if(${found})
        set(TARNIC_FORKPTY_HEADER ${header} PARENT_SCOPE)
        set(TARNIC_FORKPTY_LIBRARY ${library} PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  set(TARNIC_FORKPTY_HEADER "" PARENT_SCOPE)
  set(TARNIC_FORKPTY_LIBRARY "" PARENT_SCOPE)
endfunction()

tarnic_find_forkpty()
if(TARNIC_FORKPTY_HEADER)
  if(TARNIC_FORKPTY_LIBRARY)
    message(STATUS "forkpty: <${TARNIC_FORKPTY_HEADER}>, lib${TARNIC_FORKPTY_LIBRARY}")
  else()
    message(STATUS "forkpty: <${TARNIC_FORKPTY_HEADER}>, in the C library")
  endif()
endif()
