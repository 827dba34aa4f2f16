# Writes the page of a single file: PAGE with each of its style sheet links
# replaced by the sheet of STYLES of the same name, its script elements by
# SCRIPTS, in order, each written into the page, and before the last script
# a data block for each of MODULES, the module's code in base64 (made by
# PYTHON), named by its file. Run as:
#   cmake -DPAGE=... -DSTYLES=a;b -DSCRIPTS=a;b -DMODULES=a;b -DPYTHON=... -DOUTPUT=... -P
file(READ ${PAGE} page)
foreach(sheet IN LISTS STYLES)
  cmake_path(GET sheet FILENAME name)
  file(READ ${sheet} style)
  string(REPLACE "<link rel=\"stylesheet\" href=\"${name}\">" "<style>\n${style}</style>" page "${page}")
endforeach()
set(blocks "")
foreach(module IN LISTS MODULES)
  cmake_path(GET module FILENAME name)
  execute_process(
    COMMAND ${PYTHON} -c "import base64, sys; sys.stdout.write(base64.b64encode(open(sys.argv[1], 'rb').read()).decode())"
            ${module}
    OUTPUT_VARIABLE code COMMAND_ERROR_IS_FATAL ANY)
  string(APPEND blocks "<script type=\"application/wasm\" id=\"${name}\">\n${code}\n</script>\n")
endforeach()
set(scripts "")
list(LENGTH SCRIPTS count)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  list(GET SCRIPTS ${index} script)
  file(READ ${script} text)
  string(FIND "${text}" "</script" closing)
  if(NOT closing EQUAL -1)
    message(FATAL_ERROR "${script} holds </script and cannot be written into the page")
  endif()
  if(index EQUAL last)
    string(APPEND scripts "${blocks}")
  endif()
  string(APPEND scripts "<script>\n${text}\n</script>\n")
endforeach()
string(REPLACE "<script src=\"xterm.js\"></script>\n<script src=\"page.js\"></script>\n"
               "${scripts}" page "${page}")
string(REGEX MATCH "<script src=|<link rel=\"stylesheet\"" left "${page}")
if(left)
  message(FATAL_ERROR "${PAGE}: a script or style sheet is still loaded from a file")
endif()
file(WRITE ${OUTPUT} "${page}")
