# Run by cpack before it packages: a Release package goes out to sites under
# its maintainer's name, so it is not made with the placeholder.
if(CPACK_BUILD_CONFIG)
  set(config "${CPACK_BUILD_CONFIG}")
else()
  set(config "${CPACK_TAVO_BUILD_TYPE}")
endif()
if(config STREQUAL "Release" AND NOT CPACK_TAVO_PACKAGE_MAINTAINER)
  message(FATAL_ERROR "A Release package needs its maintainer: configure with "
                      "-DTAVO_PACKAGE_MAINTAINER=\"Name <address>\"")
endif()
