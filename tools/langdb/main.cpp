#include "langdb/CommandLine.h"
#include "platform/jet/JetProvider.h"
#include "base/FileReplacement.h"
#include "base/FileSizeLimit.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    // A file written past the size limit fails like any other write: its command reports it.
    IgnoreFileSizeSignal();
    // Ctrl-C or a kill while a file is written leaves no temporary file behind.
    RemoveTemporaryFilesOnSignals();
    // The providers every connection the tool makes may name.
    jet::InstallProviders();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return langdb::RunCommandLine(args, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
}
