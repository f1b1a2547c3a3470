#include "command_line.h"
#include "commands.h"
#include "common/error.h"
#include "json_writer.h"
#include "map_json.h"
#include "starmap/map_file.h"

#include <QFile>

#include <iostream>

namespace orvane::cli {

// Prints a map or pattern file as JSON in its logical form.
int run_dump(const std::vector<std::string>& words)
{
    const Arguments args(words, {}, {"no-norm"});
    if (args.positional().size() != 1) throw UsageError("dump takes exactly one file");
    const QString path = QString::fromStdString(args.positional().front());

    JsonWriter json(std::cout);
    write_map_json(json, read_map_file(path), !args.has("no-norm"));
    std::cout.flush();
    if (!std::cout) throw Error("cannot write to standard output");
    return 0;
}

}  // namespace orvane::cli
