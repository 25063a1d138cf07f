# The pictures in docs/pictures are those the build takes: -DBUILT= the share build
# directory, -DDOCS= docs/pictures, -DID= the icon's name.
set(pairs "icons/64/${ID}.png=icon-64.png" screenshots/title.png=title.png
          screenshots/game.png=game.png screenshots/records.png=records.png
          web/icon-192.png=icon-192.png web/icon-512.png=icon-512.png
          web/icon-maskable-512.png=icon-maskable-512.png)
set(stale)
foreach(pair IN LISTS pairs)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 built)
  list(GET pair 1 doc)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${BUILT}/${built} ${DOCS}/${doc}
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    list(APPEND stale ${doc})
  endif()
endforeach()
if(stale)
  message(FATAL_ERROR "docs/pictures is out of date (${stale}): "
                      "cmake --build build --target update-pictures")
endif()
