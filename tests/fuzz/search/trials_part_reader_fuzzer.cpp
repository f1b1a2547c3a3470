#include "common/error.h"
#include "results/trials_part.h"

#include <cstddef>
#include <cstdint>

// Any bytes: either a trials part or an orvane::Error, never a crash, leak
// or allocation beyond what the bytes justify.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const orvane::TrialsPart part = orvane::parse_trials_part(bytes, "fuzz.json");
        // What was read must write back and read again to the same content.
        const std::string written = orvane::trials_part_json(part);
        if (orvane::parse_trials_part(QByteArray::fromStdString(written), "fuzz.json") != part) __builtin_trap();
    } catch (const orvane::Error&) {
    }
    return 0;
}
