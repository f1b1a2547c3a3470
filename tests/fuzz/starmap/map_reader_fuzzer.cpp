#include "common/error.h"
#include "starmap/map_file.h"

#include <cstddef>
#include <cstdint>

// Any bytes: either a map or an orvane::Error, never a crash, leak or
// allocation beyond what the bytes justify.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const orvane::Map map = orvane::decode_map(bytes, QStringLiteral("fuzz.map"));
        for (std::size_t s = 0; s < map.stars.size(); ++s) {
            for (std::size_t n = 0; n < map.row_size(); ++n) {
                for (std::size_t t = 0; t < map.row_size(); ++t) (void)map.norm_ang(s, n, t);
            }
        }
    } catch (const orvane::Error&) {
    }
    return 0;
}
