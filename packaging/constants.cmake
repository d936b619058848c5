# The limits and defaults of the code that the manual page and README.md state in words, read from the
# sources so that each number is written once. packaging/CMakeLists.txt fills them into the manual page at
# configure time; packaging/check-readme-numbers.cmake compares README.md's sentences with them at test
# time. Works in script mode (cmake -P) as well.

# Sets `out` to the value of the constant `name` in `file` (a path below `source_dir`), written there as
# `name = value;` on one line: a whole number (digit separators, casts such as std::size_t{1}, *, << and
# + are worked out) or a decimal number (trailing zeros dropped: 300.0 is 300). Fails the configure, or the
# check, when the file or the constant is missing, when it is there more than once, or when its value is
# something else.
function(tarvane_read_constant out source_dir file name)
    set(path "${source_dir}/${file}")
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "${file} not found, which should define ${name}; where did it move?")
    endif()
    file(READ "${path}" text)
    # The semicolons become another mark first: a CMake list would split at them.
    string(ASCII 31 end)
    string(REPLACE ";" "${end}" text "${text}")
    string(REGEX MATCHALL "[^A-Za-z0-9_]${name} = [^${end}\n]+${end}" found "${text}")
    list(LENGTH found count)
    if(count EQUAL 0)
        message(FATAL_ERROR "\"${name} = …;\" not found in ${file}")
    elseif(count GREATER 1)
        message(FATAL_ERROR "\"${name} = …;\" found ${count} times in ${file}")
    endif()
    string(REGEX REPLACE "^.${name} = ([^${end}]+)${end}$" "\\1" value "${found}")
    set(written "${value}")
    string(REPLACE "'" "" value "${value}")
    string(REGEX REPLACE "[A-Za-z_][A-Za-z0-9_:]*{([0-9]+)}" "\\1" value "${value}")
    string(STRIP "${value}" value)
    if(value MATCHES "^[0-9]+\\.[0-9]*$")
        string(REGEX REPLACE "0+$" "" value "${value}")
        string(REGEX REPLACE "\\.$" "" value "${value}")
    elseif(value MATCHES "^[0-9 ()*+<-]+$")
        math(EXPR value "${value}")
    else()
        message(FATAL_ERROR "${name} in ${file} is \"${written}\", which is not a number this reads")
    endif()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# "601st", "602nd", "611th": the English ordinal of a whole number.
function(tarvane_ordinal out number)
    math(EXPR tens "${number} % 100")
    math(EXPR ones "${number} % 10")
    if(tens GREATER_EQUAL 11 AND tens LESS_EQUAL 13)
        set(suffix th)
    elseif(ones EQUAL 1)
        set(suffix st)
    elseif(ones EQUAL 2)
        set(suffix nd)
    elseif(ones EQUAL 3)
        set(suffix rd)
    else()
        set(suffix th)
    endif()
    set(${out} "${number}${suffix}" PARENT_SCOPE)
endfunction()

# "1 GiB", "16 MiB": a number of bytes in the largest binary unit that it is a whole number of.
function(tarvane_size_text out bytes)
    set(text "${bytes} bytes")
    foreach(unit_power "KiB;10" "MiB;20" "GiB;30")
        list(GET unit_power 0 unit)
        list(GET unit_power 1 power)
        math(EXPR unit_bytes "1 << ${power}")
        math(EXPR rest "${bytes} % ${unit_bytes}")
        if(rest EQUAL 0)
            math(EXPR count "${bytes} / ${unit_bytes}")
            set(text "${count} ${unit}")
        endif()
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Sets TARVANE_<NAME> in the caller's scope for every number below, read from the sources in `source_dir`,
# and TARVANE_DOCUMENTED_CONSTANT_FILES to the files read.
macro(tarvane_read_documented_constants source_dir)
    set(TARVANE_DOCUMENTED_CONSTANT_FILES "")
    foreach(_tarvane_row
            # variable                 file                         constant
            "MAX_POOLED_N              core/combiner.h              kMaxPooledN"
            "MAX_INDEX                 core/store.h                 kMaxIndex"
            "DEFAULT_DECIMALS          core/store.h                 kDefaultDecimalPlaces"
            "FEWEST_SIGNIFICANT        core/significantformat.h     kFewestDigits"
            "MOST_SIGNIFICANT          core/significantformat.h     kMostDigits"
            "SMALL_FIGURE_DIGITS       core/significantformat.h     kSmallFigureDigits"
            "LOWEST_CI_LEVEL           cli/commandline.cpp          kLowest"
            "HIGHEST_CI_LEVEL          cli/commandline.cpp          kHighest"
            "MOST_SPOOLED_BYTES        commands/output.h            kMostSpooledBytes"
            "LONGEST_LINE_BYTES        tables/textlines.h           kMaxLine"
            "ENTRIES_SHOWN_AT_MOST     plot/plotfile.h              kEntriesShownAtMost"
            "DATASETS_AT_MOST          plot/plotfile.h              kDatasetsAtMost"
            "PNG_DOTS_PER_INCH         plot/plotfile.h              kPngDotsPerInch"
            "NARROWEST_PLOT_CM         plotdata/plotrequest.h       kNarrowestCm"
            "WIDEST_PLOT_CM            plotdata/plotrequest.h       kWidestCm"
            "DEFAULT_PLOT_CM           plot/forestplot.h            widthCm"
            "LARGEST_TABLE_BYTES       windows/tablepaste.h         kLargestTable"
            "MOST_TWO_VARIABLE_ROWS    windows/tablepaste.h         kMostTwoVariableRows")
        string(REGEX REPLACE " +" ";" _tarvane_fields "${_tarvane_row}")
        list(GET _tarvane_fields 0 _tarvane_variable)
        list(GET _tarvane_fields 1 _tarvane_file)
        list(GET _tarvane_fields 2 _tarvane_name)
        tarvane_read_constant(TARVANE_${_tarvane_variable} "${source_dir}" ${_tarvane_file} ${_tarvane_name})
        list(APPEND TARVANE_DOCUMENTED_CONSTANT_FILES "${source_dir}/${_tarvane_file}")
    endforeach()
    list(REMOVE_DUPLICATES TARVANE_DOCUMENTED_CONSTANT_FILES)
    # As the texts say them.
    math(EXPR _tarvane_first_refused "${TARVANE_DATASETS_AT_MOST} + 1")
    tarvane_ordinal(TARVANE_FIRST_DATASET_REFUSED ${_tarvane_first_refused})
    tarvane_size_text(TARVANE_MOST_SPOOLED ${TARVANE_MOST_SPOOLED_BYTES})
    tarvane_size_text(TARVANE_LONGEST_LINE ${TARVANE_LONGEST_LINE_BYTES})
    tarvane_size_text(TARVANE_LARGEST_TABLE ${TARVANE_LARGEST_TABLE_BYTES})
    # What a figure below the smallest the default decimals show looks like: 0.000 at 3 decimals.
    string(REPEAT 0 ${TARVANE_DEFAULT_DECIMALS} _tarvane_zeros)
    set(TARVANE_ZERO_AT_DEFAULT_DECIMALS "0.${_tarvane_zeros}")
endmacro()
