# Makes the page's service worker OUT from TEMPLATE: the files of FILES (a list of names in
# DIR) to keep, and a version that changes whenever one of them does.
set(names)
set(sums)
foreach(name IN LISTS FILES)
  file(SHA256 "${DIR}/${name}" sum)
  string(APPEND sums "${name} ${sum}\n")
  list(APPEND names "'${name}'")
endforeach()
string(SHA256 version "${sums}")
string(SUBSTRING "${version}" 0 16 VERSION)
list(JOIN names ", " FILES)
configure_file("${TEMPLATE}" "${OUT}" @ONLY)
