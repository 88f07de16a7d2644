#include "ProgrammerRig.h"

#include <gtest/gtest.h>

namespace zk::test {
namespace {

TBitRecord& Fuse(TProgrammer& programmer, const std::string& name) {
    for (TBitRecord& bit : programmer.Bits.FuseBits)
        if (bit.Name == name) return bit;
    throw std::invalid_argument(name);
}

TEST(LockFuseBitsTest, PatternsGiveBaseAndPositions) {
    EXPECT_EQ(TLockFuseBits::PatternBase("1010 1100|1010 0100|xxxx xxxx|xxxx xx9P"),
              (std::array<uint8_t, 4>{0xAC, 0xA4, 0xFF, 0xFF}));
    TProgrammerRig rig("ATMega128");
    const TBitRecord& m103c = Fuse(rig.Programmer, "M103C");
    EXPECT_EQ(m103c.Write.Pattern, 2);
    EXPECT_EQ(m103c.Write.Byte, 3);
    EXPECT_EQ(m103c.Write.Mask, 0xFD);
    EXPECT_EQ(m103c.Read.Pattern, 2);
    // SPIEN cannot be written in serial mode: it has no write position.
    EXPECT_EQ(Fuse(rig.Programmer, "SPIEN").Write.Pattern, -1);
    EXPECT_TRUE(rig.Programmer.Bits.HasLock(TLockFuseBits::BootLockBit12));
    TProgrammerRig classic("AT90S2313");
    EXPECT_FALSE(classic.Programmer.Bits.HasLock(TLockFuseBits::BootLockBit01));
    EXPECT_EQ(classic.Programmer.Bits.LockBits[0].Read.Pattern, -1);
}

TEST(LockFuseBitsTest, FusesAreWrittenAndVerifiedBothWays) {
    TProgrammerRig rig("ATMega128");
    rig.SetImage(4, 0);
    rig.Programmer.Show();
    rig.Programmer.ReadFuseBits();
    ASSERT_TRUE(rig.Programmer.FusesRead());
    EXPECT_FALSE(Fuse(rig.Programmer, "M103C").Checked);   // programmed when delivered
    EXPECT_TRUE(Fuse(rig.Programmer, "CKOPT").Checked);
    Fuse(rig.Programmer, "M103C").Checked = true;            // unprogram it
    Fuse(rig.Programmer, "CKOPT").Checked = false;           // program it
    rig.Programmer.Choices.WriteFuseBits = true;
    rig.Programmer.Start();
    ASSERT_TRUE(rig.Programmer.GoOn()) << testing::PrintToString(rig.Host.Errors);
    EXPECT_EQ(rig.Target->ReadMemoryByte("efuse"), 0xFF);
    EXPECT_EQ(rig.Target->ReadMemoryByte("hfuse"), 0x89);
    EXPECT_EQ(rig.Target->ReadMemoryByte("lfuse"), 0xE1);
}

TEST(LockFuseBitsTest, AnUncheckedBoxProgramsItsBitOnly) {
    TProgrammerRig rig("ATMega163");
    rig.SetImage(4, 0);
    rig.Programmer.Show();
    rig.Programmer.ReadFuseBits();
    Fuse(rig.Programmer, "BODEN").Checked = false;
    rig.Programmer.Choices.WriteFuseBits = true;
    rig.Programmer.Start();
    ASSERT_TRUE(rig.Programmer.GoOn()) << testing::PrintToString(rig.Host.Errors);
    EXPECT_EQ(rig.Target->ReadMemoryByte("lfuse"), 0xB2);
    EXPECT_EQ(rig.Target->ReadMemoryByte("hfuse"), 0xFF);
}

TEST(LockFuseBitsTest, WithoutAReadTheFusesAreNotWritten) {
    for (const bool failedRead : {false, true}) {
        TSimKnobs knobs;
        knobs.NoChip = failedRead;
        TProgrammerRig rig("ATMega128", knobs);
        rig.SetImage(4, 0);
        rig.Programmer.Show();
        rig.Programmer.Choices.WriteFuseBits = true;
        if (failedRead) {
            rig.Programmer.ReadFuseBits();
            EXPECT_EQ(rig.Host.Errors, std::vector<std::string>{"Can not read Fuse bits"});
            for (const TBitRecord& bit : rig.Programmer.Bits.FuseBits) EXPECT_TRUE(bit.Checked);
            EXPECT_FALSE(rig.Programmer.Choices.WriteFuseBits);
            EXPECT_EQ(rig.Host.Messages,
                      std::vector<std::string>{"The fuse bits could not be read, so they are not written"});
            continue;
        }
        rig.Programmer.Start();
        EXPECT_TRUE(rig.Programmer.GoOn());
        EXPECT_FALSE(rig.Programmer.Choices.WriteFuseBits);
        EXPECT_EQ(rig.Host.Messages,
                  std::vector<std::string>{"The fuse bits could not be read, so they are not written"});
        EXPECT_EQ(rig.Target->ReadMemoryByte("efuse"), 0xFD);
    }
}

TEST(LockFuseBitsTest, LockChoicesProgramTheirBits) {
    struct TCase {
        int Lock, Boot0, Boot1;
        int Expected;
    };
    for (const TCase c : {TCase{0, 0, 0, 0xFF}, TCase{1, 0, 0, 0xFE}, TCase{2, 0, 0, 0xFC}, TCase{0, 1, 0, 0xFB},
                          TCase{0, 2, 0, 0xF3}, TCase{0, 3, 0, 0xF7}, TCase{0, 0, 2, 0xCF}, TCase{2, 3, 1, 0xE4}}) {
        TProgrammerRig rig("ATMega128");
        rig.SetImage(4, 0);
        rig.Programmer.Choices.WriteLockBits = true;
        rig.Programmer.Choices.LockMode = c.Lock;
        rig.Programmer.Choices.BootLock0 = c.Boot0;
        rig.Programmer.Choices.BootLock1 = c.Boot1;
        EXPECT_TRUE(rig.Run()) << testing::PrintToString(rig.Host.Errors);
        EXPECT_EQ(rig.Target->ReadMemoryByte("lock"), c.Expected) << c.Lock << c.Boot0 << c.Boot1;
    }
}

TEST(LockFuseBitsTest, UnlockingWithoutEraseIsReported) {
    TProgrammerRig rig("ATMega163");
    rig.SetImage(4, 0);
    rig.Programmer.Choices.WriteLockBits = true;
    rig.Programmer.Choices.LockMode = 2;
    ASSERT_TRUE(rig.Run());
    rig.Programmer.Choices.LockMode = 0;
    rig.Programmer.Choices.ChipErase = false;
    rig.Programmer.Choices.WritePgm = false;
    rig.Programmer.Options.EnableCounter = false;
    EXPECT_FALSE(rig.Run());
    EXPECT_EQ(rig.Host.Errors, std::vector<std::string>{"Can not write lock bits"});
    // An erase clears the lock bits.
    rig.Host.Errors.clear();
    rig.Programmer.Choices.ChipErase = true;
    rig.Programmer.Choices.WritePgm = true;
    EXPECT_TRUE(rig.Run()) << testing::PrintToString(rig.Host.Errors);
    EXPECT_EQ(rig.FlashPrefix(), rig.Programmer.Image.Words);
}

TEST(LockFuseBitsTest, ALockedClassicChipIsNotWrittenWithoutErase) {
    TProgrammerRig rig("AT90S2313");
    rig.SetImage(4, 0);
    rig.Programmer.Choices.WriteLockBits = true;
    rig.Programmer.Choices.LockMode = 1;
    ASSERT_TRUE(rig.Run());
    // This chip's locks cannot be read: the run ends while the chip still writes them.
    rig.Target->Complete();
    EXPECT_EQ(rig.Target->Cell("LB1"), 0);
    EXPECT_EQ(rig.Target->Cell("LB2"), 1);
    rig.Programmer.Choices.ChipErase = false;
    rig.Programmer.Image.Words[0] = 0x0000;
    EXPECT_FALSE(rig.Run());
}

} // namespace
} // namespace zk::test
