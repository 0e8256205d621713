# Writes pbtavo.service from its template at install time, when the prefix
# the programs go to is known: `cmake --install --prefix` and cpack's staging
# each give their own, and the unit must start the pbtavo that arrives there.
# Included from the install script with TAVO_UNIT_TEMPLATE, TAVO_UNIT_BINDIR
# and TAVO_UNIT_DESTINATION (both GNU install directories, relative to the
# prefix unless absolute) set.
foreach(dir TAVO_UNIT_BINDIR TAVO_UNIT_DESTINATION)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()
set(unit "$ENV{DESTDIR}${TAVO_UNIT_DESTINATION}/pbtavo.service")
message(STATUS "Installing: ${unit}")
configure_file("${TAVO_UNIT_TEMPLATE}" "${unit}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${unit}")
