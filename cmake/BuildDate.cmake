# The date of a build, as seconds since 1970 for SOURCE_DATE_EPOCH.
include(${CMAKE_CURRENT_LIST_DIR}/DayEpoch.cmake)

# veltrix_date_epoch(SOURCE_DIR DAY VAR): SOURCE_DATE_EPOCH when the builder
# sets it, else the time of the last commit of SOURCE_DIR, else midnight UTC
# of DAY (YYYY-MM-DD), never the clock: the same tree gives the same files on
# every build, with or without git.
function(veltrix_date_epoch source_dir day var)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(${var} $ENV{SOURCE_DATE_EPOCH} PARENT_SCOPE)
    return()
  endif()
  # Only a repository of the tree itself dates it: a tarball unpacked inside
  # some other checkout is not of that checkout's commits.
  execute_process(COMMAND git rev-parse --show-toplevel
    WORKING_DIRECTORY ${source_dir}
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE result ERROR_QUIET)
  file(REAL_PATH "${source_dir}" source_real)
  if(result EQUAL 0)
    file(REAL_PATH "${top}" top)
  endif()
  if(result EQUAL 0 AND top STREQUAL source_real)
    execute_process(COMMAND git log -1 --format=%ct
      WORKING_DIRECTORY ${source_dir}
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE result ERROR_QUIET)
  endif()
  if(NOT result EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    day_epoch(${day} epoch)
  endif()
  set(${var} ${epoch} PARENT_SCOPE)
endfunction()
