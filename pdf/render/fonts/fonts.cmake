# Font data generated at build time from Debian's published data files into the build tree:
# the built-in CMaps (poppler-data), the glyph-name index and Symbol widths (the Adobe Glyph List of
# python3-fonttools, the URW base-35 metrics), the CFF standard strings (python3-fonttools' cffLib) and
# the code points Unicode leaves without a readable character (unicode-data's UnicodeData.txt).
# scripts/setup installs the packages.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TL_POPPLER_CMAP_DIR "/usr/share/poppler/cMap" CACHE PATH "Adobe CMap files (poppler-data)")
set(TL_AGL_SOURCE "/usr/lib/python3/dist-packages/fontTools/agl.py" CACHE FILEPATH
    "The Adobe Glyph List as shipped by python3-fonttools")
set(TL_CFFLIB_SOURCE "/usr/lib/python3/dist-packages/fontTools/cffLib/__init__.py" CACHE FILEPATH
    "The Compact Font Format data lists as shipped by python3-fonttools")
set(TL_UNICODE_DATA "/usr/share/unicode/UnicodeData.txt" CACHE FILEPATH
    "The Unicode Character Database's main file (unicode-data)")
set(TL_SYMBOL_AFM "/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.afm" CACHE FILEPATH
    "Metrics of the Symbol font's URW replacement")

set(tl_fonts_gen "${CMAKE_CURRENT_BINARY_DIR}/generated")
add_custom_command(
  OUTPUT "${tl_fonts_gen}/BuiltinCMapData.cpp"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${tl_fonts_gen}"
  COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/gen_builtin_cmaps.py" "${TL_POPPLER_CMAP_DIR}"
          "${tl_fonts_gen}/BuiltinCMapData.cpp"
  DEPENDS "${CMAKE_SOURCE_DIR}/tools/gen_builtin_cmaps.py"
          "${TL_POPPLER_CMAP_DIR}/Adobe-Japan1/Adobe-Japan1-UCS2" "${TL_POPPLER_CMAP_DIR}/Adobe-GB1/Adobe-GB1-UCS2"
          "${TL_POPPLER_CMAP_DIR}/Adobe-CNS1/Adobe-CNS1-UCS2" "${TL_POPPLER_CMAP_DIR}/Adobe-Korea1/Adobe-Korea1-UCS2"
          "${TL_POPPLER_CMAP_DIR}/Adobe-Japan1/90ms-RKSJ-H" "${TL_POPPLER_CMAP_DIR}/Adobe-Japan1/90msp-RKSJ-H"
  COMMENT "Generating the built-in CMaps"
  VERBATIM)
add_custom_command(
  OUTPUT "${tl_fonts_gen}/GlyphTablesData.cpp"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${tl_fonts_gen}"
  COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/gen_glyph_tables.py" "${TL_AGL_SOURCE}" "${TL_SYMBOL_AFM}"
          "${tl_fonts_gen}/GlyphTablesData.cpp"
  DEPENDS "${CMAKE_SOURCE_DIR}/tools/gen_glyph_tables.py" "${TL_AGL_SOURCE}" "${TL_SYMBOL_AFM}"
  COMMENT "Generating the glyph-name index and the Symbol widths"
  VERBATIM)
add_custom_command(
  OUTPUT "${tl_fonts_gen}/CFFStandardData.cpp"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${tl_fonts_gen}"
  COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/gen_cff_tables.py" "${TL_CFFLIB_SOURCE}"
          "${tl_fonts_gen}/CFFStandardData.cpp"
  DEPENDS "${CMAKE_SOURCE_DIR}/tools/gen_cff_tables.py" "${TL_CFFLIB_SOURCE}"
  COMMENT "Generating the Compact Font Format's standard strings and charsets"
  VERBATIM)
add_custom_command(
  OUTPUT "${tl_fonts_gen}/UnicodeRangesData.cpp"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${tl_fonts_gen}"
  COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/gen_unicode_ranges.py" "${TL_UNICODE_DATA}"
          "${tl_fonts_gen}/UnicodeRangesData.cpp"
  DEPENDS "${CMAKE_SOURCE_DIR}/tools/gen_unicode_ranges.py" "${TL_UNICODE_DATA}"
  COMMENT "Generating the code points without a readable character"
  VERBATIM)
target_sources(tl_pdf_render PRIVATE "${tl_fonts_gen}/BuiltinCMapData.cpp" "${tl_fonts_gen}/GlyphTablesData.cpp"
                                     "${tl_fonts_gen}/CFFStandardData.cpp" "${tl_fonts_gen}/UnicodeRangesData.cpp")

# Installed fonts are found through fontconfig.
target_link_libraries(tl_pdf_render PUBLIC PkgConfig::FONTCONFIG)
