#pragma once

namespace orvane::cli {

// The whole command-line tool: dispatches to a command, prints failures on
// the error stream. Exit status 0 on success, 1 on a failure, 2 on a usage
// error (with the whole usage on the error stream). "--help" prints the
// whole usage, "<verb> --help" that verb's, on standard output: status 0.
int cli_main(int argc, char** argv);

}  // namespace orvane::cli
