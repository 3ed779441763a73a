#include "Sha256.h"

#include <windows.h>

#include <wincrypt.h>

#include <stdexcept>

namespace zelvona {

// The AES provider type is the one that has SHA-256 on XP SP3 as on later
// Windows; a verify-only context needs no key container.
struct Sha256::State {
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    ~State() {
        if (hash)
            CryptDestroyHash(hash);
        if (provider)
            CryptReleaseContext(provider, 0);
    }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    if (!CryptAcquireContextW(&state_->provider, nullptr, nullptr, PROV_RSA_AES,
                              CRYPT_VERIFYCONTEXT | CRYPT_SILENT) ||
        !CryptCreateHash(state_->provider, CALG_SHA_256, 0, 0, &state_->hash))
        throw std::runtime_error("SHA-256 is not available (CryptoAPI)");
}

Sha256::~Sha256() = default;

void Sha256::Update(const void* data, size_t size) {
    const auto* bytes = static_cast<const BYTE*>(data);
    while (size > 0) {
        const DWORD piece = static_cast<DWORD>(size > (1u << 30) ? (1u << 30) : size);
        if (!CryptHashData(state_->hash, bytes, piece, 0))
            throw std::runtime_error("SHA-256 failed (CryptoAPI)");
        bytes += piece;
        size -= piece;
    }
}

Sha256Digest Sha256::Final() {
    Sha256Digest digest{};
    DWORD length = static_cast<DWORD>(digest.size());
    if (!CryptGetHashParam(state_->hash, HP_HASHVAL, digest.data(), &length, 0) ||
        length != digest.size())
        throw std::runtime_error("SHA-256 failed (CryptoAPI)");
    return digest;
}

} // namespace zelvona
