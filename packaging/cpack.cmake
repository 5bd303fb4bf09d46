# One package, kelvor: the three programs share their Qt libraries and are small, and
# the simulator is what lets a user try the others without the controller.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KELVOR II developers")
set(CPACK_PACKAGE_CONTACT "KELVOR II developers <kelvor@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator and live monitor for the KELVOR II aquarium controller")
# CPack puts the summary on the first line itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The KELVOR II is a stand-alone aquarium controller for heating, lighting,
CO2, aeration and timers, connected to the computer over a serial port.
This package holds its desktop programs.

kelvor, the configurator, edits the controller's whole configuration in one
window, saves it to settings files, sends it to the controller and reads it
back, sets the controller's clock and keeps a history of what was sent and
read. kelvor-settings shows, compares and checks settings files on the
command line.

kelvor-monitor, the live monitor, shows the temperature, pH, outputs and
alarms the controller streams, draws them on a chart, notifies alarms and
logs them to CSV files.

kelvor-monitor-headless runs the monitor without a window as a systemd
service, one instance per serial port, and publishes the status over MQTT
with Home Assistant discovery.

kelvor-sim, a simulated controller on a pseudo-terminal, lets a user try the
programs without the device.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/kelvor/kelvor")
# Libraries come from the binaries; fonts and the folder opener only make the windows nicer.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ocr-b, fonts-dejavu-core, fonts-liberation2, xdg-utils")
set(CPACK_STRIP_FILES ON)
# The service's maintainer scripts, as Debian's helpers write them for a unit.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst ${CMAKE_CURRENT_SOURCE_DIR}/debian/prerm
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
