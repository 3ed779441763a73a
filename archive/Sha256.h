// SHA-256 of a stream of bytes, by the system's own code on Windows
// (CryptoAPI, present since XP SP3) and by OpenSSL elsewhere: a digest that
// decides what may run elevated is not ours to write.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace zelvona {

using Sha256Digest = std::array<unsigned char, 32>;

class Sha256 {
public:
    // Raises std::runtime_error when the system offers no SHA-256.
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(const void* data, size_t size);
    // The digest of everything passed to Update; the object is used up.
    Sha256Digest Final();

private:
    struct State;
    std::unique_ptr<State> state_;
};

Sha256Digest Sha256Of(std::string_view bytes);
// Lower-case hex, 64 characters.
std::string DigestHex(const Sha256Digest& digest);

} // namespace zelvona
