# Writes the folder's service worker: TEMPLATE with @SITE_FILES@ the names of
# FILES (and the folder itself, ./) and @SITE_VERSION@ a hash of their
# contents. Run as: cmake -DTEMPLATE=... -DFILES=a;b -DOUTPUT=... -P
set(SITE_FILES "\"./\"")
set(hashes "")
foreach(file IN LISTS FILES)
  cmake_path(GET file FILENAME name)
  string(APPEND SITE_FILES ", \"${name}\"")
  file(SHA256 ${file} hash)
  string(APPEND hashes "${name} ${hash}\n")
endforeach()
string(SHA256 SITE_VERSION "${hashes}")
string(SUBSTRING ${SITE_VERSION} 0 16 SITE_VERSION)
file(READ ${TEMPLATE} text)
string(CONFIGURE "${text}" text @ONLY)
file(WRITE ${OUTPUT} "${text}")
