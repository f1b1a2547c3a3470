/*
 * Passes the process's arguments to cli_main and returns its exit status.
 */
#include "cli_main.h"

int main(int argc, char** argv)
{
    return orvane::cli::cli_main(argc, argv);
}
