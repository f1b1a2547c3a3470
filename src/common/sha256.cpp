#include "sha256.h"

#include <QFile>

#include <openssl/evp.h>

#include <array>
#include <memory>

namespace orvane {
namespace {

// OpenSSL's digest, several times faster than a portable one on the map
// files every search and atlas search hashes.
class Sha256 {
public:
    Sha256() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free)
    {
        ok_ = context_ && EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) == 1;
    }

    void add(const char* data, std::size_t size) { ok_ = ok_ && EVP_DigestUpdate(context_.get(), data, size) == 1; }

    // 64 lowercase hexadecimal digits; nullopt when the library failed.
    std::optional<std::string> hex()
    {
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
        unsigned int size = 0;
        if (!ok_ || EVP_DigestFinal_ex(context_.get(), digest.data(), &size) != 1) return std::nullopt;
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string text;
        for (unsigned int i = 0; i < size; ++i) {
            text += kDigits[digest[i] >> 4];
            text += kDigits[digest[i] & 15];
        }
        return text;
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
    bool ok_ = false;
};

}  // namespace

std::string sha256_hex(QByteArrayView bytes)
{
    Sha256 hash;
    hash.add(bytes.data(), static_cast<std::size_t>(bytes.size()));
    // The library fails only when it cannot allocate its context.
    std::optional<std::string> hex = hash.hex();
    if (!hex) throw std::bad_alloc();
    return *hex;
}

std::optional<std::string> sha256_hex_of_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    Sha256 hash;
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const qint64 got = file.read(buffer.data(), buffer.size());
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        hash.add(buffer.data(), static_cast<std::size_t>(got));
    }
    return hash.hex();
}

}  // namespace orvane
