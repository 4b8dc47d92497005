# Stages the guide's sources for Sphinx: docs/guide itself, the architecture
# page, and every README.md beside the code (src/, tools/, python/, bench/,
# packaging/, ...), listed on one page of the contributors' part.
#   cmake -DSOURCE_DIR=<tree> -DSTAGE=<folder> -P Stage_Guide.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${STAGE})
file(COPY ${SOURCE_DIR}/docs/guide/ DESTINATION ${STAGE}
     PATTERN CMakeLists.txt EXCLUDE PATTERN Doxyfile.in EXCLUDE PATTERN Stage_Guide.cmake EXCLUDE
     PATTERN tests EXCLUDE PATTERN __pycache__ EXCLUDE)
file(COPY ${SOURCE_DIR}/docs/ARCHITECTURE.md DESTINATION ${STAGE}/contributing)
file(COPY ${SOURCE_DIR}/CHANGELOG.md DESTINATION ${STAGE})
# Pictures the how-tos show (docs/*.png).
file(GLOB pictures ${SOURCE_DIR}/docs/*.png)
if(pictures)
  file(COPY ${pictures} DESTINATION ${STAGE}/howto)
endif()

file(GLOB_RECURSE readmes RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*/README.md)
list(FILTER readmes EXCLUDE REGEX "^(build|build-[^/]*|docs|demo-out)/")
list(SORT readmes)
set(toc "")
foreach(readme IN LISTS readmes)
  get_filename_component(folder ${readme} DIRECTORY)
  configure_file(${SOURCE_DIR}/${readme} ${STAGE}/contributing/folders/${readme} COPYONLY)
  string(APPEND toc "   folders/${folder}/README\n")
endforeach()
if(toc STREQUAL "")
  set(body "No folder carries a README.md yet.\n")
else()
  set(body ".. toctree::\n   :maxdepth: 1\n\n${toc}")
endif()
file(WRITE ${STAGE}/contributing/folders.rst
  ".. Written by Stage_Guide.cmake from the README.md files beside the code.\n\n"
  "Folder by folder\n================\n\n"
  "Each folder's README.md says what the folder holds and the reference of its part: the files, "
  "the classes, the tables and formats. It lives beside the code, so it is changed with it.\n\n${body}")
