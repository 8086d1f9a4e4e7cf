# The script goldens' mismatch report names the golden file and the first differing line, with
# the lines around it from both sides and where each ends, as the test binaries' report does.
include(${CMAKE_CURRENT_LIST_DIR}/golden_compare.cmake)

# check(<name> <expected text> <actual text> <text the report must hold>)
function(check name expected actual shows)
  golden_mismatch_report(report golden/events.txt "${expected}" "${actual}")
  string(FIND "${report}" "${shows}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "${name}: the report lacks \"${shows}\":\n${report}")
  endif()
endfunction()

check("a middle line" "a\nb\nc\nd\ne\nf\ng\nh\n" "a\nb\nc\nd\nE;[x]\nf\ng\nh\n"
  "golden/events.txt differs from the text at line 5\nexpected (the golden file):\n  2| b|\n  3| c|\n  4| d|\n> 5| e|\n  6| f|\n  7| g|\n  8| h|\nactual:\n  2| b|\n  3| c|\n  4| d|\n> 5| E;[x]|\n  6| f|\n  7| g|\n  8| h|\nto accept the text: tools/update-goldens")
check("the first line, the window cut at the top" "one\ntwo\n" "One\ntwo\n"
  "at line 1\nexpected (the golden file):\n> 1| one|\n  2| two|\n     (end of text)\nactual:\n> 1| One|\n  2| two|\n     (end of text)\n")
check("a line more than the golden" "x\ny\n" "x\ny\nz\n"
  "at line 3\nexpected (the golden file):\n  1| x|\n  2| y|\n>    (end of text)\nactual:\n  1| x|\n  2| y|\n> 3| z|\n     (end of text)\n")
check("only the last newline missing" "x\ny\n" "x\ny"
  "at line 2\nexpected (the golden file):\n  1| x|\n> 2| y|\n     (end of text)\nactual:\n  1| x|\n> 2| y| [no newline at end]\n     (end of text)\n")
check("numbers of two widths, right-aligned" "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n" "1\n2\n3\n4\n5\n6\n7\nVIII\n9\n10\n11\n12"
  "at line 8\nexpected (the golden file):\n   5| 5|\n   6| 6|\n   7| 7|\n>  8| 8|\n   9| 9|\n  10| 10|\n  11| 11|\nactual:\n   5| 5|\n   6| 6|\n   7| 7|\n>  8| VIII|\n   9| 9|\n  10| 10|\n  11| 11|\nto accept")
# Two lines that differ only by a trailing blank used to be shown alike.
check("a trailing blank" "x\ny\n" "x\ny \n"
  "at line 2\nexpected (the golden file):\n  1| x|\n> 2| y|\n     (end of text)\nactual:\n  1| x|\n> 2| y |\n     (end of text)\n")
