# The Windows program's resources: the manifest and the version resource,
# both from the one version in project().
enable_language(RC)

set(tarnic_version_numbers)
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND tarnic_version_numbers 0)
  else()
    list(APPEND tarnic_version_numbers ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN tarnic_version_numbers "," tarnic_file_version)
list(JOIN tarnic_version_numbers "." tarnic_file_version_dotted)
set(PROJECT_DESCRIPTION "tarnic - the new mail waiting at login")
set(tarnic_vendor "The tarnic developers")
set(tarnic_copyright "Copyright 2026 The tarnic developers, ISC licence")

set(tarnic_manifest ${CMAKE_BINARY_DIR}/tarnic.manifest)
configure_file(${CMAKE_SOURCE_DIR}/app/tarnic_win32.manifest.in ${tarnic_manifest} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/app/tarnic_win32.rc.in ${CMAKE_BINARY_DIR}/tarnic.rc @ONLY)
target_sources(tarnic PRIVATE ${CMAKE_BINARY_DIR}/tarnic.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/tarnic.rc PROPERTIES OBJECT_DEPENDS ${tarnic_manifest})
