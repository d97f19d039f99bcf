# Warnings for our own code only; third-party headers come in as system headers.
# GCC 12's -Wrestrict and -Wnull-dereference fire inside libstdc++'s string and
# shared_ptr code once optimisation inlines it (false positives in release
# builds), so they are left out.
add_library(vorandel_warnings INTERFACE)
target_compile_options(vorandel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wimplicit-fallthrough -Wno-missing-field-initializers
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
