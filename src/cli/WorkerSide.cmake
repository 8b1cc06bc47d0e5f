# SPDX-License-Identifier: Apache-2.0
# The batch library's parts without Qt: the worker pipe's protocol and the
# worker's service (with PDF pages through Debian's poppler), so that a
# worker starts fast. Included by src/cli/CMakeLists.txt and by the fuzz
# project, each of which has quelmora_decoders_internal and quelmora_warnings().
set(batch_dir ${CMAKE_CURRENT_LIST_DIR})

add_library(quelmora_batch_wire STATIC
  ${batch_dir}/CodeWire.cpp ${batch_dir}/CodeWire.h
  ${batch_dir}/WireValues.cpp ${batch_dir}/WireValues.h
  ${batch_dir}/WorkerProtocol.cpp ${batch_dir}/WorkerProtocol.h)
target_include_directories(quelmora_batch_wire PUBLIC ${batch_dir})
target_link_libraries(quelmora_batch_wire PUBLIC quelmora_decoders_internal)
quelmora_warnings(quelmora_batch_wire)

find_package(PkgConfig REQUIRED)
pkg_check_modules(POPPLER_CPP IMPORTED_TARGET poppler-cpp)
if(POPPLER_CPP_FOUND)
  add_library(quelmora_pdf_pages STATIC ${batch_dir}/PdfPages.cpp ${batch_dir}/PdfPages.h)
  target_include_directories(quelmora_pdf_pages PUBLIC ${batch_dir})
  target_link_libraries(quelmora_pdf_pages PUBLIC quelmora_decoders_internal PRIVATE PkgConfig::POPPLER_CPP)
  quelmora_warnings(quelmora_pdf_pages)

  add_library(quelmora_batch_worker STATIC
    ${batch_dir}/WorkerService.cpp ${batch_dir}/WorkerService.h)
  target_link_libraries(quelmora_batch_worker PUBLIC quelmora_batch_wire PRIVATE quelmora_pdf_pages)
  quelmora_warnings(quelmora_batch_worker)
endif()
