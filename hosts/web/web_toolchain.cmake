# The web build's settings for every library it compiles, included before they are defined.
# Exceptions carry pc::Halt back to pc::Run, as in the other builds. Optimised for size: the
# code is most of what the page downloads, and -Oz costs no speed the menus notice.
add_compile_options(-fexceptions -Oz)
add_link_options(-fexceptions -Oz)

# The data generators run at build time under node, on the real files (emcmake's emulator
# line carries an option that newer node refuses, so the plain node is named here).
find_program(NODE_EXECUTABLE NAMES node nodejs REQUIRED)
foreach(tool font_compiler palette_compiler)
  target_link_options(${tool} PRIVATE -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0)
  set_target_properties(${tool} PROPERTIES CROSSCOMPILING_EMULATOR ${NODE_EXECUTABLE})
endforeach()
