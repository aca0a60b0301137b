# The Debian package, made by CPack from the install rules: cpack -G DEB in the build folder
# (scripts/package builds it with release flags). Its dependencies come from the programs' own
# shared libraries through dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marulex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Marulex authors")
set(CPACK_PACKAGE_CONTACT "The Marulex authors <marulex@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen saver of pixel-sprite scenes")
set(CPACK_PACKAGE_DESCRIPTION
    "Marulex plays one of three scenes on a black screen: Bound balls (balls
hop over a field of keys that spring back), Corinth (a pin board that slowly
fills with trapped balls) and Turn balls (balls run through a maze, turning
at walls).
.
marulex-hack is the display mode for XScreenSaver and for MATE's screen
saver, which lists it as Marulex. marulex speaks the Windows screen saver's
command line (/s, /c, /p) and offers its setup dialog in the desktop's menu.
marulex-render writes the same frames to picture files without a display.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | mate-screensaver")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebStrip.cmake)
# Folders as Debian has them, whatever the umask of whoever builds the package.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)
include(CPack)
