# pinwood_include_root(target folder [PUBLIC|PRIVATE|INTERFACE]): the target's include root.
#
# Every include in the tree is written from the top ("engine/render/mesh.h"), but no target gets the
# top of the tree as an include directory: that would let any target include any header. Instead a
# target's root is a folder in the build tree holding links to the headers of its own folder only
# (not of sub-folders, which are targets of their own), under their usual paths:
#   <build>/include/engine_render/engine/render/mesh.h -> <source>/engine/render/mesh.h
# So a header is found only by targets that link the target that owns it, and the compiler refuses
# an include that skips a link.
function(pinwood_include_root target folder)
  set(scope PUBLIC)
  if(ARGC GREATER 2)
    set(scope ${ARGV2})
  endif()
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  # Start clean so a renamed or deleted header does not linger.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
  set_property(TARGET ${target} PROPERTY PINWOOD_FOLDER ${folder})
endfunction()
