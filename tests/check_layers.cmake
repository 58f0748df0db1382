# Includes point down the layers, never up: a file of a lower folder of
# src/ includes only its own folder's headers and those of the folders
# below it, and the plain C++ folders include no Qt header. The windows'
# folders (dialogs, processor, enhance, multi, program) stand above all of
# these. Run as a test:
#   cmake -DSOURCE_DIR=<source tree> -P tests/check_layers.cmake
# Prints every include that points up and fails when there is one.

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# The windows' own operations; src/ops holds those that the shared window
# machinery uses too, so it stands below them.
set(window_ops processor/ops enhance/ops multi/ops)

# The folders checked, each with the folders below it that it may include
# and whether it may include Qt.
set(folders pixels platform formats core ops ${window_ops} app)
set(below_pixels "")
set(below_platform pixels)
set(below_formats pixels)
set(below_core pixels platform formats)
set(below_ops pixels)
foreach(f ${window_ops})
  string(REPLACE "/" "_" key "${f}")
  set(below_${key} pixels ops ${window_ops})
endforeach()
set(below_app pixels platform formats core ops)
set(qt_allowed platform app)

set(count 0)
foreach(folder ${folders})
  string(REPLACE "/" "_" key "${folder}")
  set(allowed ${folder} ${below_${key}})
  file(GLOB files "${SOURCE_DIR}/src/${folder}/*.h" "${SOURCE_DIR}/src/${folder}/*.cpp")
  if(NOT files)
    message(SEND_ERROR "src/${folder} holds no source file: the layer table is out of date")
  endif()
  foreach(path ${files})
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${path}")
    file(STRINGS "${path}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(line MATCHES "\"([^\"]+)\"")
        set(target "${CMAKE_MATCH_1}")
        # if() evaluates every operand of OR, so the two matches are tried
        # one after the other.
        set(target_folder "")
        if(target MATCHES "^([a-z_]+/ops)/")
          set(target_folder "${CMAKE_MATCH_1}")
        elseif(target MATCHES "^([a-z_]+)/")
          set(target_folder "${CMAKE_MATCH_1}")
        endif()
        list(FIND allowed "${target_folder}" at)
        if(target MATCHES "\\.\\." OR at EQUAL -1)
          message("${name}: \"${target}\" points above src/${folder}")
          math(EXPR count "${count} + 1")
        endif()
      elseif(line MATCHES "<(Q[A-Za-z]*)>")
        list(FIND qt_allowed "${folder}" at)
        if(at EQUAL -1)
          message("${name}: <${CMAKE_MATCH_1}> is Qt in the plain C++ folder src/${folder}")
          math(EXPR count "${count} + 1")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(count GREATER 0)
  message(FATAL_ERROR "${count} include(s) point up the layers")
endif()
string(JOIN ", " checked ${folders})
message("Every include of ${checked} points down the layers")
