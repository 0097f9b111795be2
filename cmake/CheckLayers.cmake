# Fails naming every file whose include reaches above its own layer:
#   cmake -DROOT=<source tree> -P cmake/CheckLayers.cmake
# With -DEXPECT="<offence>;<offence>..." it passes only when it finds exactly
# those offences, which is how the check itself is tested.
# The layers, lowest first: platform < engine < adventure < scenes, then the
# launcher (frontend) and the programs (apps). Tools, tests and benches may use
# everything; no layer may use them. Host headers (SDL, FFmpeg, FreeType, zlib)
# belong to platform alone.
if(NOT ROOT)
  message(FATAL_ERROR "CheckLayers: pass -DROOT=<source tree>")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(above_tops tools tests bench)
set(forbidden_platform engine adventure scenes frontend apps ${above_tops})
set(forbidden_engine adventure scenes frontend apps ${above_tops})
set(forbidden_adventure scenes frontend apps ${above_tops})
set(forbidden_scenes frontend apps ${above_tops})
set(forbidden_frontend apps ${above_tops})
set(forbidden_apps ${above_tops})
set(host_headers "SDL[^/]*/|SDL[^/]*\\.h|libav[a-z]*/|libsw[a-z]*/|ft2build\\.h|freetype/|zlib\\.h")

set(offences "")
foreach(layer platform engine adventure scenes frontend apps)
  string(JOIN "|" forbidden ${forbidden_${layer}})
  file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE ${ROOT}
       ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.hpp ${ROOT}/${layer}/*.cpp ${ROOT}/${layer}/*.inc)
  foreach(source IN LISTS sources)
    file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" header "${line}")
      if(header MATCHES "^(${forbidden})/")
        list(APPEND offences "${source} includes ${header}")
      elseif(NOT layer STREQUAL "platform" AND header MATCHES "^(${host_headers})")
        list(APPEND offences "${source} includes the host header ${header}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(DEFINED EXPECT)
  if(NOT offences STREQUAL EXPECT)
    string(REPLACE ";" "\n  " found "${offences}")
    string(REPLACE ";" "\n  " wanted "${EXPECT}")
    message(FATAL_ERROR "CheckLayers found:\n  ${found}\nbut should have found:\n  ${wanted}")
  endif()
  message(STATUS "CheckLayers found the expected offences.")
elseif(offences)
  string(REPLACE ";" "\n  " found "${offences}")
  message(FATAL_ERROR "Includes that reach above their layer:\n  ${found}")
else()
  message(STATUS "Every include stays within its layer.")
endif()
