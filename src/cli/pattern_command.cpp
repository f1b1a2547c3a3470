#include "command_line.h"
#include "commands.h"
#include "common/regular_file.h"
#include "pattern/pattern_file.h"
#include "pattern/reference_image.h"

#include <climits>
#include <iostream>

namespace orvane::cli {
namespace {

// "X,Y": two whole numbers, canvas pixels.
QPoint parse_point(const std::string& text, std::size_t number)
{
    const auto comma = text.find(',');
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) {
        throw UsageError("marker " + std::to_string(number) + " must be X,Y, not '" + text + "'");
    }
    const std::string what = "marker " + std::to_string(number) + "'s ";
    return {parse_integer(text.substr(0, comma), what + "x", INT_MIN, INT_MAX),
            parse_integer(text.substr(comma + 1), what + "y", INT_MIN, INT_MAX)};
}

}  // namespace

// Writes a pattern file whose markers are the given canvas positions, in
// order, numbered "1" to "N", with --image the image as the editor's import
// resizes and stores it.
int run_pattern(const std::vector<std::string>& words)
{
    const Arguments args(words, {"image"}, {});
    if (args.positional().empty()) throw UsageError("pattern needs the file to write");
    const QString path = QString::fromStdString(args.positional().front());
    std::vector<QPoint> points;
    for (std::size_t i = 1; i < args.positional().size(); ++i) points.push_back(parse_point(args.positional()[i], i));

    refuse_non_regular_file(path);  // before the image is imported; the save looks again
    std::optional<QImage> image;
    if (const auto image_path = args.value("image"))
        image = import_reference_image(QString::fromStdString(*image_path));
    write_pattern_file({number_markers(points), image}, path);
    std::cerr << "wrote " << path.toStdString() << " (" << points.size()
              << (points.size() == 1 ? " marker" : " markers") << ")\n";
    return 0;
}

}  // namespace orvane::cli
