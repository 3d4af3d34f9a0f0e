# Replays a fuzz target's corpus with a temporary folder of its own, and
# fails when the target fails or leaves anything behind in that folder.
#   cmake -DPROGRAM=... -DCORPUS=... -DSCRATCH=... -P ReplayCorpus.cmake
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
set(ENV{TMPDIR} "${SCRATCH}")
execute_process(COMMAND "${PROGRAM}" "${CORPUS}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed: ${result}")
endif()
file(GLOB left LIST_DIRECTORIES true "${SCRATCH}/*" "${SCRATCH}/.*")
if(left)
  message(FATAL_ERROR "${PROGRAM} left temporary files behind: ${left}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
