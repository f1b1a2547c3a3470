#pragma once

namespace orvane::cli {

// The whole command-line tool: dispatches to a command, prints failures on
// the error stream. Exit status 0 on success, 1 on a failure, 2 on a usage
// error (with that verb's usage on the error stream, the whole usage for
// an unknown verb), 3 when the files were written but standard output
// could not be, 128 + N when signal N stopped the verb. "--help" prints
// the whole usage, "<verb> --help" that verb's, on standard output: status 0.
int cli_main(int argc, char** argv);

}  // namespace orvane::cli
