# Makes a program's manual page from what it prints for --help, so that the
# two never say different things:
#   cmake -DPROGRAM=... [-DEMULATOR=...] -DNAME=... -DSUMMARY=... -DOUTPUT=x.1.gz -P ManPage.cmake
# The help text is kept as it is printed: its first "usage:" line becomes
# the synopsis, the rest the description.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help gave nothing (${result})")
endif()
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX MATCH "usage: [^\n]*" usage "${help}")
string(REPLACE "${usage}" "" rest "${help}")
string(REGEX REPLACE "^usage: " "" usage "${usage}")
string(STRIP "${rest}" rest)
# A line that begins with a dot or a quote would be a request to troff.
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" rest "${rest}")
string(TOUPPER "${NAME}" title)
file(WRITE ${OUTPUT}.tmp
  ".TH ${title} 1 \"\" \"terminal-launcher\" \"User Commands\"\n"
  ".SH NAME\n${NAME} \\- ${SUMMARY}\n"
  ".SH SYNOPSIS\n.nf\n${usage}\n.fi\n"
  ".SH DESCRIPTION\n.nf\n${rest}\n.fi\n"
  ".SH SEE ALSO\n/usr/share/doc/terminal-launcher/unit.md\n")
execute_process(COMMAND gzip -9n -c ${OUTPUT}.tmp OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
file(REMOVE ${OUTPUT}.tmp)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip failed for ${OUTPUT}")
endif()
