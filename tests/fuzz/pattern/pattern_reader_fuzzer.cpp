#include "common/error.h"
#include "pattern/pattern_file.h"

#include <cstddef>
#include <cstdint>

// Any bytes: either a pattern or an orvane::Error, never a crash, leak or
// allocation beyond what the bytes (and the 1024-pixel image limit) justify.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const orvane::PatternFile pattern = orvane::decode_pattern(bytes, QStringLiteral("fuzz.ptn"));
        // What was read must write back and read again to the same content.
        const orvane::PatternFile again = orvane::decode_pattern(
            orvane::encode_pattern(pattern, QStringLiteral("fuzz.ptn")), QStringLiteral("fuzz.ptn"));
        if (again.marker_list != pattern.marker_list || again.image.has_value() != pattern.image.has_value()) {
            __builtin_trap();
        }
    } catch (const orvane::Error&) {
    }
    return 0;
}
