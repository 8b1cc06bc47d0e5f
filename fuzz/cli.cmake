# SPDX-License-Identifier: Apache-2.0
# quelmora-scan's worker-side parsers: the PDF input (through Debian's
# poppler, found with pkg-config) and the per-code records of the worker
# pipe. Included by fuzz/CMakeLists.txt.
set(cli ${CMAKE_CURRENT_LIST_DIR}/../src/cli)
add_executable(fuzz_codewire ${CMAKE_CURRENT_LIST_DIR}/CodeWireTarget.cpp ${cli}/CodeWire.cpp)
target_include_directories(fuzz_codewire PRIVATE ${cli})
target_link_libraries(fuzz_codewire PRIVATE quelmora_decoders_internal)
target_link_options(fuzz_codewire PRIVATE -fsanitize=fuzzer)
quelmora_warnings(fuzz_codewire)
list(APPEND targets fuzz_codewire)

find_package(PkgConfig REQUIRED)
pkg_check_modules(POPPLER_CPP IMPORTED_TARGET poppler-cpp)
if(POPPLER_CPP_FOUND)
  add_executable(fuzz_pdf ${CMAKE_CURRENT_LIST_DIR}/PdfTarget.cpp ${cli}/PdfPages.cpp)
  target_include_directories(fuzz_pdf PRIVATE ${cli})
  target_link_libraries(fuzz_pdf PRIVATE quelmora_decoders_internal PkgConfig::POPPLER_CPP)
  target_link_options(fuzz_pdf PRIVATE -fsanitize=fuzzer)
  quelmora_warnings(fuzz_pdf)
  list(APPEND targets fuzz_pdf)
endif()
