# The Windows installer, Marulex-<version>-x64.msi, made by wixl from windows/marulex.wxs:
# cmake --build <Windows build folder> --target msi. Not part of the default build, which needs
# no wixl.
set(msi ${PROJECT_BINARY_DIR}/Marulex-${PROJECT_VERSION}-x64.msi)
add_custom_command(
  OUTPUT ${msi}
  COMMAND ${CMAKE_COMMAND} -D VERSION=${PROJECT_VERSION} -D SCR=$<TARGET_FILE:marulex_windows>
          -D ICON=${PROJECT_SOURCE_DIR}/resources/marulex.ico -D OUTPUT=${msi}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/BuildMsi.cmake
  DEPENDS marulex_windows ${CMAKE_CURRENT_SOURCE_DIR}/windows/marulex.wxs
          ${CMAKE_CURRENT_SOURCE_DIR}/windows/BuildMsi.cmake ${PROJECT_SOURCE_DIR}/resources/marulex.ico
  VERBATIM)
add_custom_target(msi DEPENDS ${msi})
