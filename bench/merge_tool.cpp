// Merges data files from the command line, as the merge command of the main window does, so
// that the merge can be timed against other tools on the same files.
//   kestrune_merge OUTPUT INPUT...
// The collation follows LC_ALL, LC_COLLATE or LANG.
#include "base/errors.h"
#include "files/datamerge.h"
#include "files/lineorder.h"

#include <cstdio>
#include <exception>

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT INPUT...\n", argv[0]);
        return 2;
    }
    try {
        const kestrune::LineOrder order(kestrune::collationLocaleFromEnvironment());
        const std::vector<std::filesystem::path> inputs(argv + 2, argv + argc);
        const kestrune::MergeOutcome outcome = kestrune::mergeDataFiles(inputs, argv[1], order);
        std::printf("%zu\n", outcome.lines);
        if (outcome.inputFailure)
            std::rethrow_exception(outcome.inputFailure);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
