# Builds each fuzz target's seed corpus: SEED_ROOT/<Reader>/ receives the files
# that FUZZ_DIR/<Reader>.seeds names, one glob per line, relative to the data
# tree DATA_DIR, or to the source tree SOURCE_DIR when it starts with "tests/"
# (fixtures, hand-made seeds of files the data tree does not hold). Blank
# lines, "#" comments and the "runs N" line are skipped. A file keeps its path
# in its name ("worlds/test.w" becomes "worlds_test.w").
#   cmake -DDATA_DIR=... -DSOURCE_DIR=... -DFUZZ_DIR=... -DSEED_ROOT=... -P CopySeeds.cmake
file(GLOB seed_lists ${FUZZ_DIR}/*.seeds)
foreach(list_file IN LISTS seed_lists)
  get_filename_component(reader ${list_file} NAME_WE)
  set(out ${SEED_ROOT}/${reader})
  file(REMOVE_RECURSE ${out})
  file(MAKE_DIRECTORY ${out})
  file(STRINGS ${list_file} lines)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" pattern)
    if(pattern STREQUAL "" OR pattern MATCHES "^#" OR pattern MATCHES "^runs[ \t]")
      continue()
    endif()
    set(base ${DATA_DIR})
    if(pattern MATCHES "^tests/")
      set(base ${SOURCE_DIR})
    endif()
    file(GLOB matches LIST_DIRECTORIES false RELATIVE ${base} ${base}/${pattern})
    if(NOT matches)
      message(WARNING "${reader}.seeds: no file matches ${pattern}")
    endif()
    foreach(relative IN LISTS matches)
      string(REPLACE "/" "_" flat ${relative})
      file(COPY_FILE ${base}/${relative} ${out}/${flat})
    endforeach()
  endforeach()
endforeach()
