#include "common/error.h"
#include "results/sidecar_json.h"

#include <cstddef>
#include <cstdint>

// Any bytes: either a sidecar or an orvane::Error, never a crash, leak or
// allocation beyond what the bytes justify.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const orvane::ResultSidecar sidecar = orvane::parse_sidecar(bytes, QStringLiteral("fuzz.json"));
        // What was read must write back and read again to the same content.
        const std::string written = orvane::sidecar_json(sidecar);
        if (orvane::parse_sidecar(QByteArray::fromStdString(written), QStringLiteral("fuzz.json")) != sidecar) {
            __builtin_trap();
        }
    } catch (const orvane::Error&) {
    }
    return 0;
}
