# Installing (cmake --install) and the Debian package (cpack -G DEB).
#
# Layout under the prefix: bin/segmora, bin/segmora-split, bin/segmora-join,
# the icon in the hicolor theme, share/applications/org.segmora.segmora.desktop
# for the application menu, share/metainfo/org.segmora.segmora.metainfo.xml
# for software centres (one id for both), share/mime/packages/
# org.segmora.segmora.xml for the NC program type the menu entry opens, the
# manual pages in share/man/man1 (English) and share/man/ja/man1 (Japanese),
# the bash completions of segmora-split and segmora-join, the user's guide in
# share/segmora/guide (Japanese; English in its en/ folder; both registered
# with doc-base), and share/doc/segmora/ with README.md, the copyright file
# (Debian's machine-readable format) and the changelog.
# The program finds its icon and guide relative to its own folder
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
  segmora_gzip(${PROJECT_SOURCE_DIR}/doc/man/ja/${page}
    ${PROJECT_BINARY_DIR}/share/man/ja/man1/${page}.gz)
endforeach()

# The time the package's files and its changelog carry, so that the same
# source gives the same package byte for byte: SOURCE_DATE_EPOCH when it is
# set when configuring (dpkg-buildpackage sets it from debian/changelog),
# otherwise the time of the source's last commit; without either, the time
# of configuring, and the package is then not reproducible.
set(SEGMORA_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(NOT SEGMORA_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE SEGMORA_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
# The changelog of a native package: one entry for this version, dated by
# that time.
if(SEGMORA_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${SEGMORA_SOURCE_DATE_EPOCH})
  string(TIMESTAMP SEGMORA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
else()
  set(SEGMORA_SOURCE_DATE_EPOCH "")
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
  install(FILES ${PROJECT_BINARY_DIR}/share/man/ja/man1/${page}.gz DESTINATION share/man/ja/man1)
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
  install(FILES shell/org.segmora.segmora.mime.xml DESTINATION share/mime/packages
    RENAME org.segmora.segmora.xml)
endif()
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
  install(FILES README.md DESTINATION share/doc/segmora)
endif()
# The guide's files live in share/segmora/guide, where the program opens
# them (a system may leave share/doc out); share/doc/segmora/guide links
# there for doc-base and for readers who look in share/doc.
install(FILES doc/guide/index.html DESTINATION share/segmora/guide)
install(FILES doc/guide/en/index.html DESTINATION share/segmora/guide/en)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging/links)
file(CREATE_LINK ../../segmora/guide ${PROJECT_BINARY_DIR}/packaging/links/guide SYMBOLIC)
install(FILES ${PROJECT_BINARY_DIR}/packaging/links/guide DESTINATION share/doc/segmora)
install(FILES packaging/segmora.doc-base DESTINATION share/doc-base RENAME segmora)
install(FILES packaging/segmora-en.doc-base DESTINATION share/doc-base RENAME segmora-en)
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
# cpack dates every file of the package by SOURCE_DATE_EPOCH: the time found
# above, unless the one who runs cpack sets their own.
configure_file(packaging/CPackProjectConfig.cmake.in
  ${PROJECT_BINARY_DIR}/packaging/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/packaging/CPackProjectConfig.cmake)
include(CPack)
