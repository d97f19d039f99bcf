# What keeps a clean build short: a faster linker when one is installed and
# precompiled headers for the standard library, fmt and GoogleTest, which make
# up most of every unit. tools/build-report shows where the time goes.
#
# A precompiled header is only used by a unit whose macros match the ones it
# was built with (GCC checks; -Winvalid-pch reports a mismatch), so a target
# reuses the header of another compiled with the same definitions
# (REUSE_FROM) and builds its own otherwise.
# Configure with -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON to check that every
# file still includes what it uses.

include(CheckLinkerFlag)
foreach(_linker mold lld)
  check_linker_flag(CXX "-fuse-ld=${_linker}" VORANDEL_HAS_LINKER_${_linker})
  if(VORANDEL_HAS_LINKER_${_linker})
    add_link_options("-fuse-ld=${_linker}")
    break()
  endif()
endforeach()

# Full debug information is a quarter of an optimised unit's compile time;
# line tables still give backtraces. scripts/test (CI) turns this on.
option(VORANDEL_LINE_TABLES_ONLY "Compile with line tables (-g1) in place of full debug information" OFF)
if(VORANDEL_LINE_TABLES_ONLY)
  add_compile_options(-g1)
endif()

# Named through the include path, not by absolute path, so the generated
# header and the precompiled header are the same in every checkout and the
# compiler cache can share them.
set(VORANDEL_PCH_HEADERS <platform/PrecompiledStd.h>)
set(VORANDEL_TEST_PCH_HEADERS ${VORANDEL_PCH_HEADERS} <gtest/gtest.h>)

# GCC 12 reports false bounds and overflow warnings inside inlined libstdc++
# string code (operator+ on std::string) once that code comes from a
# precompiled header: the library's system-header exemption is lost. A build
# with -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON keeps these warnings for our code.
if(NOT CMAKE_DISABLE_PRECOMPILE_HEADERS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(vorandel_warnings INTERFACE -Wno-array-bounds -Wno-stringop-overflow
    -Wno-stringop-overread)
endif()
