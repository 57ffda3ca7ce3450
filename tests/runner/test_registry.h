#pragma once

// Included before anything else in every test file that shares an executable with the other tests
// of its folder. QTEST_MAIN and QTEST_GUILESS_MAIN then register the test class under its file's
// name instead of defining main(); the runner starts the one named on its command line, so each
// test class still runs alone in a fresh process, with the application object its macro asks for.
// The names it defines carry the class's name: several test files are compiled as one.

#include <QTest>

namespace servora::testing {

using TestEntry = int (*)(int argc, char *argv[]);

bool registerTest(const char *sourceFile, TestEntry entry);

} // namespace servora::testing

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                                            \
    namespace {                                                                                                        \
    int runRegistered##TestObject(int argc, char *argv[])                                                              \
    {                                                                                                                  \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                             \
        __VA_ARGS__                                                                                                    \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }                                                                                                                  \
    const bool registered##TestObject = servora::testing::registerTest(__FILE__, &runRegistered##TestObject);          \
    }
