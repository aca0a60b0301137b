# Builds the installer from marulex.wxs with wixl: cmake -D VERSION=1.2.3 -D SCR=Marulex.scr
# -D ICON=marulex.ico -D OUTPUT=Marulex-1.2.3-x64.msi -P BuildMsi.cmake. The build runs it with
# the project's version; the upgrade test, with a later one.
foreach(variable VERSION SCR ICON OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "BuildMsi.cmake needs -D ${variable}=...")
  endif()
endforeach()
find_program(WIXL wixl)
if(NOT WIXL)
  message(FATAL_ERROR "The installer needs wixl (Debian package wixl)")
endif()
# wixl takes the files' names only relative to the folder of the .wxs.
get_filename_component(scr "${SCR}" ABSOLUTE)
get_filename_component(icon "${ICON}" ABSOLUTE)
file(RELATIVE_PATH scr "${CMAKE_CURRENT_LIST_DIR}" "${scr}")
file(RELATIVE_PATH icon "${CMAKE_CURRENT_LIST_DIR}" "${icon}")
get_filename_component(output "${OUTPUT}" ABSOLUTE)
execute_process(
  COMMAND ${WIXL} --arch x64 -D Version=${VERSION} -D Scr=${scr} -D Icon=${icon}
          --output ${output} marulex.wxs
  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wixl failed: ${status}")
endif()
