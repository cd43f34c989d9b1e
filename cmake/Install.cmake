# Installing (cmake --install) and the Debian package (cpack -G DEB).
#
# Layout under the prefix: bin/segmora, bin/segmora-split, bin/segmora-join,
# the icon in the hicolor theme, share/applications/org.segmora.segmora.desktop
# for the application menu and share/metainfo/org.segmora.segmora.metainfo.xml
# for software centres (one id for both), the manual pages in share/man/man1,
# the bash completions of segmora-split and segmora-join, and
# share/doc/segmora/ with README.md, the copyright file (Debian's
# machine-readable format) and the changelog.
# The program finds its icon and README relative to its own folder
# (../share/...), so bin/ and share/ stay fixed names here.

# Whatever the umask of the one who installs or packages.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The Debian package's Maintainer and the signature of its changelog. The
# default is well formed but reaches nobody (.invalid); whoever publishes a
# package sets their own.
if(SEGMORA_PACKAGE_MAINTAINER STREQUAL "Segmora packagers")
  unset(SEGMORA_PACKAGE_MAINTAINER CACHE) # the former default, without an address
endif()
set(SEGMORA_PACKAGE_MAINTAINER "The Segmora developers <developers@segmora.invalid>" CACHE STRING
  "Maintainer field of the Debian package (\"Name <address>\")")
if(NOT SEGMORA_PACKAGE_MAINTAINER MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR
    "SEGMORA_PACKAGE_MAINTAINER must read \"Name <address>\", not \"${SEGMORA_PACKAGE_MAINTAINER}\"")
endif()

# Documents made at build time into the build tree's share/ folder, where
# they are installed from: the manual pages and the changelog, compressed as
# Debian wants them (cmake/Gzip.cmake), and the copyright file.
find_program(SEGMORA_GZIP gzip REQUIRED)
set(generated_documents)
function(segmora_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${source} -DOUTPUT=${output} -DGZIP=${SEGMORA_GZIP}
            -P ${PROJECT_SOURCE_DIR}/cmake/Gzip.cmake
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/Gzip.cmake
    COMMENT "Compressing ${output}" VERBATIM)
  set(generated_documents ${generated_documents} ${output} PARENT_SCOPE)
endfunction()

set(man_pages segmora-split.1 segmora-join.1)
if(TARGET segmora)
  list(APPEND man_pages segmora.1)
endif()
foreach(page ${man_pages})
  segmora_gzip(${PROJECT_SOURCE_DIR}/doc/man/${page}
    ${PROJECT_BINARY_DIR}/share/man/man1/${page}.gz)
endforeach()

# The changelog of a native package: one entry for this version, dated by
# SOURCE_DATE_EPOCH when it is set (reproducible builds), otherwise by the
# last commit of the source, otherwise by the time of configuring.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
    string(TIMESTAMP SEGMORA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
endif()
if(NOT SEGMORA_CHANGELOG_DATE)
  string(TIMESTAMP SEGMORA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
configure_file(packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
segmora_gzip(${PROJECT_BINARY_DIR}/packaging/changelog
  ${PROJECT_BINARY_DIR}/share/doc/segmora/changelog.gz)
configure_file(packaging/copyright ${PROJECT_BINARY_DIR}/share/doc/segmora/copyright COPYONLY)

add_custom_target(segmora_documents ALL DEPENDS ${generated_documents})

foreach(program segmora segmora-split segmora-join)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION bin)
  endif()
endforeach()
foreach(page ${man_pages})
  install(FILES ${PROJECT_BINARY_DIR}/share/man/man1/${page}.gz DESTINATION share/man/man1)
endforeach()
foreach(program segmora-split segmora-join)
  install(FILES cli/${program}.bash-completion
    DESTINATION share/bash-completion/completions RENAME ${program})
endforeach()

if(TARGET segmora_shell)
  foreach(size ${SEGMORA_ICON_SIZES})
    install(FILES shell/icons/segmora-${size}.png
      DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME segmora.png)
  endforeach()
  install(FILES shell/icons/segmora.svg DESTINATION share/icons/hicolor/scalable/apps)
  install(FILES shell/org.segmora.segmora.desktop DESTINATION share/applications)
  install(FILES shell/org.segmora.segmora.metainfo.xml DESTINATION share/metainfo)
endif()
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
  install(FILES README.md DESTINATION share/doc/segmora)
endif()
install(FILES doc/guide/index.html DESTINATION share/doc/segmora/guide)
install(FILES ${PROJECT_BINARY_DIR}/share/doc/segmora/copyright
  ${PROJECT_BINARY_DIR}/share/doc/segmora/changelog.gz DESTINATION share/doc/segmora)

set(CPACK_PACKAGE_NAME segmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "splits an NC (G-code) file into one file per program")
# The long description in lines short enough for Debian's tools (80 columns).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Segmora splits an NC file that holds several part programs into one file"
  "per program, named after its program-number line, logs the programs it"
  "found and shows, saves and prints that log. It comes with segmora-split,"
  "the same division on the command line, and segmora-join, which writes"
  "program files back into one file.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SEGMORA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries come from dpkg-shlibdeps where it is installed
# (dpkg-dev); the Qt platform plugins are loaded at run time, so no library
# scan finds them.
find_program(SEGMORA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(SEGMORA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libqt6core6, libqt6gui6, libqt6widgets6, libqt6printsupport6, libqt6dbus6, qt6-qpa-plugins")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic, qt6-translations-l10n, xdg-utils")
include(CPack)
