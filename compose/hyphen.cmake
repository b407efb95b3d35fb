# Hyphenation: the pattern library (no pkg-config file: found by path), raw DEFLATE, and the built-in
# US English data, made at build time by compose/tools/make_hyphen_data.cpp from Debian's word list
# and pattern file and embedded into the library; never part of the source tree. Norwegian and
# Portuguese patterns are closed under substrings by the library's own script while building.
find_path(VT_HYPHEN_INCLUDE hyphen.h REQUIRED)
find_library(VT_HYPHEN_LIBRARY NAMES hyphen REQUIRED)
find_package(ZLIB REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc)
find_program(VT_PERL perl REQUIRED)
set(VT_HYPHEN_WORDS /usr/share/dict/american-english-large CACHE FILEPATH "Word list the built-in hyphenated list is made from")
set(VT_HYPHEN_DIR /usr/share/hyphen CACHE PATH "Folder of the hyphenation pattern files")
set(VT_HYPHEN_SUBSTRINGS /usr/share/libhyphen/substrings.pl CACHE FILEPATH "The pattern library's substring-closure script")
foreach(f "${VT_HYPHEN_WORDS}" "${VT_HYPHEN_DIR}/hyph_en_US.dic" "${VT_HYPHEN_DIR}/hyph_nb_NO.dic"
          "${VT_HYPHEN_DIR}/hyph_pt_PT.dic" "${VT_HYPHEN_SUBSTRINGS}")
  if(NOT EXISTS "${f}")
    message(FATAL_ERROR "compose: ${f} is missing; run scripts/install-deps")
  endif()
endforeach()

add_executable(vt_make_hyphen_data tools/make_hyphen_data.cpp)
target_include_directories(vt_make_hyphen_data PRIVATE "${VT_HYPHEN_INCLUDE}")
target_link_libraries(vt_make_hyphen_data PRIVATE "${VT_HYPHEN_LIBRARY}" ZLIB::ZLIB ICU::uc)

set(hyph_out "${CMAKE_CURRENT_BINARY_DIR}/hyphen_data")
file(MAKE_DIRECTORY "${hyph_out}")
set(hyph_mended "")
foreach(pair "norwegian;nb_NO" "portuguese;pt_PT")
  list(GET pair 0 name)
  list(GET pair 1 loc)
  add_custom_command(
    OUTPUT "${hyph_out}/${name}.dic"
    COMMAND sh -c "tail -n +2 \"$1\" > \"$2.in\" && \"$3\" \"$4\" \"$2.in\" \"$2\" \"$(head -n 1 \"$1\")\" > /dev/null && rm -f \"$2.in\""
            sh "${VT_HYPHEN_DIR}/hyph_${loc}.dic" "${hyph_out}/${name}.dic" "${VT_PERL}" "${VT_HYPHEN_SUBSTRINGS}"
    DEPENDS "${VT_HYPHEN_DIR}/hyph_${loc}.dic" "${VT_HYPHEN_SUBSTRINGS}"
    COMMENT "compose: closing the ${name} hyphenation patterns under substrings"
    VERBATIM)
  list(APPEND hyph_mended ${name} "${hyph_out}/${name}.dic")
endforeach()
add_custom_command(
  OUTPUT "${hyph_out}/hyphen_data.cpp" "${hyph_out}/hyphen_list.bin" "${hyph_out}/hyphen_patterns.txt" "${hyph_out}/hyphen_cased.bin"
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:vt_make_hyphen_data> "${VT_HYPHEN_WORDS}" "${VT_HYPHEN_DIR}/hyph_en_US.dic" "${hyph_out}"
          ${hyph_mended}
  DEPENDS vt_make_hyphen_data "${VT_HYPHEN_WORDS}" "${VT_HYPHEN_DIR}/hyph_en_US.dic"
          "${hyph_out}/norwegian.dic" "${hyph_out}/portuguese.dic"
  COMMENT "compose: making the built-in hyphenation data"
  VERBATIM)
set_source_files_properties("${hyph_out}/hyphen_data.cpp" PROPERTIES GENERATED TRUE
  OBJECT_DEPENDS "${hyph_out}/hyphen_list.bin;${hyph_out}/hyphen_cased.bin;${hyph_out}/hyphen_patterns.txt;${hyph_out}/norwegian.dic;${hyph_out}/portuguese.dic")

target_sources(vt_compose PRIVATE hyphen.cpp hyphen_dict.cpp hyphen_patterns.cpp hyphen_library.cpp mojikumi.cpp
                                  "${hyph_out}/hyphen_data.cpp")
target_include_directories(vt_compose PRIVATE "${VT_HYPHEN_INCLUDE}")
target_link_libraries(vt_compose PRIVATE "${VT_HYPHEN_LIBRARY}" ZLIB::ZLIB ICU::uc)

if(VT_TESTS)
  target_sources(vt_compose_tests PRIVATE tests/hyphen_test.cpp tests/hyphen_oracle_test.cpp tests/mojikumi_test.cpp)
  target_include_directories(vt_compose_tests PRIVATE "${VT_HYPHEN_INCLUDE}")
  target_link_libraries(vt_compose_tests PRIVATE "${VT_HYPHEN_LIBRARY}" ZLIB::ZLIB)
  target_compile_definitions(vt_compose_tests PRIVATE
    VT_HYPHEN_DATA="${hyph_out}" VT_HYPHEN_WORDS="${VT_HYPHEN_WORDS}" VT_HYPHEN_DIR="${VT_HYPHEN_DIR}"
    VT_HYPHEN_ORACLE="${CMAKE_CURRENT_SOURCE_DIR}/tests/hyphen_oracle.py")
endif()
if(VT_BENCH)
  target_sources(vt_compose_bench PRIVATE bench/hyphen_bench.cpp)
  target_include_directories(vt_compose_bench PRIVATE "${VT_HYPHEN_INCLUDE}")
  target_link_libraries(vt_compose_bench PRIVATE "${VT_HYPHEN_LIBRARY}")
endif()
