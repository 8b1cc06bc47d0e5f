# SPDX-License-Identifier: Apache-2.0
# quelmora-scan's readers of earlier results (--resume) and of path lists, on
# Qt Core: included by fuzz/CMakeLists.txt when Qt is found.
find_package(Qt6 COMPONENTS Core QUIET)
if(Qt6Core_FOUND)
  add_executable(fuzz_resume ${CMAKE_CURRENT_LIST_DIR}/ResumeTarget.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/../src/cli/ResumeIndex.cpp)
  target_include_directories(fuzz_resume PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src/cli)
  target_link_libraries(fuzz_resume PRIVATE Qt6::Core)
  target_link_options(fuzz_resume PRIVATE -fsanitize=fuzzer)
  target_compile_options(fuzz_resume PRIVATE -Wall -Wextra)

  add_executable(fuzz_listlines ${CMAKE_CURRENT_LIST_DIR}/ListLinesTarget.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/../src/cli/ListLines.cpp)
  target_include_directories(fuzz_listlines PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src/cli)
  target_link_libraries(fuzz_listlines PRIVATE Qt6::Core)
  target_link_options(fuzz_listlines PRIVATE -fsanitize=fuzzer)
  target_compile_options(fuzz_listlines PRIVATE -Wall -Wextra)
endif()
