# Checks that each layer includes only headers of the layers below it:
# core none above it; editor, exchange, the legacy edition and the launcher core only (the legacy program's start-up,
# legacy/Startup.* and legacy/Main.cpp, stands at the top as shell/app does and also reaches exchange and shell; the
# legacy form factory, legacy/FormFactory.*, stands beside shell/app's and also reaches editor, exchange and shell,
# and so does the legacy main window's description, legacy/MainEdition.*, beside shell/main's; the launcher's
# start-up, launcher/Main.cpp, also reaches shell for the editions' handling of the termination signals and
# their single-instance socket);
# shell neither tests nor the legacy edition and launcher; inside core, each folder only its own and those
# below it: base, settings, db, data, xml, from the bottom up. A quoted include is looked up where the layer may
# reach (core/ for folder-qualified names, the layer's own folder for bare
# ones); one found only in a forbidden folder fails the check. Names found
# nowhere (generated headers) are left alone.
#
#   cmake -DSOURCE_DIR=<checkout> -P tests/LayerIncludes.cmake

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(all_folders core editor shell exchange legacy launcher resources/icons tests/support tests)

set(violations "")
# Files of a layer whose names match layer_top_${layer} are checked against
# layer_top_allowed_${layer} instead.
function(check_layer layer)
  set(allowed ${ARGN})
  file(GLOB_RECURSE files ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  if(DEFINED layer_top_${layer})
    set(top_files ${files})
    list(FILTER top_files INCLUDE REGEX "${layer_top_${layer}}")
    list(FILTER files EXCLUDE REGEX "${layer_top_${layer}}")
    check_files("${top_files}" ${layer_top_allowed_${layer}})
  endif()
  check_files("${files}" ${allowed})
  set(violations ${violations} PARENT_SCOPE)
endfunction()

function(check_files files)
  set(allowed ${ARGN})
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" name "${line}")
      set(found_allowed FALSE)
      foreach(folder IN LISTS allowed)
        if(EXISTS ${SOURCE_DIR}/${folder}/${name})
          set(found_allowed TRUE)
        endif()
      endforeach()
      if(found_allowed)
        continue()
      endif()
      foreach(folder IN LISTS all_folders)
        if(EXISTS ${SOURCE_DIR}/${folder}/${name} AND NOT IS_DIRECTORY ${SOURCE_DIR}/${folder}/${name})
          list(APPEND violations "${shown} includes ${name}, a header of ${folder}")
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(violations ${violations} PARENT_SCOPE)
endfunction()

check_layer(core core)
check_layer(editor core editor)
check_layer(exchange core exchange)
set(layer_top_legacy "/legacy/(Startup\\.(h|cpp)|Main\\.cpp|FormFactory\\.(h|cpp)|MainEdition\\.(h|cpp))$")
set(layer_top_allowed_legacy core legacy editor exchange shell resources/icons)
check_layer(legacy core legacy)
set(layer_top_launcher "/launcher/Main\\.cpp$")
set(layer_top_allowed_launcher core launcher shell)
check_layer(launcher core launcher)
check_layer(shell core editor shell exchange resources/icons)

# Inside core, by the folder an include names ("db/DataAbstract.h").
set(core_order base settings db data xml)
foreach(folder IN LISTS core_order)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/core/${folder})
    continue()
  endif()
  file(GLOB_RECURSE files ${SOURCE_DIR}/core/${folder}/*.h ${SOURCE_DIR}/core/${folder}/*.cpp)
  list(FIND core_order ${folder} level)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z]+)/.*$" "\\1" named "${line}")
      list(FIND core_order ${named} named_level)
      if(named_level GREATER level)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" name "${line}")
        list(APPEND violations "${shown} includes ${name}, a header of core/${named}")
      endif()
    endforeach()
  endforeach()
endforeach()

# Inside shell, by the folder an include names ("main/FormMain.h"): forms at
# the bottom includes no other folder of shell; the feature folders include
# neither the main window (main) nor the start-up (app), which alone builds
# everything.
set(shell_features lists categories search import options quickview)
set(shell_folders app main ${shell_features} forms)
foreach(folder forms ${shell_features})
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/shell/${folder})
    continue()
  endif()
  if(folder STREQUAL "forms")
    set(refused app main ${shell_features})
  else()
    set(refused app main)
  endif()
  file(GLOB_RECURSE files ${SOURCE_DIR}/shell/${folder}/*.h ${SOURCE_DIR}/shell/${folder}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" name "${line}")
      string(REGEX REPLACE "/.*$" "" named "${name}")
      list(FIND refused ${named} at)
      if(at GREATER -1 AND EXISTS ${SOURCE_DIR}/shell/${name})
        list(APPEND violations "${shown} includes ${name}, a header of shell/${named}")
      endif()
    endforeach()
  endforeach()
endforeach()

# The main window's folder reaches nothing of the start-up (app), and its
# command units know the main window by its narrow interface
# (main/IntfMainWindow.h): only the main window's own unit includes its header.
if(IS_DIRECTORY ${SOURCE_DIR}/shell/main)
  file(GLOB_RECURSE files ${SOURCE_DIR}/shell/main/*.h ${SOURCE_DIR}/shell/main/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" name "${line}")
      if(name MATCHES "^app/" AND EXISTS ${SOURCE_DIR}/shell/${name})
        list(APPEND violations "${shown} includes ${name}, a header of shell/app")
      elseif(name STREQUAL "main/FormMain.h" AND NOT shown STREQUAL "shell/main/FormMain.cpp")
        list(APPEND violations "${shown} includes ${name}: a command unit takes the main window as IMainWindow")
      endif()
    endforeach()
  endforeach()
endif()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes that reach a layer above:\n  ${text}")
endif()
message(STATUS "Each layer includes only headers of the layers below it")
