#include "zentrik/hardware/LPT.h"
#include "zentrik/hardware/LinkOffsets.h"

#include <gtest/gtest.h>

#include <vector>

namespace zk::test {
namespace {

// The chip's side of the link, answering at once: it takes the host's bit on clock low
// and acknowledges by pulling pin 11 low (status bit 7 reads 1), then releases it on
// clock high. It echoes what it got plus the chip offset and checks the host's echo.
class TLinkChipPort final : public IPortIO {
public:
    explicit TLinkChipPort(bool inverting = false) : inverting_(inverting) {}

    uint8_t ChipByte = 0;
    bool Silent = false;
    int CorruptEchoes = 0;       // the chip's next echoes carry a flipped bit
    int AskRepeats = 0;          // the chip's next data phases end with its error signal
    int Writes = 0, Reads = 0;
    int Attempts = 0;
    std::vector<uint8_t> Got;    // the bytes the chip accepted
    std::vector<int> HostErrors; // the host's data line on each attempt's last clock high

    bool Ready() const override { return true; }
    std::string Reason() const override { return {}; }
    void Claim() override {}
    void Release() override {}
    uint8_t ReadData() override { return last_; }
    uint8_t ReadStatus() override {
        ++Reads;
        const uint8_t status = static_cast<uint8_t>((ack_ ? 0x80 : 0) | (out_ ? 0x40 : 0));
        return inverting_ ? static_cast<uint8_t>(~status) : status;
    }
    void WriteData(uint8_t value) override {
        ++Writes;
        last_ = value;
        if (Silent) return;
        const uint8_t lines = inverting_ ? static_cast<uint8_t>(~value) : value;
        const int data = (lines >> 1) & 1;
        const bool clock = (lines >> 2) & 1;
        if (!clock && !ack_) Low(data);
        else if (clock && ack_) High(data);
    }

private:
    void Low(int data) {
        if (bit_ == 0) {
            ++Attempts;
            in_ = 0;
            shift_ = ChipByte;
        }
        if (bit_ == 8) {
            got_ = in_;
            echo_ = static_cast<uint8_t>(got_ + kChipEchoOffset);
            if (CorruptEchoes > 0) {
                --CorruptEchoes;
                echo_ ^= 0x10;
            }
            shift_ = echo_;
        }
        in_ = static_cast<uint8_t>(in_ << 1 | data);
        out_ = (shift_ >> 7) & 1;
        shift_ = static_cast<uint8_t>(shift_ << 1);
        ack_ = true;
    }
    void High(int data) {
        ack_ = false;
        out_ = 0;
        ++bit_;
        if (bit_ == 8 && AskRepeats > 0) {
            --AskRepeats;
            out_ = 1;
            bit_ = 0;
        } else if (bit_ == 16) {
            HostErrors.push_back(data);
            const bool ok = static_cast<uint8_t>(in_ - kHostEchoOffset) == ChipByte;
            out_ = ok ? 0 : 1;
            if (ok && data == 0) Got.push_back(got_);
            bit_ = 0;
        }
    }

    bool inverting_;
    uint8_t last_ = 0;
    bool ack_ = false;
    int out_ = 0;
    int bit_ = 0;
    uint8_t in_ = 0, shift_ = 0, got_ = 0, echo_ = 0;
};

TEST(LinkTest, ASilentChipEndsEachPhaseAfterAThousandPollsWithOnePump) {
    TLinkChipPort port;
    port.Silent = true;
    TLPT lpt(port);
    int pumps = 0;
    lpt.ProcessMessages = [&] { ++pumps; };
    lpt.ClockLow(1);
    EXPECT_EQ(port.Writes, 1000);
    EXPECT_EQ(port.Reads, 1000);
    EXPECT_EQ(pumps, 1);
    EXPECT_EQ(port.ReadData(), 0xFB);
    lpt.ClockHigh(0);   // status bit 7 reads 0: the phase ends at once
    EXPECT_EQ(port.Writes, 1001);
    EXPECT_EQ(port.ReadData(), 0xFD);
}

TEST(LinkTest, BytesCrossBothWaysWithStraightAndInvertingAdapters) {
    for (const bool inverting : {false, true}) {
        SCOPED_TRACE(inverting);
        TLinkChipPort port(inverting);
        TLPT lpt(port);
        lpt.Inverted = inverting;
        for (const auto& [send, answer] : {std::pair<uint8_t, uint8_t>{0xA5, 0x3C}, {0x00, 0xFF}, {0xFF, 0x01}}) {
            port.ChipByte = answer;
            EXPECT_EQ(lpt.ExchangeByte(send), answer);
            EXPECT_EQ(port.Got.back(), send);
        }
        EXPECT_EQ(port.Attempts, 3);
    }
}

TEST(LinkTest, AWrongEchoSendsTheErrorSignalAndRepeatsTheByte) {
    TLinkChipPort port;
    port.ChipByte = 0x42;
    port.CorruptEchoes = 1;
    TLPT lpt(port);
    EXPECT_EQ(lpt.ExchangeByte(0x17), 0x42);
    EXPECT_EQ(port.Attempts, 2);
    EXPECT_EQ(port.HostErrors, (std::vector<int>{1, 0}));
    EXPECT_EQ(port.Got, (std::vector<uint8_t>{0x17}));
}

TEST(LinkTest, TheChipsErrorSignalRepeatsTheByte) {
    TLinkChipPort port;
    port.ChipByte = 0x99;
    port.AskRepeats = 2;
    TLPT lpt(port);
    EXPECT_EQ(lpt.ExchangeByte(0x81), 0x99);
    EXPECT_EQ(port.Attempts, 3);
    EXPECT_EQ(port.Got, (std::vector<uint8_t>{0x81}));
}

TEST(LinkTest, ACancelBeforeTheExchangeIsForgottenOneDuringAWaitEndsIt) {
    TLinkChipPort port;
    port.ChipByte = 7;
    TLPT lpt(port);
    lpt.Cancel();
    EXPECT_EQ(lpt.ExchangeByte(1), 7);

    port.Silent = true;
    int pumps = 0;
    lpt.ProcessMessages = [&] {
        if (++pumps == 3) lpt.Cancel();
    };
    try {
        lpt.ExchangeByte(2);
        FAIL() << "no cancel";
    } catch (const ELPTCancel& e) {
        EXPECT_STREQ(e.what(), "LPT Canceled");
    }
    EXPECT_EQ(pumps, 3);
}

TEST(LinkTest, ACancelSeenBetweenAttemptsRaisesInsteadOfPassingAByte) {
    TLinkChipPort port;
    port.AskRepeats = 1000000;
    TLPT lpt(port);
    lpt.ProcessMessages = [&] { lpt.Cancel(); };
    EXPECT_THROW(lpt.ExchangeByte(5), ELPTCancel);
    EXPECT_EQ(port.Attempts, 999);   // the 1000th is not started
    EXPECT_TRUE(port.Got.empty());
}

} // namespace
} // namespace zk::test
