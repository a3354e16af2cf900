# Helpers that give every source folder the same shape: one static library named
# zorv_<folder>, built from every .cpp below the folder, with the house flags.

# Flags shared by everything we compile (not by third-party code).
add_library(zorv_flags INTERFACE)
target_compile_options(zorv_flags INTERFACE -Wall -Wextra)
target_include_directories(zorv_flags INTERFACE ${CMAKE_SOURCE_DIR})
if(ZORV_WERROR)
  target_compile_options(zorv_flags INTERFACE -Werror)
endif()
if(ZORV_SANITIZE)
  # The sanitised build is the one every test runs in: lightly optimised, the
  # tests take about a third less machine time and the sanitizers still catch
  # what they catch unoptimised. The tests' own code (targets marked
  # ZORV_TEST_CODE, see zorv_test_code) mostly calls the game's: optimising it
  # doubled its compile time, most of the build, to save about a tenth of the
  # test programs' run time.
  target_compile_options(zorv_flags INTERFACE
    $<IF:$<BOOL:$<TARGET_PROPERTY:ZORV_TEST_CODE>>,-O0,-O1>
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(zorv_flags INTERFACE -fsanitize=address,undefined)
  # The sanitizers' reports need functions, files and lines, which line tables
  # give (inlined calls included); the full debug information took a third of
  # the compile and most of every link. ZORV_FULL_DEBUG_INFO=ON for a debugger.
  option(ZORV_FULL_DEBUG_INFO "Full debug information in the sanitised build" OFF)
  if(NOT ZORV_FULL_DEBUG_INFO)
    target_compile_options(zorv_flags INTERFACE -gline-tables-only)
  endif()
endif()

# The ThreadSanitizer build (scripts/setup tsan, build-tsan/): only the test
# programs whose code runs threads of its own (the multiplayer session, the
# network layer, the sound), lightly optimised like the sanitised build. The
# two sanitizers cannot share a program, so it is a tree of its own.
option(ZORV_TSAN "Build with ThreadSanitizer (the threaded tests only)" OFF)
if(ZORV_TSAN)
  if(ZORV_SANITIZE)
    message(FATAL_ERROR "ZORV_TSAN and ZORV_SANITIZE exclude each other: one sanitizer runtime per program")
  endif()
  target_compile_options(zorv_flags INTERFACE
    $<IF:$<BOOL:$<TARGET_PROPERTY:ZORV_TEST_CODE>>,-O0,-O1>
    -fsanitize=thread -fno-omit-frame-pointer -gline-tables-only)
  target_link_options(zorv_flags INTERFACE -fsanitize=thread)
endif()

# zorv_test_code(target...): the target is the tests' own code, compiled as
# the sanitised build compiles test code. Every target that shares a
# precompiled header with another must agree with it.
function(zorv_test_code)
  set_target_properties(${ARGN} PROPERTIES ZORV_TEST_CODE ON)
endfunction()

# The fuzz targets (tests/fuzz) need clang's libFuzzer and the sanitizers' runtime,
# which answers the coverage hooks in programs without libFuzzer. The game's
# code, where the readers live, is compiled once with the coverage that guides
# the fuzzer, for the tests and the targets alike; only the targets link
# libFuzzer itself, the test programs keep their own main. The tests' own code
# is never fuzzed: it goes without the coverage, which made a test file take a
# sixth longer to compile (zorv_fuzz_coverage).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND ZORV_TESTS AND ZORV_SANITIZE)
  set(ZORV_FUZZ ON)
else()
  set(ZORV_FUZZ OFF)
endif()

# zorv_fuzz_coverage(target...): compile with the coverage that guides the fuzzer.
# Every target that reuses the common precompiled header gets it too, since a
# precompiled header serves only files compiled with the same coverage.
function(zorv_fuzz_coverage)
  if(ZORV_FUZZ)
    foreach(target IN LISTS ARGN)
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endforeach()
  endif()
endfunction()

set_property(GLOBAL PROPERTY ZORV_GAME_LIBRARIES "")

# The standard headers nearly every file of ours includes, parsed once into a
# precompiled header instead of once per file. The platform library builds it and
# every other target with the same flags reuses it (zorv_use_common_pch), so a
# build compiles it once. It names standard headers only: a change to one of our
# headers never rebuilds it, and ccache keeps hitting across worktrees.
option(ZORV_PCH "Precompile the common standard and test headers" ON)
set(ZORV_COMMON_PCH_HEADERS
  <algorithm> <array> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <functional> <memory> <mutex> <string> <string_view> <utility> <vector>)
if(ZORV_PCH)
  # A header that stops matching the flags is skipped silently and the build only
  # gets slower; say so, but never fail the build over it.
  target_compile_options(zorv_flags INTERFACE -Winvalid-pch -Wno-error=invalid-pch)
  # clang stamps a precompiled header with its build time, and ccache then
  # never reuses what was compiled with it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(zorv_flags INTERFACE -Xclang -fno-pch-timestamp)
  endif()
endif()

# zorv_use_common_pch(target...): compile with the common precompiled header.
function(zorv_use_common_pch)
  if(NOT ZORV_PCH)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    zorv_fuzz_coverage(${target})
    if(target STREQUAL "zorv_platform")
      target_precompile_headers(zorv_platform PRIVATE ${ZORV_COMMON_PCH_HEADERS})
    else()
      target_precompile_headers(${target} REUSE_FROM zorv_platform)
    endif()
  endforeach()
endfunction()

# Linking the sanitized programs with their debug information is a large part of a
# build from nothing; lld takes well under half the default linker's time.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld ZORV_HAVE_LLD)
if(ZORV_HAVE_LLD)
  target_link_options(zorv_flags INTERFACE -fuse-ld=lld)
endif()

# zorv_folder_library(folder [EXCLUDE file...] [EXCLUDE_DIRS subfolder...] [LIBS lib...])
# A subfolder left out by EXCLUDE_DIRS is a library of its own.
function(zorv_folder_library folder)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;EXCLUDE_DIRS;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${folder}/${ex})
  endforeach()
  foreach(dir IN LISTS ARG_EXCLUDE_DIRS)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${folder}/${dir}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  set(target zorv_${folder})
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC zorv_flags ${ARG_LIBS})
  zorv_fuzz_coverage(${target})
  zorv_use_common_pch(${target})
  set_property(GLOBAL APPEND PROPERTY ZORV_GAME_LIBRARIES ${target})
endfunction()

# Above base/, the components call each other through their globals in every
# direction, so those folder libraries are linked as one group that the linker
# rescans; base/ and platform/ come after the group, since they call nothing above.
function(zorv_finish_game_libraries)
  get_property(libs GLOBAL PROPERTY ZORV_GAME_LIBRARIES)
  list(REMOVE_ITEM libs zorv_platform zorv_base)
  add_library(zorv_all INTERFACE)
  target_link_libraries(zorv_all INTERFACE zorv_flags "$<LINK_GROUP:RESCAN,${libs}>" zorv_base zorv_platform)
  foreach(lib IN LISTS libs)
    get_target_property(deps ${lib} LINK_LIBRARIES)
    foreach(dep IN LISTS deps)
      if(TARGET ${dep} AND NOT dep STREQUAL "zorv_flags")
        target_link_libraries(zorv_all INTERFACE ${dep})
      endif()
    endforeach()
  endforeach()
endfunction()
