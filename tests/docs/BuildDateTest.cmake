# cmake -DSOURCE_DIR=... -DWORK_DIR=... -P BuildDateTest.cmake: the build's
# date comes from SOURCE_DATE_EPOCH, else the last commit, else the version's
# day, and day_epoch counts days as date(1) does.
include(${SOURCE_DIR}/cmake/BuildDate.cmake)

function(expect what got wanted)
  if(NOT "${got}" STREQUAL "${wanted}")
    message(SEND_ERROR "${what}: got '${got}', wanted '${wanted}'")
  endif()
endfunction()

# Leap days, the ends of years and months, and the epoch itself.
foreach(case 1970-01-01=0 1999-12-31=946598400 2000-02-29=951782400
             2000-03-01=951868800 2100-03-01=4107542400 2024-01-31=1706659200
             2026-12-25=1798156800 1969-12-31=-86400)
  string(REPLACE "=" ";" pair ${case})
  list(GET pair 0 day)
  list(GET pair 1 wanted)
  day_epoch(${day} got)
  expect("day_epoch(${day})" "${got}" "${wanted}")
endforeach()

unset(ENV{SOURCE_DATE_EPOCH})
# A tree of no repository of its own, as an unpacked tarball is, even
# inside another checkout (the build tree may be one).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
veltrix_date_epoch(${WORK_DIR} 2026-12-25 got)
expect("without a commit" "${got}" 1798156800)

find_program(git git)
if(git)
  execute_process(COMMAND ${git} init -q WORKING_DIRECTORY ${WORK_DIR})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env GIT_COMMITTER_DATE=@1700000000
                          ${git} -c user.name=t -c user.email=t@example.org
                          commit -q --allow-empty -m t --date=@1700000000
                  WORKING_DIRECTORY ${WORK_DIR})
  veltrix_date_epoch(${WORK_DIR} 2026-12-25 got)
  expect("the last commit" "${got}" 1700000000)
else()
  message(SEND_ERROR "git is missing: scripts/setup.sh installs it")
endif()

set(ENV{SOURCE_DATE_EPOCH} 1234567890)
veltrix_date_epoch(${WORK_DIR} 2026-12-25 got)
expect("SOURCE_DATE_EPOCH" "${got}" 1234567890)
file(REMOVE_RECURSE ${WORK_DIR})
