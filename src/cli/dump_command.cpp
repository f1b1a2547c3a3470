#include "command_line.h"
#include "commands.h"
#include "common/cbor_reader.h"
#include "common/error.h"
#include "common/file_bytes.h"
#include "common/json_writer.h"
#include "map_json.h"
#include "pattern_json.h"
#include "starmap/map_file.h"

#include <iostream>

namespace orvane::cli {
namespace {

// The "type" text that opens our CBOR documents, or an empty string.
QString document_type(const QByteArray& bytes, const QString& path)
{
    try {
        CborReader in(bytes, path);
        in.enter_map();
        in.expect_key("type");
        return in.read_text("the type", 64);
    } catch (const Error&) {
        return {};
    }
}

}  // namespace

// Prints a map or pattern file as JSON in its logical form.
int run_dump(const std::vector<std::string>& words)
{
    const Arguments args(words, {}, {"no-norm"});
    if (args.positional().size() != 1) throw UsageError("dump takes exactly one file");
    const QString path = QString::fromStdString(args.positional().front());
    const QByteArray bytes = read_file_bytes(path);
    const QString type = document_type(bytes, path);

    // A file of neither type is refused by the reader its name suggests.
    const bool is_pattern = type == QLatin1String(kPatternFileType) ||
                            (type != QLatin1String(kMapFileType) && path.endsWith(QLatin1String(".ptn")));
    JsonWriter json(std::cout);
    if (is_pattern) {
        write_pattern_json(json, decode_pattern(bytes, path));
    } else {
        write_map_json(json, decode_map(bytes, path), !args.has("no-norm"));
    }
    return 0;  // cli_main checks that standard output took it all
}

}  // namespace orvane::cli
