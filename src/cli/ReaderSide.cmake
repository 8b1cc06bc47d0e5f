# SPDX-License-Identifier: Apache-2.0
# The batch library's readers of outside bytes on Qt Core alone: path lists
# and earlier jsonl results (--resume), with the result fields' names they
# share with the writers. Included by src/cli/CMakeLists.txt and by the fuzz
# project.
set(batch_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quelmora_batch_readers STATIC
  ${batch_dir}/ListLines.cpp ${batch_dir}/ListLines.h
  ${batch_dir}/ResumeIndex.cpp ${batch_dir}/ResumeIndex.h
  ${batch_dir}/ResultFields.h)
target_include_directories(quelmora_batch_readers PUBLIC ${batch_dir})
target_link_libraries(quelmora_batch_readers PUBLIC Qt6::Core)
quelmora_warnings(quelmora_batch_readers)
