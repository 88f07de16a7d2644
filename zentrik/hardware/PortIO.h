#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace zk {

// A port access that the system refused (the port went away, an I/O error): the text
// names the device and the system's reason.
class EPortFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raw byte access to a parallel port: the data register drives the lines to the chip,
// the status register reads the lines from it. Accesses raise EPortFailure.
class IPortIO {
public:
    virtual ~IPortIO() = default;

    // Whether the port can be used at all; Reason says why not.
    virtual bool Ready() const = 0;
    virtual std::string Reason() const = 0;

    // Take the port for the length of a run, and give it back.
    virtual void Claim() = 0;
    virtual void Release() = 0;

    virtual void WriteData(uint8_t value) = 0;
    virtual uint8_t ReadData() = 0;
    virtual uint8_t ReadStatus() = 0;
};

// Holds the port claimed for the life of a scope.
class TPortClaim {
public:
    explicit TPortClaim(IPortIO& port) : port_(port) { port_.Claim(); }
    ~TPortClaim() { port_.Release(); }
    TPortClaim(const TPortClaim&) = delete;
    TPortClaim& operator=(const TPortClaim&) = delete;

private:
    IPortIO& port_;
};

// Another owner's port, for one session that must leave it open.
class TPortRef final : public IPortIO {
public:
    explicit TPortRef(IPortIO& port) : port_(port) {}
    bool Ready() const override { return port_.Ready(); }
    std::string Reason() const override { return port_.Reason(); }
    void Claim() override { port_.Claim(); }
    void Release() override { port_.Release(); }
    void WriteData(uint8_t value) override { port_.WriteData(value); }
    uint8_t ReadData() override { return port_.ReadData(); }
    uint8_t ReadStatus() override { return port_.ReadStatus(); }

private:
    IPortIO& port_;
};

// No port: never ready, every access refused.
class TNullPort final : public IPortIO {
public:
    explicit TNullPort(std::string reason = "no parallel port") : reason_(std::move(reason)) {}
    bool Ready() const override { return false; }
    std::string Reason() const override { return reason_; }
    void Claim() override { Refuse(); }
    void Release() override {}
    void WriteData(uint8_t) override { Refuse(); }
    uint8_t ReadData() override { Refuse(); }
    uint8_t ReadStatus() override { Refuse(); }

private:
    [[noreturn]] void Refuse() const { throw EPortFailure(reason_); }
    std::string reason_;
};

} // namespace zk
