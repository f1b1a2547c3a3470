#include "commands.h"
#include "common/error.h"

namespace orvane::cli {

int run_search(const std::vector<std::string>&)
{
    throw Error("search: not built yet");
}

}  // namespace orvane::cli
