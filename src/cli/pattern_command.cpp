#include "commands.h"
#include "common/error.h"

namespace orvane::cli {

int run_pattern(const std::vector<std::string>&)
{
    throw Error("pattern: not built yet");
}

}  // namespace orvane::cli
