# Writes the page of a single file: PAGE with its style sheet link replaced
# by STYLE and its script elements by SCRIPTS, in order, each written into
# the page. Run as: cmake -DPAGE=... -DSTYLE=... -DSCRIPTS=a;b -DOUTPUT=... -P
file(READ ${PAGE} page)
file(READ ${STYLE} style)
string(REPLACE "<link rel=\"stylesheet\" href=\"xterm.css\">" "<style>\n${style}</style>" page
               "${page}")
set(scripts "")
foreach(script IN LISTS SCRIPTS)
  file(READ ${script} text)
  string(FIND "${text}" "</script" closing)
  if(NOT closing EQUAL -1)
    message(FATAL_ERROR "${script} holds </script and cannot be written into the page")
  endif()
  string(APPEND scripts "<script>\n${text}\n</script>\n")
endforeach()
string(REPLACE "<script src=\"xterm.js\"></script>\n<script src=\"page.js\"></script>\n"
               "${scripts}" page "${page}")
string(FIND "${page}" "<script src=" left)
if(NOT left EQUAL -1)
  message(FATAL_ERROR "${PAGE}: a script or style sheet is still loaded from a file")
endif()
file(WRITE ${OUTPUT} "${page}")
