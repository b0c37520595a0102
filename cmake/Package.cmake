# `make package`: a Debian package of what cmake/Install.cmake installs, below
# /usr, written to build/ by CPack. Its Depends come from the packages of the
# libraries the program links (dpkg-shlibdeps), so apt installs them with it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skyloft-installer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Skyloft")
set(CPACK_PACKAGE_CONTACT "Skyloft installer developers <installer@skyloft.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "environment package installer of the skyloft headset")
# The extended description's lines stay under 80 columns, as Debian asks.
set(CPACK_PACKAGE_DESCRIPTION
  "Lists the environment packages the headset's home app offers, downloads them
from a content server with pause and resume, and hands them one by one to the
device's package installer; on this computer it runs on a simulated headset
(demo), or on a real one over adb. Comes with its terminal tools: serve,
fetch, check-server, data, devices and fleet.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "adb, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://skyloft.example/installer")
include(CPack)
