# SPDX-License-Identifier: Apache-2.0
# The reader's own QR decoding of sampled modules (Reed-Solomon, format bits,
# data segments); included by fuzz/CMakeLists.txt after the decoding library.
add_executable(fuzz_symbol ${CMAKE_CURRENT_LIST_DIR}/SymbolTarget.cpp)
target_link_libraries(fuzz_symbol PRIVATE quelmora_decoders_internal)
target_link_options(fuzz_symbol PRIVATE -fsanitize=fuzzer)
target_compile_options(fuzz_symbol PRIVATE -Wall -Wextra)
