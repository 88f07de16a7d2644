#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace zk {

// SHA-256 over bytes given in pieces, as the install records a file's digest.
class TSha256 {
public:
    TSha256();
    ~TSha256();
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;

    void Add(std::string_view bytes);
    // 64 lowercase hex digits; the object is spent then.
    std::string Hex();

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

std::string Sha256Hex(std::string_view bytes);

} // namespace zk
