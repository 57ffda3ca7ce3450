/*
 * Runs one registered test class per process, picked by the first argument. Registrations fill a
 * shared map during static initialisation, so it is complete when main() looks the name up; an
 * unknown or absent name prints the list and returns 2.
 */
#include "runner/test_registry.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace servora::testing {
namespace {

std::map<std::string, TestEntry> &registry()
{
    // Built on first use, because registrations run while other source files are being
    // initialised, in an order that is not fixed between them.
    static std::map<std::string, TestEntry> tests;
    return tests;
}

// "…/tests/screens/tst_orders_screen.cpp" -> "tst_orders_screen"
std::string testName(const char *sourceFile)
{
    std::string name(sourceFile);
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace

bool registerTest(const char *sourceFile, TestEntry entry)
{
    const bool added = registry().emplace(testName(sourceFile), entry).second;
    if (!added) {
        std::fprintf(stderr, "two tests are named %s\n", testName(sourceFile).c_str());
        std::abort();
    }
    return true;
}

} // namespace servora::testing

// Usage: <runner> <test name> [Qt Test options...]
int main(int argc, char *argv[])
{
    const auto &tests = servora::testing::registry();
    const auto test = argc > 1 ? tests.find(argv[1]) : tests.end();
    if (test == tests.end()) {
        std::fprintf(stderr, "usage: %s <test> [Qt Test options]\ntests:\n", argv[0]);
        for (const auto &[name, entry] : tests)
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    // The test sees its options as if it were its own program.
    std::vector<char *> arguments {argv[0]};
    // The test's name is dropped: for "runner tst_x -v2", argc is 3 and the test receives 2
    // arguments, runner and -v2, followed by the closing null.
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    arguments.push_back(nullptr);
    return test->second(argc - 1, arguments.data());
}
