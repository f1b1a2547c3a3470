#include "common/error.h"
#include "starmap/catalogue.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_set>

// Any text: either the usable lines or an orvane::Error, never a crash, a
// leak or memory out of proportion to the text. A catalogue never holds a
// HIP number twice.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const auto catalogue =
            orvane::Catalogue::parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.dat");
        std::unordered_set<std::int32_t> hips;
        for (const auto& entry : catalogue.entries()) {
            if (!hips.insert(entry.hip).second) __builtin_trap();
        }
    } catch (const orvane::Error&) {
    }
    return 0;
}
