#pragma once

namespace orvane::cli {

// The whole command-line tool: dispatches to a command, prints failures on
// the error stream. Exit status 0 on success, 1 on a failure, 2 on a usage error.
int cli_main(int argc, char** argv);

}  // namespace orvane::cli
