# The numbers of the tools' command lines: each row is a tool, the arguments ("," between them)
# and what must come of them. A refused number ends the tool with code 2 and its usage text before
# anything is loaded; a number at the edge of its range is taken.
# -DBATTLE=<battle tool> -DMAPGEN=<map tool> -DDATACHECK=<data checker> [-DMAPC=<map compiler>]
# -DWORK=<folder>
include(${CMAKE_CURRENT_LIST_DIR}/battle_support.cmake)
fresh_folder(${WORK})
# Used to be read with atoi: "abc" played seed 0, 99999999999 played 1215752191, a round cap of 0
# or -5 and -1 damaged saves were taken, and a sweep to 99999999999 started 1.2 billion seeds.
set(refused
  "battle|--seed,abc"
  "battle|--seed,99999999999"
  "battle|--seed,0"
  "battle|--seed,-3"
  "battle|--seed,12x"
  "battle|--seed, 7"
  "battle|--seed,+7"
  "battle|--max-rounds,0"
  "battle|--max-rounds,-5"
  "battle|--max-rounds,10001"
  "battle|--corrupt-saves,-1"
  "battle|--corrupt-saves,0"
  "battle|--time-limit,0"
  "battle|--time-limit,1.5"
  "battle|--sweep,1-99999999999"
  "battle|--sweep,5-3"
  "battle|--sweep,0-3"
  "battle|--sweep,1-10001"
  "battle|--sweep,1-"
  "battle|--sweep,-1-3"
  "battle|--sweep,a-b"
  "mapgen|--mode,sandbox,--seed,abc"
  "mapgen|--mode,sandbox,--seed,99999999999"
  "mapgen|--mode,sandbox,--seed,7.5"
  "mapgen|--mode,sandbox,--sweep,1-99999999999"
  "mapgen|--mode,sandbox,--sweep,2147483647-2147483648"
  "mapgen|--mode,sandbox,--sweep,100-100100"
  "mapgen|--mode,sandbox,--sweep,3-2")
# An empty file, folder, name or text: each row is a tool, the arguments before the option (","
# between them, "-" for none) and the option, given "". --save "" and --load "" used to abort the
# battle tool (an exception of the file system, exit 134), --events "" played a battle without its
# log, --mod "" read no mod, --allow-error "" let every ERROR pass, and --root "" was no usage error.
set(empty_values
  "battle|-|--save"
  "battle|-|--load"
  "battle|-|--events"
  "battle|-|--root"
  "battle|-|--mod"
  "battle|-|--allow-error"
  "battle|--sweep,1-2|--root"
  "mapgen|--mode,sandbox|--root"
  "mapgen|--mode,sandbox|--mod"
  "datacheck|-|--root"
  "datacheck|-|--mod")
set(failed "")
foreach(row IN LISTS empty_values)
  read_row("${row}" tool args option)
  if(args STREQUAL "-")
    set(args "")
  endif()
  string(REPLACE "," ";" args "${args}")
  string(TOUPPER ${tool} var)
  execute_process(COMMAND ${${var}} ${args} ${option} "" WORKING_DIRECTORY ${WORK} TIMEOUT 60
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL "2" OR NOT err MATCHES "^usage: ${tool} ")
    string(APPEND failed "\n  ${tool} ${args} ${option} \"\": exit ${rc}, ${out}${err}")
  endif()
endforeach()
# Options refused by name: each row the tool, the arguments ("," between them) and the line that
# names the refusal before the usage text (exit 2). Options that cannot go together used to get
# the usage text alone, which named the sweep's exclusion only for --save and --load; --seed with
# --sweep and --time-limit without it were taken and ignored, and a mod's name the game refuses
# ("../data", a folder outside the content) was read.
set(named
  "battle|--sweep,1-2,--events,ev.txt|--sweep and --events cannot go together"
  "battle|--events,ev.txt,--sweep,1-2|--sweep and --events cannot go together"
  "battle|--sweep,1-2,--record|--sweep and --record cannot go together"
  "battle|--sweep,1-2,--corrupt-saves,3|--sweep and --corrupt-saves cannot go together"
  "battle|--sweep,1-2,--save,saved|--sweep and --save cannot go together"
  "battle|--sweep,1-2,--load,saved|--sweep and --load cannot go together"
  "battle|--sweep,1-2,--seed,3|--sweep and --seed cannot go together"
  "battle|--seed,3,--sweep,1-2|--sweep and --seed cannot go together"
  "battle|--squad,ai,--save,saved|--squad ai and --save cannot go together"
  "battle|--squad,ai,--load,saved|--squad ai and --load cannot go together"
  "battle|--time-limit,5|--time-limit goes only with --sweep"
  "battle|--seed,2,--time-limit,5|--time-limit goes only with --sweep"
  "battle|--mod,../data|Unable to load the mod \"../data\": a mod's name is the name of a folder beside data/"
  "battle|--mod,a/b|Unable to load the mod \"a/b\": "
  "mapgen|--mode,sandbox,--sweep,1-2,--seed,3|--sweep and --seed cannot go together"
  "mapgen|--mode,sandbox,--seed,3,--sweep,1-2|--sweep and --seed cannot go together"
  "mapgen|--mode,sandbox,--mod,../data|Unable to load the mod \"../data\": a mod's name is the name of a folder beside data/"
  "mapgen|--mode,sandbox,--sweep,1-2,--mod,x..y|Unable to load the mod \"x..y\": ")
foreach(row IN LISTS named)
  read_row("${row}" tool args line)
  string(REPLACE "," ";" args "${args}")
  string(TOUPPER ${tool} var)
  execute_process(COMMAND ${${var}} ${args} WORKING_DIRECTORY ${WORK} TIMEOUT 60
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${err}" "${tool}: ${line}" named_at)
  string(FIND "${err}" "\nusage: ${tool} " usage_at)
  if(NOT rc STREQUAL "2" OR NOT named_at EQUAL 0 OR usage_at LESS 0)
    string(REPLACE ";" " " shown "${args}")
    string(APPEND failed "\n  ${tool} ${shown}: exit ${rc}, not 2 with \"${tool}: ${line}\" and the usage: ${out}${err}")
  endif()
endforeach()
# What each usage text lists (shown here for a refused seed): the options that cannot go together
# and the folder-name rule of --mod. mapgen's listed neither, where the README says it lists them.
set(usage_holds
  "battle|Not together: --sweep with --seed,"
  "battle|--mod NAME         read the data folder \"data-NAME\" (a folder's name: no '/'"
  "mapgen|Not together: --sweep with --seed."
  "mapgen|--mod NAME   read the data folder \"data-NAME\" (a folder's name: no '/'")
foreach(row IN LISTS usage_holds)
  read_row("${row}" tool text)
  string(TOUPPER ${tool} var)
  set(args --seed abc)
  if(tool STREQUAL "mapgen")
    set(args --mode sandbox --seed abc)
  endif()
  execute_process(COMMAND ${${var}} ${args} WORKING_DIRECTORY ${WORK} TIMEOUT 60
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${err}" "${text}" at)
  if(NOT rc STREQUAL "2" OR at LESS 0)
    string(APPEND failed "\n  ${tool}'s usage (exit ${rc}) does not hold \"${text}\": ${err}")
  endif()
endforeach()
# The map compiler's two folders (where it is built): "" used to abort it as it aborted the battle.
function(refuse_mapc_folders source content)
  execute_process(COMMAND ${MAPC} --check "${source}" "${content}" WORKING_DIRECTORY ${WORK} TIMEOUT 60
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL "2" OR NOT err MATCHES "^usage: mapc ")
    set(failed "${failed}\n  mapc --check \"${source}\" \"${content}\": exit ${rc}, ${out}${err}" PARENT_SCOPE)
  endif()
endfunction()
if(MAPC)
  refuse_mapc_folders("" ${WORK})
  refuse_mapc_folders(${WORK} "")
endif()
foreach(row IN LISTS refused)
  read_row("${row}" tool args)
  string(REPLACE "," ";" args "${args}")
  string(TOUPPER ${tool} var)
  # A number taken by mistake sets off a whole battle or sweep: the row fails at its time limit.
  execute_process(COMMAND ${${var}} ${args} WORKING_DIRECTORY ${WORK} TIMEOUT 60
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL "2" OR NOT err MATCHES "^usage: ${tool} ")
    string(APPEND failed "\n  ${tool} ${args}: exit ${rc}, ${out}${err}")
  endif()
endforeach()
# The largest seed is one seed: a sweep that ends there used to run past the end of the int range.
execute_process(COMMAND ${MAPGEN} --mode sandbox --sweep 2147483647-2147483647 WORKING_DIRECTORY ${WORK}
                TIMEOUT 120 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "0" OR NOT out MATCHES "sweep sandbox 2147483647-2147483647: 1 maps, no error")
  string(APPEND failed "\n  mapgen --mode sandbox --sweep 2147483647-2147483647: exit ${rc}, ${out}${err}")
endif()
if(failed)
  message(FATAL_ERROR "command lines not read as they should be:${failed}")
endif()
file(REMOVE_RECURSE ${WORK})
