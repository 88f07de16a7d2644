#include "CompilerFixture.h"

#include "zentrik/chip/Abort.h"
#include "zentrik/workspace/MessageExceptions.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zk::test {
namespace {

using Words = std::vector<uint16_t>;

TEST(CompilerTest, NewPageCompilesToOneNop) {
    const TCompiled c = CompilePage({TextHead("", 0), Vertex(), Field("NOP")}, "AT90S2313", "newpage");
    ASSERT_EQ(c.Error, "");
    EXPECT_EQ(c.Words, Words{0x0000});
}

TEST(CompilerTest, ResultTextReportsProgramEEPROMAndSRAM) {
    const TCompiled c = CompilePage({Vertex(), Label("99"), Field("NOP")}, "AT90S2313", "result");
    ASSERT_EQ(c.Error, "");
    EXPECT_EQ(c.Result,
              "Program size: 100 words.\r\nFree: 924 words ( 90 % ).\r\n\r\n"
              "EEPROM Data Size: 0 bytes.\n\rFree: 128 bytes ( 100 % ).\r\n\r\n"
              "SRAM Data Size: 0 bytes.\n\rFree: 128 bytes ( 100 % ).");
}

} // namespace
} // namespace zk::test
