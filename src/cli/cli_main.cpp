#include "cli_main.h"

#include "command_line.h"
#include "commands.h"
#include "common/error.h"

#include <QCoreApplication>

#include <exception>
#include <functional>
#include <iostream>
#include <map>

namespace orvane::cli {
namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  orvane-cli atlas --latitude L --from Y0 --to Y1 --step S --magnitude M --neighbours K\n"
    "                   [--catalogue FILE] [--out DIR]\n"
    "  orvane-cli search PATTERN.ptn MAP.map [--dist-dev 3.9] [--ang-dev 0.4] [--debug]\n"
    "  orvane-cli pattern OUT.ptn X,Y [X,Y ...] [--image IMAGE]\n"
    "  orvane-cli dump FILE.map|FILE.ptn [--no-norm]\n";

using Command = std::function<int(const std::vector<std::string>&)>;

}  // namespace

int cli_main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The same cache folder as the desktop tool (its spill folders).
    QCoreApplication::setApplicationName(QStringLiteral("orvane"));
    const std::map<std::string, Command> commands = {
        {"atlas", run_atlas}, {"search", run_search}, {"pattern", run_pattern}, {"dump", run_dump}};
    if (argc < 2 || !commands.count(argv[1])) {
        std::cerr << kUsage;
        return 2;
    }
    const std::vector<std::string> words(argv + 2, argv + argc);
    try {
        return commands.at(argv[1])(words);
    } catch (const UsageError& error) {
        std::cerr << "orvane-cli " << argv[1] << ": " << error.what() << '\n' << kUsage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}

}  // namespace orvane::cli
