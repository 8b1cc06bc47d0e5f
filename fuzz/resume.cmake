# SPDX-License-Identifier: Apache-2.0
# quelmora-scan's readers of earlier results (--resume) and of path lists,
# the batch library's readers on Qt Core: included by fuzz/CMakeLists.txt
# when Qt is found.
find_package(Qt6 COMPONENTS Core QUIET)
if(Qt6Core_FOUND)
  include(${CMAKE_CURRENT_LIST_DIR}/../src/cli/ReaderSide.cmake)
  add_executable(fuzz_resume ${CMAKE_CURRENT_LIST_DIR}/ResumeTarget.cpp)
  target_link_libraries(fuzz_resume PRIVATE quelmora_batch_readers)
  target_link_options(fuzz_resume PRIVATE -fsanitize=fuzzer)
  quelmora_warnings(fuzz_resume)

  add_executable(fuzz_listlines ${CMAKE_CURRENT_LIST_DIR}/ListLinesTarget.cpp)
  target_link_libraries(fuzz_listlines PRIVATE quelmora_batch_readers)
  target_link_options(fuzz_listlines PRIVATE -fsanitize=fuzzer)
  quelmora_warnings(fuzz_listlines)
endif()
