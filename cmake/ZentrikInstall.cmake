# Installation: the whole program folder in <prefix>/lib/zentrik (programs, Clk/, Uninstall/,
# the icon), links to the programs people start by name in <prefix>/bin, desktop entries,
# the icon in the hicolor theme and the AppStream metainfo under <prefix>/share. The programs
# find their folder through the real executable's path, so the links in bin/ work. The names
# here are the ones the uninstaller knows (src/companions/uninstall/shipped_files.cpp.in).
#
# Included after every program's folder, so `if(TARGET ...)` sees them all.

# Not GNUInstallDirs' LIBDIR: the folder is the product's own, the same on every architecture.
set(ZENTRIK_INSTALL_FOLDER "lib/zentrik")

foreach(program Vantor Dialdeck Notelet Chimer Pauser zentrik-msg zentrik-skin)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION "${ZENTRIK_INSTALL_FOLDER}")
  endif()
endforeach()
if(TARGET unins000)
  install(TARGETS unins000 RUNTIME DESTINATION "${ZENTRIK_INSTALL_FOLDER}/Uninstall")
  install(PROGRAMS "$<TARGET_FILE:unins000>" DESTINATION "${ZENTRIK_INSTALL_FOLDER}/Uninstall"
          RENAME unins001)
  # A copy installed as a file is not stripped with the targets; a stripped install strips it
  # alike, so the twins stay the same program.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\"
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZENTRIK_INSTALL_FOLDER}/Uninstall/unins001\")
    endif()
  ")
endif()
install(DIRECTORY "${CMAKE_SOURCE_DIR}/assets/Clk" DESTINATION "${ZENTRIK_INSTALL_FOLDER}")
# The help document under the name browsers open (the panel opens this twin).
install(FILES "${CMAKE_SOURCE_DIR}/assets/Clk/Help.hta" DESTINATION "${ZENTRIK_INSTALL_FOLDER}/Clk"
        RENAME Help.html)
install(FILES "${CMAKE_SOURCE_DIR}/assets/desktop/zentrik.svg"
        DESTINATION "${ZENTRIK_INSTALL_FOLDER}")
install(FILES "${CMAKE_SOURCE_DIR}/assets/desktop/zentrik.svg"
        DESTINATION "share/icons/hicolor/scalable/apps")

# Manual pages for the commands in bin/, and the package's copyright and changelog, compressed
# reproducibly (gzip -n) as Debian's tools expect.
set(ZENTRIK_COMPRESSED_DOCS "")
foreach(page vantor dialdeck zentrik-msg zentrik-skin)
  list(APPEND ZENTRIK_MAN_SOURCES "${CMAKE_SOURCE_DIR}/docs/man/${page}.1")
endforeach()
foreach(source IN LISTS ZENTRIK_MAN_SOURCES ITEMS "${CMAKE_SOURCE_DIR}/packaging/changelog")
  get_filename_component(name "${source}" NAME)
  set(compressed "${CMAKE_BINARY_DIR}/docs/${name}.gz")
  add_custom_command(OUTPUT "${compressed}"
                     COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/docs"
                     COMMAND gzip -9nc "${source}" > "${compressed}"
                     DEPENDS "${source}" VERBATIM)
  list(APPEND ZENTRIK_COMPRESSED_DOCS "${compressed}")
endforeach()
add_custom_target(zentrik_docs ALL DEPENDS ${ZENTRIK_COMPRESSED_DOCS})
foreach(source IN LISTS ZENTRIK_MAN_SOURCES)
  get_filename_component(name "${source}" NAME)
  install(FILES "${CMAKE_BINARY_DIR}/docs/${name}.gz" DESTINATION "share/man/man1")
endforeach()
install(FILES "${CMAKE_BINARY_DIR}/docs/changelog.gz" "${CMAKE_SOURCE_DIR}/packaging/copyright"
        DESTINATION "share/doc/zentrik")

# Links, desktop entries and metainfo depend on the prefix given at install time
# (`cmake --install --prefix`), so they are made then.
set(ZENTRIK_LINKS "Vantor=vantor;zentrik-msg=zentrik-msg;zentrik-skin=zentrik-skin")
set(ZENTRIK_ENTRIES "org.zentrik.Vantor")
if(TARGET Dialdeck)
  list(APPEND ZENTRIK_LINKS "Dialdeck=dialdeck")
  list(APPEND ZENTRIK_ENTRIES "org.zentrik.Dialdeck")
endif()
install(CODE "
  set(ZENTRIK_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
  set(ZENTRIK_INSTALL_FOLDER \"${ZENTRIK_INSTALL_FOLDER}\")
  set(ZENTRIK_LINKS \"${ZENTRIK_LINKS}\")
  set(ZENTRIK_ENTRIES \"${ZENTRIK_ENTRIES}\")
  set(ZENTRIK_VERSION \"${PROJECT_VERSION}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/ZentrikInstallDesktop.cmake\")
")
