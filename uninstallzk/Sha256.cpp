#include "Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace zk {

struct TSha256::TState {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> Context{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

TSha256::TSha256() : state_(std::make_unique<TState>()) {
    if (!state_->Context || EVP_DigestInit_ex(state_->Context.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

TSha256::~TSha256() = default;

void TSha256::Add(std::string_view bytes) {
    if (EVP_DigestUpdate(state_->Context.get(), bytes.data(), bytes.size()) != 1)
        throw std::runtime_error("SHA-256 failed");
}

std::string TSha256::Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(state_->Context.get(), digest, &size) != 1) throw std::runtime_error("SHA-256 failed");
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0xf];
    }
    return hex;
}

std::string Sha256Hex(std::string_view bytes) {
    TSha256 sha;
    sha.Add(bytes);
    return sha.Hex();
}

} // namespace zk
