/*
 * Maps the first command-line word to a command through a table and turns the outcome into an exit
 * status. Each row holds a verb's function, its usage lines and whether it draws, so dispatch,
 * help texts and the choice of application object all read the same data. Commands get only the
 * words after the verb and report trouble by throwing; the catch clauses at the end turn that into
 * text on the error stream.
 */
#include "cli_main.h"

#include "command_line.h"
#include "commands.h"
#include "common/error.h"
#include "common/number_text.h"
#include "search/tolerances.h"
#include "search/verified_matcher.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <exception>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace orvane::cli {
namespace {

using Command = std::function<int(const std::vector<std::string>&)>;

struct Verb {
    std::string name;
    Command run;
    std::string usage;   // its lines of the usage text
    bool draws = false;  // makes its own QApplication; every other verb stays free of any GUI
};

// The order of the rows is the order of the whole usage text.
std::vector<Verb> verbs()
{
    // The shortest text that reads back as the same double, so 2.5 would show as "2.5" and not
    // "2.500000".
    const std::string radius_text =
        QString::number(kDefaultMatchRadiusPercent, 'g', QLocale::FloatingPointShortest).toStdString();
    return {
        {"atlas", run_atlas,
         "  orvane-cli atlas --latitude L --from Y0 --to Y1 --step S --magnitude M --neighbours K\n"
         "                   [--model classic|rigorous] [--catalogue FILE] [--out DIR]\n"
         "                   (L from -90 to 90, negative south)\n"},
        {"search", run_search,
         "  orvane-cli search PATTERN.ptn MAP.map [--dist-dev " + format_double(kDefaultDistanceTolerance) +
             "] [--ang-dev " + format_double(kDefaultAngleTolerance) + "] [--radius " + radius_text + "] [--debug]\n"},
        {"pattern", run_pattern, "  orvane-cli pattern OUT.ptn X,Y [X,Y ...] [--image IMAGE]\n"},
        {"dump", run_dump, "  orvane-cli dump FILE.map|FILE.ptn [--no-norm]\n"},
        {"render", run_render,
         "  orvane-cli render RESULT.json [--ranking verified|distance|angle] [--candidate N]\n"
         "                    --view image|sky|epochs --out FILE.png|FILE.svg [--size WxH]\n",
         true},
        {"sweep", run_sweep,
         "  orvane-cli sweep PATTERN.ptn ATLAS_DIR [--dist-dev " + format_double(kDefaultDistanceTolerance) +
             "] [--ang-dev " + format_double(kDefaultAngleTolerance) + "] [--radius " + radius_text +
             "]\n"
             "                   [--json FILE] [--csv FILE]\n"},
        {"compare-models", run_compare_models,
         "  orvane-cli compare-models --latitude L --ybp Y --magnitude M [--neighbours K] [--catalogue FILE]\n"},
    };
}

constexpr const char* kUsageHeading = "usage:\n";
constexpr const char* kHelp = "--help";

std::string whole_usage(const std::vector<Verb>& table)
{
    std::string usage = kUsageHeading;
    for (const Verb& verb : table) usage += verb.usage;
    return usage;
}

// The result points into `table` and is good only while that vector lives unchanged; null when no
// row has the name.
const Verb* find_verb(const std::vector<Verb>& table, const std::string& name)
{
    const auto found = std::find_if(table.begin(), table.end(), [&](const Verb& verb) { return verb.name == name; });
    return found == table.end() ? nullptr : &*found;
}

// --help anywhere after the verb asks for the verb's usage.
bool asks_for_help(const std::vector<std::string>& words)
{
    return std::find(words.begin(), words.end(), kHelp) != words.end();
}

}  // namespace

int cli_main(int argc, char** argv)
{
    const std::vector<Verb> table = verbs();
    // A call without a verb becomes the empty name, which matches no row and so ends in the usage
    // text and status 2.
    const std::string first = argc < 2 ? std::string() : argv[1];
    const Verb* verb = find_verb(table, first);
    // A verb that draws makes its own QApplication once its command line is
    // known to be good; the others run on a QCoreApplication.
    std::optional<QCoreApplication> app;
    // Qt allows one application object at a time, so none may exist here when the verb makes its
    // own. The optional keeps this one alive while the command runs.
    if (!verb || !verb->draws) app.emplace(argc, argv);
    // The same cache folder as the desktop tool (its spill folders).
    QCoreApplication::setApplicationName(QStringLiteral("orvane"));
    // Must come before the unknown-verb test, since "--help" has no row and would otherwise give
    // status 2.
    if (first == kHelp) {
        std::cout << whole_usage(table);
        return 0;
    }
    if (!verb) {
        std::cerr << whole_usage(table);
        return 2;
    }
    const std::vector<std::string> words(argv + 2, argv + argc);
    // Checked before the command runs, because its own parsing would refuse "--help" as an unknown
    // option.
    if (asks_for_help(words)) {
        std::cout << kUsageHeading << verb->usage;
        return 0;
    }
    try {
        // UsageError is itself a std::exception, so its handler must stay first or bad command
        // lines would end with status 1.
        return verb->run(words);
    } catch (const UsageError& error) {
        std::cerr << "orvane-cli " << first << ": " << error.what() << '\n' << whole_usage(table);
        return 2;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}

}  // namespace orvane::cli
