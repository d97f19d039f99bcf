# Warnings for our own code only; third-party headers come in as system headers.
add_library(vorandel_warnings INTERFACE)
target_compile_options(vorandel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough -Wno-missing-field-initializers)
