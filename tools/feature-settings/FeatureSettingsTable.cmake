# Turns the feature-settings table (src/features/FeatureSettings.table) into
# the X-macro lists the parameter store is built from:
#
#   OZ_FEATURE_SETTINGS_GROUPS(G, N)    every group in table order; G for the
#                                       groups the store's constructor resets,
#                                       N for the others
#   OZ_FEATURE_SETTINGS_GROUP_<Group>(P, K)
#                                       one entry per row of the group, P for
#                                       the rows its reset sets, K for the
#                                       rows it leaves alone; each entry is
#                                       (Group, name, Name, Kind, default...)
#   OZ_FEATURE_SETTINGS_PARAMS(P, K)    every row of every group
#
# Name is the parameter name with its first letter in upper case (the setter
# is set<Name>). Called at configure time; the output is rewritten only when
# it changes, and editing the table or this file re-runs the configuration.

function(vorandel_generate_feature_settings table output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table} ${CMAKE_CURRENT_FUNCTION_LIST_FILE})
  file(STRINGS ${table} _lines)
  set(_groups "")
  set(_group "")
  set(_group_bodies "")
  set(_body "")
  set(_names "")
  foreach(_line IN LISTS _lines)
    string(STRIP "${_line}" _line)
    if(_line STREQUAL "" OR _line MATCHES "^#")
      continue()
    endif()
    if(_line MATCHES "^group[ \t]+([A-Za-z0-9]+)([ \t]+noinit)?$")
      set(_group ${CMAKE_MATCH_1})
      if(CMAKE_MATCH_2)
        string(APPEND _groups " N(${_group})")
      else()
        string(APPEND _groups " G(${_group})")
      endif()
      string(APPEND _group_bodies "\n#define OZ_FEATURE_SETTINGS_GROUP_${_group}(P, K)")
      continue()
    endif()
    if(NOT _line MATCHES "^([a-zA-Z][A-Za-z0-9]*)[ \t]+([A-Za-z0-9]+)[ \t]+(keep[ \t]+)?(.+)$")
      message(FATAL_ERROR "${table}: cannot read the row \"${_line}\"")
    endif()
    set(_name ${CMAKE_MATCH_1})
    set(_kind ${CMAKE_MATCH_2})
    set(_default "${CMAKE_MATCH_4}")
    set(_macro P)
    if(CMAKE_MATCH_3)
      set(_macro K)
    endif()
    if(_group STREQUAL "")
      message(FATAL_ERROR "${table}: the row ${_name} comes before any group")
    endif()
    if(_name IN_LIST _names)
      message(FATAL_ERROR "${table}: ${_name} is listed twice")
    endif()
    list(APPEND _names ${_name})
    if(_kind STREQUAL "Float")
      if(NOT _default MATCHES "^-?[0-9]+(\\.[0-9]+)?$")
        message(FATAL_ERROR "${table}: the Float default of ${_name} is not a decimal")
      endif()
      if(NOT _default MATCHES "\\.")
        string(APPEND _default ".0")
      endif()
      string(APPEND _default "f")
    elseif(_kind STREQUAL "Bool")
      if(_default STREQUAL "YES")
        set(_default true)
      elseif(_default STREQUAL "NO")
        set(_default false)
      else()
        message(FATAL_ERROR "${table}: the Bool default of ${_name} is neither YES nor NO")
      endif()
    endif()
    string(SUBSTRING ${_name} 0 1 _first)
    string(SUBSTRING ${_name} 1 -1 _rest)
    string(TOUPPER ${_first} _first)
    string(APPEND _group_bodies " \\\n  ${_macro}(${_group}, ${_name}, ${_first}${_rest}, ${_kind}, ${_default})")
  endforeach()

  set(_all "")
  string(REGEX MATCHALL "[GN]\\(([A-Za-z0-9]+)\\)" _entries "${_groups}")
  foreach(_entry IN LISTS _entries)
    string(REGEX REPLACE "^[GN]\\((.*)\\)$" "\\1" _g "${_entry}")
    string(APPEND _all " \\\n  OZ_FEATURE_SETTINGS_GROUP_${_g}(P, K)")
  endforeach()

  set(_text "// Generated from src/features/FeatureSettings.table by
// tools/feature-settings/FeatureSettingsTable.cmake; edit the table, not this file.
#pragma once

#define OZ_FEATURE_SETTINGS_GROUPS(G, N)${_groups}
${_group_bodies}

#define OZ_FEATURE_SETTINGS_PARAMS(P, K)${_all}
")
  file(WRITE ${output}.tmp "${_text}")
  file(COPY_FILE ${output}.tmp ${output} ONLY_IF_DIFFERENT)
  file(REMOVE ${output}.tmp)
endfunction()
