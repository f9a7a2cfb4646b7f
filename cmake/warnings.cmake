# Warnings are on for every target of the project and kept clean.
add_compile_options(-Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# GCC 12 at -O3 reports -Wrestrict inside libstdc++'s own string code (a
# known false positive), which would fail optimised builds of plain string
# concatenation.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-restrict)
endif()
if(QS_WERROR)
  add_compile_options(-Werror)
endif()

# Declares a plug-in: a shared object that the host loads with dlopen. It links
# only against the host library; every host symbol is resolved from qscad's
# already loaded libqshost.
function(qs_add_plugin target output_name)
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${output_name} SUFFIX ".arx")
  target_link_libraries(${target} PRIVATE qshost)
endfunction()
