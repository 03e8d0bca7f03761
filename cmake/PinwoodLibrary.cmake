# pinwood_include_root(target folder [PUBLIC|PRIVATE|INTERFACE] [HEADERS name...]): the target's
# include root.
#
# Every include in the tree is written from the top ("engine/render/mesh.h"), but no target gets the
# top of the tree as an include directory: that would let any target include any header. Instead a
# target's root is a folder in the build tree holding links to the headers of its own folder only
# (not of sub-folders, which are targets of their own), under their usual paths:
#   <build>/include/engine_render/engine/render/mesh.h -> <source>/engine/render/mesh.h
# So a header is found only by targets that link the target that owns it, and the compiler refuses
# an include that skips a link.
#
#   folder   the folder from the top of the tree ("engine/render"); a sub-folder is never part of
#            its parent's root, so engine/ and engine/render/ are two targets with two roots.
#   scope    PUBLIC by default, INTERFACE for an interface library.
#   HEADERS  the target owns only these headers of the folder (file names); the folder's other
#            target, declared after it, owns the rest. Used where a folder holds a small target
#            beside its main one (engine_json: engine/json.h only).
#
# Each header has one owner: claiming a header another target already owns is an error. The root
# is brought up to date in place on every configure run: stale links (renamed or deleted headers)
# go, and links that are already right are left alone.
function(pinwood_include_root target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "HEADERS")
  # Once per configure run, after every target is declared: roots of targets that are gone go too.
  get_property(prune_deferred GLOBAL PROPERTY PINWOOD_PRUNE_DEFERRED)
  if(NOT prune_deferred)
    set_property(GLOBAL PROPERTY PINWOOD_PRUNE_DEFERRED TRUE)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL pinwood_prune_include_roots)
  endif()
  set_property(GLOBAL APPEND PROPERTY PINWOOD_ROOT_TARGETS ${target})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  else()
    set(scope PUBLIC)
  endif()
  foreach(word ${arg_UNPARSED_ARGUMENTS})
    if(word MATCHES "^(PUBLIC|PRIVATE|INTERFACE)$")
      set(scope ${word})
    else()
      message(FATAL_ERROR "pinwood_include_root(${target}): unexpected argument '${word}'")
    endif()
  endforeach()

  string(REGEX REPLACE "/+$" "" folder "${folder}")
  set(source_dir ${PROJECT_SOURCE_DIR}/${folder})
  if(NOT IS_DIRECTORY ${source_dir})
    message(FATAL_ERROR "pinwood_include_root(${target}): no folder ${folder} at the top of the tree")
  endif()

  # The headers this target owns.
  set(headers "")
  if(arg_HEADERS)
    foreach(name ${arg_HEADERS})
      if(NOT EXISTS ${source_dir}/${name})
        message(FATAL_ERROR "pinwood_include_root(${target}): ${folder}/${name} does not exist")
      endif()
      list(APPEND headers ${source_dir}/${name})
    endforeach()
  else()
    file(GLOB headers CONFIGURE_DEPENDS ${source_dir}/*.h)
    foreach(header ${headers})
      get_property(owner GLOBAL PROPERTY "PINWOOD_HEADER_OWNER:${header}")
      if(owner)
        list(REMOVE_ITEM headers ${header})
      endif()
    endforeach()
  endif()
  foreach(header ${headers})
    get_property(owner GLOBAL PROPERTY "PINWOOD_HEADER_OWNER:${header}")
    if(owner AND NOT owner STREQUAL target)
      message(FATAL_ERROR "pinwood_include_root(${target}): ${header} already belongs to ${owner}; "
                          "declare the target with HEADERS before the folder's main target")
    endif()
    set_property(GLOBAL PROPERTY "PINWOOD_HEADER_OWNER:${header}" ${target})
  endforeach()

  # Bring the root up to date: links that point elsewhere or at nothing go, missing ones come.
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  set(wanted "")
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    set(link ${root}/${folder}/${name})
    list(APPEND wanted ${link})
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} points_at)
      if(points_at STREQUAL header)
        continue()
      endif()
    endif()
    if(EXISTS ${link} OR IS_SYMLINK ${link})
      file(REMOVE_RECURSE ${link})
    endif()
    file(MAKE_DIRECTORY ${root}/${folder})
    file(CREATE_LINK ${header} ${link} SYMBOLIC)
  endforeach()
  file(GLOB_RECURSE present LIST_DIRECTORIES false ${root}/*)
  foreach(entry ${present})
    if(NOT entry IN_LIST wanted)
      file(REMOVE ${entry})
    endif()
  endforeach()
  file(MAKE_DIRECTORY ${root})

  target_include_directories(${target} ${scope} ${root})
  set_property(TARGET ${target} PROPERTY PINWOOD_FOLDER ${folder})
endfunction()

# Removes the include roots of targets this configure run did not declare (renamed, deleted, or left
# out of a subset build), so no stale root can satisfy an include.
function(pinwood_prune_include_roots)
  get_property(targets GLOBAL PROPERTY PINWOOD_ROOT_TARGETS)
  file(GLOB roots LIST_DIRECTORIES true ${PROJECT_BINARY_DIR}/include/*)
  foreach(root ${roots})
    get_filename_component(name ${root} NAME)
    if(NOT name IN_LIST targets)
      file(REMOVE_RECURSE ${root})
    endif()
  endforeach()
endfunction()
