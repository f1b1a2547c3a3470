#include "common/error.h"
#include "results/atlas_result_json.h"

#include <cstddef>
#include <cstdint>

// Any bytes: either an atlas result or an orvane::Error, never a crash, leak
// or allocation beyond what the bytes justify.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const orvane::AtlasResult result = orvane::parse_atlas_result(bytes, QStringLiteral("fuzz.json"));
        // What was read must write back and read again to the same content.
        const std::string written = orvane::atlas_result_json(result);
        if (orvane::parse_atlas_result(QByteArray::fromStdString(written), QStringLiteral("fuzz.json")) != result) {
            __builtin_trap();
        }
        static_cast<void>(orvane::atlas_result_csv(result));
    } catch (const orvane::Error&) {
    }
    return 0;
}
