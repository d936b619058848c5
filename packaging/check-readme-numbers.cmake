# README.md is read as it is, on the web, so it cannot be configured like the manual page: this compares the
# numbers its sentences state with the constants of the code (constants.cmake) and fails naming each sentence
# that states another value, or that is no longer there to compare.
#
# Run as: cmake -DSOURCE_DIR=<source tree> [-DPLANT=<text>=<replacement>] -P check-readme-numbers.cmake;
# PLANT changes README's text in memory first, to show that the check sees a change.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR OR NOT EXISTS "${SOURCE_DIR}/README.md")
    message(FATAL_ERROR "no README.md in SOURCE_DIR \"${SOURCE_DIR}\"")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/constants.cmake)
tarvane_read_documented_constants(${SOURCE_DIR})

# The largest table in MiB, as README says it; a size of no whole MiB can match no number there.
if(TARVANE_LARGEST_TABLE MATCHES "^([0-9]+) MiB$")
    set(largest_table_mib ${CMAKE_MATCH_1})
else()
    set(largest_table_mib "${TARVANE_LARGEST_TABLE}")
endif()

# Each sentence as README has it, with # where a number stands, then after the last | the values in order,
# separated by commas. Numbers are compared without their thousands spaces (10 000 is 10000).
set(sentences
    "--decimals 0..4|all | --significant #..#|${TARVANE_FEWEST_SIGNIFICANT},${TARVANE_MOST_SIGNIFICANT}"
    "would show as 0.000 is written to # significant digits|${TARVANE_SMALL_FIGURE_DIGITS}"
    "where the decimals would show 0.000, it is written to # significant digits|${TARVANE_SMALL_FIGURE_DIGITS}"
    "or `.png` (at # dots per inch)|${TARVANE_PNG_DOTS_PER_INCH}"
    "its printed width, # cm (a double column) unless given, 8.5 for a single column, from # to #|${TARVANE_DEFAULT_PLOT_CM},${TARVANE_NARROWEST_PLOT_CM},${TARVANE_WIDEST_PLOT_CM}"
    "With more than # entries the plot shows only the data sets' diamonds|${TARVANE_ENTRIES_SHOWN_AT_MOST}"
    "one calculation, up to # rows from one table|${TARVANE_MOST_TWO_VARIABLE_ROWS}"
    "longer than a data set holds (# entries) is refused|${TARVANE_MAX_INDEX}"
    "a data set holds at most # entries. Split it|${TARVANE_MAX_INDEX}"
    "and so is a table of more than # rows for the two-variable calculator|${TARVANE_MOST_TWO_VARIABLE_ROWS}"
    "A table over # MiB is refused unread|${largest_table_mib}")

file(READ "${SOURCE_DIR}/README.md" readme)
if(PLANT)
    string(FIND "${PLANT}" "=" at)
    string(SUBSTRING "${PLANT}" 0 ${at} planted_text)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${PLANT}" ${at} -1 replacement)
    string(FIND "${readme}" "${planted_text}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "PLANT: README.md does not hold \"${planted_text}\"")
    endif()
    string(REPLACE "${planted_text}" "${replacement}" readme "${readme}")
endif()
# Sentences run over line ends: one space for any run of white space. Semicolons would split CMake lists.
string(REGEX REPLACE "[ \t\r\n]+" " " readme "${readme}")
string(ASCII 31 semicolon)
string(REPLACE ";" "${semicolon}" readme "${readme}")

# One group for each number: CMake keeps nine.
set(number "([0-9][0-9 .]*[0-9]|[0-9])")
set(failures 0)
foreach(row IN LISTS sentences)
    string(FIND "${row}" "|" at REVERSE)
    string(SUBSTRING "${row}" 0 ${at} sentence)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${row}" ${at} -1 expected)
    string(REPLACE "," ";" expected "${expected}")
    # The sentence as a regular expression: its own characters literally, a number at each #.
    string(REGEX REPLACE "([][.*+?^$()|\\\\])" "\\\\\\1" pattern "${sentence}")
    string(REPLACE "#" "${number}" pattern "${pattern}")
    string(REGEX MATCHALL "${pattern}" occurrences "${readme}")
    if(NOT occurrences)
        # message() without a type: one line each, not wrapped as an error is.
        message("README.md no longer says \"${sentence}\" (# a number): say it again, or change the "
                "sentence in packaging/check-readme-numbers.cmake")
        math(EXPR failures "${failures} + 1")
        continue()
    endif()
    foreach(occurrence IN LISTS occurrences)
        string(REGEX MATCH "${pattern}" occurrence "${occurrence}")
        set(stated "")
        list(LENGTH expected count)
        math(EXPR last "${count} - 1")
        foreach(index RANGE ${last})
            math(EXPR group "${index} + 1")
            string(REPLACE " " "" value "${CMAKE_MATCH_${group}}")
            list(APPEND stated "${value}")
        endforeach()
        if(NOT stated STREQUAL expected)
            list(JOIN stated ", " stated_text)
            list(JOIN expected ", " expected_text)
            message("README.md says \"${occurrence}\": ${stated_text}, where the code has ${expected_text}")
            math(EXPR failures "${failures} + 1")
        endif()
    endforeach()
endforeach()
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} sentence(s) of README.md do not state the code's numbers")
endif()
list(LENGTH sentences count)
message(STATUS "README.md states the code's numbers in the ${count} sentences checked")
