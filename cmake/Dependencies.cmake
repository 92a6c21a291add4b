# SPDX-License-Identifier: GPL-3.0-or-later
# Every find_package of the project. scripts/install-deps installs the Debian packages behind them.
find_package(PkgConfig REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)  # ARCHIVE.ZIP of the archiving utility
find_package(ZLIB REQUIRED)  # the CRC-32 the archiver checks an archived log against
pkg_check_modules(CARES REQUIRED IMPORTED_TARGET libcares)
pkg_check_modules(CANBERRA REQUIRED IMPORTED_TARGET libcanberra)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)  # sd_notify of the service
find_package(CURL REQUIRED)
# FreeTDS db-lib: the SQL Server check's log-in (freetds-dev)
find_path(SYBDB_INCLUDE_DIR sybdb.h REQUIRED)
find_library(SYBDB_LIBRARY sybdb REQUIRED)
add_library(FreeTDS::sybdb UNKNOWN IMPORTED)
set_target_properties(FreeTDS::sybdb PROPERTIES IMPORTED_LOCATION ${SYBDB_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${SYBDB_INCLUDE_DIR})
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Network DBus Widgets PrintSupport Charts Svg)
set(CMAKE_AUTOMOC OFF)  # turned on per Qt-linked target

if(OSTREL_TESTS)
  find_package(GTest REQUIRED)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Test)  # QAbstractItemModelTester for the grid adapter
  include(GoogleTest)
endif()
if(OSTREL_BENCH)
  find_package(benchmark REQUIRED)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()
