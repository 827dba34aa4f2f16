# Writes the zip's README.TXT: platform/dos/README.TXT with DOS's line ends,
# and with the memory that the program needs in place of @MEMORY_KB@: the
# linker's figure (__memory_kb in com.ld), read from the program's symbols,
# which the start-up code's message names too.
#   cmake -DNM=nm -DPROGRAM=ELF -DSOURCE=README.TXT -DOUTPUT=FILE -P readme.cmake
execute_process(COMMAND ${NM} ${PROGRAM} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
if(NOT symbols MATCHES "([0-9a-fA-F]+) A __memory_kb\n")
  message(FATAL_ERROR "${PROGRAM} has no symbol __memory_kb")
endif()
math(EXPR memory_kb "0x${CMAKE_MATCH_1}")
file(READ ${SOURCE} content)
string(REPLACE "@MEMORY_KB@" ${memory_kb} content "${content}")
string(REPLACE "\n" "\r\n" content "${content}")
file(WRITE ${OUTPUT} "${content}")
