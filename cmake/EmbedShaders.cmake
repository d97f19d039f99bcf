# Writes OUTPUT, a C++ file defining vorandelEmbeddedShaderSources(): the text
# of every shader file in SOURCES, keyed by file name without extension. The
# app hands the map to plat::gpu::ShaderLibrary::addSources, which splits each
# file into named functions at its "//! <vertex|fragment|kernel> <name>" lines.
set(_body "")
foreach(src IN LISTS SOURCES)
  get_filename_component(_name ${src} NAME_WE)
  file(READ ${src} _text)
  string(APPEND _body "      {\"${_name}\", R\"vorandel_glsl(${_text})vorandel_glsl\"},\n")
endforeach()
file(WRITE ${OUTPUT}.tmp
"#include <map>
#include <string>

// Generated from src/shaders; do not edit.
const std::map<std::string, std::string>& vorandelEmbeddedShaderSources() {
  static const std::map<std::string, std::string> sources{
${_body}  };
  return sources;
}
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
