# Build options for checking the code (see the README's Tooling section).
#
#   -DFI_WERROR=ON     every compiler warning is an error (scripts/test and
#                      scripts/test-sanitize turn it on).
#   -DFI_SANITIZE=ON   everything (libraries, program, tools, tests, helpers)
#                      built with AddressSanitizer and UndefinedBehaviorSanitizer
#                      (at -O1 -g1, whatever the build type); use a build
#                      folder of its own (build-sanitize).
#
# With FI_SANITIZE the tests run with FI_SANITIZER_TEST_ENV (fi_add_test adds
# it to every test), which the processes they start inherit: an error of
# either sanitizer ends the process with a failure, LeakSanitizer stays on and
# reads its suppressions (leaks of third-party libraries only) from
# cmake/lsan-suppressions.txt.

option(FI_WERROR "Treat compiler warnings as errors" OFF)
option(FI_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(FI_WERROR)
  add_compile_options(-Werror)
endif()

set(FI_SANITIZER_TEST_ENV "")
if(FI_SANITIZE)
  set(_fi_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  # -O1 and line tables only (-g1, enough for the sanitizers' stack traces):
  # the instrumented build costs about 40% less compile time than with -O2 -g.
  add_compile_options(${_fi_sanitize_flags} -fno-omit-frame-pointer -O1 -g1)
  add_link_options(${_fi_sanitize_flags})
  set(FI_SANITIZER_TEST_ENV
      "ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan-suppressions.txt:print_suppressions=0")
endif()

# LeakSanitizer records the stack of each allocation with the fast unwinder,
# which stops at the first library built without frame pointers (Qt's): a
# suppression that names a Qt function cannot match then.  The tests named
# here get the exact unwinder (about six times slower, so only where a
# suppression needs it).
function(fi_sanitizer_exact_stacks)
  if(FI_SANITIZE)
    set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT_MODIFICATION
                 "ASAN_OPTIONS=string_append::fast_unwind_on_malloc=0")
  endif()
endfunction()
