# Valgrind's memcheck through CTest: `ctest --preset memcheck -T memcheck` (what .ci/valgrind runs)
# runs the tests labelled memcheck, every test that opens no window (kovalt_add_test without GUI),
# under valgrind. The preset sets KOVALT_UNDER_VALGRIND=1, which the tests read, and
# QT_ENABLE_REGEXP_JIT=0: QRegularExpression then runs PCRE2's interpreter instead of the machine
# code PCRE2 generates at run time, in which memcheck sees uninitialised values it cannot follow.
#
# A distinct --error-exitcode makes any memcheck error, or a definite or indirect leak, fail the
# test (and an admin test whose kovalt05-admin has a report, as that program's exit code).
# --child-silent-after-fork: a child that leaves by _exit() without starting a program (QProcess's
# intermediate child of startDetached, tst_faults' killed writer) still holds the parent's whole heap,
# so its leak summary means nothing. Tests labelled memcheck-children also have valgrind follow the
# programs they start except the system's own (KOVALT_MEMCHECK_CHILDREN, added to VALGRIND_OPTS).
# Such a program writes to its test's log (CTest names it, without the process id), so the log may
# hold the last program's report only: the failing test, by the program's exit code 99, is the verdict.
find_program(MEMORYCHECK_COMMAND valgrind DOC "valgrind, for ctest -T memcheck")
set(MEMORYCHECK_COMMAND_OPTIONS
    "--tool=memcheck --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect --child-silent-after-fork=yes --num-callers=40 --gen-suppressions=all")
set(MEMORYCHECK_SUPPRESSIONS_FILE "${CMAKE_SOURCE_DIR}/tests/valgrind/qt.supp")
set(KOVALT_MEMCHECK_CHILDREN "--trace-children=yes --trace-children-skip=/usr/*,/bin/*,/sbin/*")
# Memcheck runs a test 20 to 50 times slower (an admin test starts some 40 kovalt05-admin under it
# too): .ci/valgrind configures the tests labelled memcheck with their time limits this many times
# over for its run, and back to 1 after it. CTest has no factor of its own.
set(KOVALT_MEMCHECK_TIMEOUT_FACTOR 1 CACHE STRING "Time limits of the tests labelled memcheck, times this")
# CTest's module writes DartConfiguration.tcl, which ctest -T reads; no dashboard targets.
set_property(GLOBAL PROPERTY CTEST_TARGETS_ADDED 1)
include(CTest)
