# Hardening for every build of our own, as Debian builds its packages
# (dpkg-buildflags with hardening=+all), wherever the compiler and linker take
# the flag. The program parses files that strangers fill.
#
# Sanitizer and fuzz builds leave _FORTIFY_SOURCE out: its checks would stand
# in for the sanitizer's own, finer ones. Windows builds keep what the
# toolchain gives (the stack protector needs a library of its own there).
if(WIN32)
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

# Each flag is tried after those taken before it (-Werror=format-security
# means nothing without -Wformat).
function(tarnic_harden_with)
  foreach(flag IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "tarnic_takes${flag}" takes)
    get_directory_property(taken COMPILE_OPTIONS)
    list(JOIN taken " " CMAKE_REQUIRED_FLAGS)
    check_cxx_compiler_flag(${flag} ${takes})
    if(${takes})
      add_compile_options(${flag})
    endif()
  endforeach()
endfunction()

tarnic_harden_with(-fstack-protector-strong -fstack-clash-protection -Wformat
  -Werror=format-security)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
  tarnic_harden_with(-fcf-protection)
endif()

# Only with optimisation: without it the C library warns and checks nothing.
# Undefined first, for compilers that define it themselves.
if(NOT TARNIC_SANITIZE AND NOT TARNIC_FUZZ)
  set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_options("$<${optimised}:-U_FORTIFY_SOURCE>" "$<${optimised}:-D_FORTIFY_SOURCE=3>")
endif()

check_pie_supported(LANGUAGES CXX)
if(CMAKE_CXX_LINK_PIE_SUPPORTED)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

foreach(option relro now)
  check_linker_flag(CXX "LINKER:-z,${option}" tarnic_links_${option})
  if(tarnic_links_${option})
    add_link_options("LINKER:-z,${option}")
  endif()
endforeach()
