# Runs at install time (from cmake_install.cmake): the links in bin/, the desktop entries with
# the real prefix in their Exec keys, and the metainfo with the version. DESTDIR is honoured,
# so CPack packs what this writes.
set(_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

function(_zentrik_record relative)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/${relative}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY "${_root}/bin")
foreach(pair IN LISTS ZENTRIK_LINKS)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 _program)
  list(GET pair 1 _link)
  message(STATUS "Installing: ${_root}/bin/${_link} -> ../${ZENTRIK_INSTALL_FOLDER}/${_program}")
  file(REMOVE "${_root}/bin/${_link}")
  file(CREATE_LINK "../${ZENTRIK_INSTALL_FOLDER}/${_program}" "${_root}/bin/${_link}" SYMBOLIC)
  _zentrik_record("bin/${_link}")
endforeach()

# An Exec value: a path with blanks goes in double quotes, with the characters that are
# special inside them escaped.
set(_bin "${CMAKE_INSTALL_PREFIX}/bin")
if(_bin MATCHES "[ \t\"`$\\\\]")
  string(REPLACE "\\" "\\\\\\\\" _bin "${_bin}")
  string(REPLACE "\"" "\\\\\"" _bin "${_bin}")
  string(REPLACE "`" "\\\\`" _bin "${_bin}")
  string(REPLACE "$" "\\\\$" _bin "${_bin}")
  set(_quote "\"")
else()
  set(_quote "")
endif()

file(MAKE_DIRECTORY "${_root}/share/applications")
foreach(entry IN LISTS ZENTRIK_ENTRIES)
  file(READ "${ZENTRIK_SOURCE_DIR}/assets/desktop/${entry}.desktop" _text)
  string(REGEX REPLACE "\nExec=([^\n]*)" "\nExec=${_quote}${_bin}/\\1${_quote}" _text "${_text}")
  message(STATUS "Installing: ${_root}/share/applications/${entry}.desktop")
  file(WRITE "${_root}/share/applications/${entry}.desktop" "${_text}")
  _zentrik_record("share/applications/${entry}.desktop")
endforeach()

file(READ "${ZENTRIK_SOURCE_DIR}/assets/desktop/org.zentrik.Vantor.metainfo.xml" _text)
string(REPLACE "@PROJECT_VERSION@" "${ZENTRIK_VERSION}" _text "${_text}")
file(MAKE_DIRECTORY "${_root}/share/metainfo")
message(STATUS "Installing: ${_root}/share/metainfo/org.zentrik.Vantor.metainfo.xml")
file(WRITE "${_root}/share/metainfo/org.zentrik.Vantor.metainfo.xml" "${_text}")
_zentrik_record("share/metainfo/org.zentrik.Vantor.metainfo.xml")
