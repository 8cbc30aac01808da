# Writes the man page of varkon-cli from its --help text.
#   cmake -DCLI=path/to/varkon-cli -DVERSION=1.0.0 -DOUTPUT=varkon-cli.1 -P man_page.cmake
execute_process(COMMAND "${CLI}" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CLI} --help failed: ${status}")
endif()
# roff: a backslash and a line starting with a dot or a quote would be read as requests.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
file(WRITE "${OUTPUT}"
".TH VARKON-CLI 1 \"\" \"varkon ${VERSION}\" \"User Commands\"
.SH NAME
varkon-cli \\- quench steel bars and predict their hardness profile from the command line
.SH SYNOPSIS
.B varkon-cli
.I command
[\\fIoptions\\fR]
.SH DESCRIPTION
The output of
.B varkon-cli --help
follows; each command also has its own
.BR --help .
.PP
.nf
${help}.fi
.SH SEE ALSO
.BR varkon (1),
the README in /usr/share/doc/varkon.
")
