# SPDX-License-Identifier: Apache-2.0
# quelmora-scan's worker-side parsers: the PDF input (through Debian's
# poppler, found with pkg-config) and the replies of the worker pipe, from
# the batch library's parts without Qt. Included by fuzz/CMakeLists.txt.
include(${CMAKE_CURRENT_LIST_DIR}/../src/cli/WorkerSide.cmake)

add_executable(fuzz_codewire ${CMAKE_CURRENT_LIST_DIR}/CodeWireTarget.cpp)
target_link_libraries(fuzz_codewire PRIVATE quelmora_batch_wire)
target_link_options(fuzz_codewire PRIVATE -fsanitize=fuzzer)
quelmora_warnings(fuzz_codewire)
list(APPEND targets fuzz_codewire)

if(TARGET quelmora_pdf_pages)
  add_executable(fuzz_pdf ${CMAKE_CURRENT_LIST_DIR}/PdfTarget.cpp)
  target_link_libraries(fuzz_pdf PRIVATE quelmora_pdf_pages)
  target_link_options(fuzz_pdf PRIVATE -fsanitize=fuzzer)
  quelmora_warnings(fuzz_pdf)
  list(APPEND targets fuzz_pdf)
endif()
