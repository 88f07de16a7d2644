#include "qorvik/Transfer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qorvik {
namespace {

using Events = std::vector<std::string>;

TEST(TransferTest, BlockSizeIsATwentiethFrom32To1024) {
    struct Case {
        size_t total, block;
    } cases[] = {
        {1, 32}, {101, 32}, {659, 32}, {660, 33}, {1000, 50}, {20479, 1023}, {20480, 1024}, {30001, 1024}, {1000000, 1024},
    };
    for (const Case& c : cases) EXPECT_EQ(BlockSize(c.total), c.block) << c.total;
}

TEST(TransferTest, BlocksAndDots) {
    struct Case {
        size_t total;
        Events writes;
    } cases[] = {
        {1, {"write 1"}},
        {101, {"write 32", "write 32", "write 32", "write 5"}},
        {1000, Events(20, "write 50")},
        {30001, [] {
             Events writes(29, "write 1024");
             writes.push_back("write 305");
             return writes;
         }()},
    };
    for (const Case& c : cases) {
        test::TEventLog log;
        std::vector<uint8_t> data(c.total);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i ^ (i >> 8));
        std::ostringstream out;
        {
            test::TFakePort port(log);
            SendImage(port, data, "COM2", out);
        }
        Events expected = c.writes;
        expected.push_back("close");
        EXPECT_EQ(log.Events, expected) << c.total;
        EXPECT_EQ(log.Sent, data);
        EXPECT_EQ(out.str(), "Transfer data\n" + std::string(c.writes.size(), '.') + "\n");
    }
}

TEST(TransferTest, ShortWriteStopsWithTheError) {
    test::TEventLog log;
    test::TFakePort port(log, 40);
    std::ostringstream out;
    EXPECT_EQ(test::ErrorText([&] { SendImage(port, std::vector<uint8_t>(101), "COM7", out); }), "COM7 write error ");
    EXPECT_EQ(log.Events, (Events{"write 32", "write 32"}));
    EXPECT_EQ(out.str(), "Transfer data\n.\n");
}

TEST(TransferTest, ResetPulsesDtrAndWaitsForTheBootloader) {
    test::TEventLog log;
    test::TFakePort port(log);
    test::TFakeClock clock(log);
    std::ostringstream out;
    ResetBoard(port, clock, out);
    EXPECT_EQ(log.Events, (Events{"DTR on", "sleep 500", "DTR off", "sleep 4000"}));
    EXPECT_EQ(out.str(), "Reset device\nWaiting bootloader start\n");
}

} // namespace
} // namespace qorvik
