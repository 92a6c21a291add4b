# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build tree under a scratch DESTDIR with the default prefix and checks that every
# program, the supplied data, the service files and the README the unit names are there.
#   cmake -DBUILD=<build tree> -DDESTINATION=<scratch folder> -P check-install.cmake
file(REMOVE_RECURSE ${DESTINATION})
set(ENV{DESTDIR} ${DESTINATION})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr/local
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${errors}")
endif()
set(root ${DESTINATION}/usr/local)
foreach(file
    bin/ostrel20 bin/OTArchive bin/OTView bin/otSiteImport bin/otSVCControl bin/otDBCreate
    share/ostrel/Countries.txt share/ostrel/IPCC.DBF
    share/doc/Ostrel/README.md
    lib/systemd/system/ostrel20.service lib/sysusers.d/ostrel.conf lib/tmpfiles.d/ostrel.conf)
  if(NOT EXISTS ${root}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(READ ${root}/lib/systemd/system/ostrel20.service unit)
string(REGEX MATCH "Documentation=file://([^\n]*)" documentation "${unit}")
if(NOT EXISTS ${DESTINATION}${CMAKE_MATCH_1})
  message(FATAL_ERROR "the unit's ${documentation} names no installed file")
endif()
if(unit MATCHES "OSTREL_MACHINE_STORE")
  message(FATAL_ERROR "the service must keep the machine store a copy started by hand reads")
endif()
file(READ ${root}/lib/tmpfiles.d/ostrel.conf tmpfiles)
if(NOT tmpfiles MATCHES "/usr/local/share/ostrel/IPCC.DBF")
  message(FATAL_ERROR "the tmpfiles entry copies the country table from elsewhere: ${tmpfiles}")
endif()
file(REMOVE_RECURSE ${DESTINATION})
