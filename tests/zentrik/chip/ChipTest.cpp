#include "ChipTestSupport.h"

#include "common/CodePage.h"
#include "common/FileRead.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/MessageExceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace zk::test {
namespace {

std::vector<uint8_t> SuppliedChip(const std::string& name) { return GenerateChip(ReadTextFile(ChipDescriptionPath(name))); }

void PutInteger(std::vector<uint8_t>& bytes, std::size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

// Offset of the first whole text item Text (a 0 byte before it and after it).
std::size_t TextAt(const std::vector<uint8_t>& bytes, const std::string& text) {
    const std::string needle = '\0' + text + '\0';
    const std::string all(bytes.begin(), bytes.end());
    const std::size_t at = all.find(needle);
    if (at == std::string::npos) throw std::runtime_error("no text " + text);
    return at + 1;
}

// Offset of the name of the chip file's first vector, INT0 with its flag byte and source.
std::size_t FirstVectorAt(const std::vector<uint8_t>& bytes) {
    return TextAt(bytes, std::string("INT0") + '\0' + '\x80' + "INTF0");
}

std::string ParseError(TLoadedChip& loaded, const std::vector<uint8_t>& bytes, const std::string& name) {
    try {
        ParseInto(loaded, bytes, name);
    } catch (const EMessage& error) {
        return error.what();
    }
    return "(loaded)";
}

std::string ParseError(const std::vector<uint8_t>& bytes, const std::string& name = "ATMega128") {
    TLoadedChip loaded;
    return ParseError(loaded, bytes, name);
}

TEST(ChipFiles, SuppliedChipsLoadWithoutWarnings) {
    for (const std::string& name : kChipNames) {
        SCOPED_TRACE(name);
        TLoadedChip loaded;
        ParseInto(loaded, SuppliedChip(name), name);
        EXPECT_TRUE(loaded.Diagnostics.Warnings.empty()) << ::testing::PrintToString(loaded.Diagnostics.Warnings);
        // Each port bit a pin names is a bit of the chip, carried by that pin alone.
        const TCustomComponents& components = loaded.Chip.Components;
        for (int32_t p = 0; p < components.Pins.Count(); ++p) {
            const TPinRecord& pin = components.Pins.Pins[p];
            if (pin.PortIndex < 0) continue;
            SCOPED_TRACE(pin.Name + " " + pin.PortBit);
            const TCustomPort::TBit& bit = components.Ports.Ports.at(pin.PortIndex).Bits.at(pin.BitNumber);
            EXPECT_TRUE(bit.HasBit);
            EXPECT_EQ(bit.Pin, p);
        }
    }
}

TEST(ChipFiles, EveryTruncationIsRefused) {
    // Tens of thousands of parses: one chip takes them all, as the program's one chip takes
    // every chip file the user chooses, so its memories are not made and freed each time (the
    // most of this test's processor time). The last, whole file must still load.
    for (const std::string& name : kChipNames) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = SuppliedChip(name);
        TLoadedChip loaded;
        for (std::size_t size = 0; size < bytes.size(); ++size) {
            const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(size));
            ASSERT_EQ(ParseError(loaded, part, name), "Error in Chip File") << "at " << size;
        }
        EXPECT_EQ(ParseError(loaded, bytes, name), "(loaded)");
    }
}

TEST(ChipFiles, DamagedValuesAreRefused) {
    struct TCase {
        const char* What;
        std::function<void(std::vector<uint8_t>&)> Damage;
        const char* Message = "Error in Chip File";
    };
    const std::vector<TCase> cases = {
        {"negative program size", [](auto& b) { PutInteger(b, 0, -1); }},
        {"huge data space", [](auto& b) { PutInteger(b, 4, 0x7FFFFFFF); }},
        {"SRAM beyond the data space", [](auto& b) { PutInteger(b, 8, 0x2000); }},
        {"I/O space beyond the data space", [](auto& b) { PutInteger(b, 24, 0x2000); }},
        {"negative I/O origin", [](auto& b) { PutInteger(b, 28, -4); }},
        {"instruction count beyond the file", [](auto& b) { PutInteger(b, 44, 0x40000000); }},
        {"negative instruction count", [](auto& b) { PutInteger(b, 44, -1); }},
        {"instruction row 110", [](auto& b) { PutInteger(b, 48, 110); }},
        {"register count beyond the file", [](auto& b) { PutInteger(b, 48 + 4 * 110, 0x10000); }},
        {"register outside the I/O space", [](auto& b) { PutInteger(b, TextAt(b, "PINF") - 4, 0xE0); }},
        {"negative register address", [](auto& b) { PutInteger(b, TextAt(b, "PINF") - 4, -1); }},
        {"16-bit register at the last I/O address",
         [](auto& b) {
             PutInteger(b, TextAt(b, "ADCL") - 4, 0xDF);
             b[TextAt(b, "ADCL") + 6] = '.';
         }},
        {"MUX count not a power of two", [](auto& b) { PutInteger(b, TextAt(b, "ADC0") - 4, 31); }},
        {"prescaler-0 value 2", [](auto& b) { PutInteger(b, TextAt(b, "Timer/Counters") - 4, 2); }},
        {"timer section marker", [](auto& b) { b[TextAt(b, "Timer/Counters")] = 't'; },
         "Error in the Chip file.\"Timer/Counters\" expected"},
        {"five timers",
         [](auto& b) { PutInteger(b, TextAt(b, "Timer/Counter0") - 4, 5); }},
        {"mode family 4", [](auto& b) { PutInteger(b, TextAt(b, "Timer/Counter0") - 8, 4); }},
        {"clock kind 0", [](auto& b) { PutInteger(b, TextAt(b, "Timer/Counter0") + 15, 0); }},
        {"pin count beyond the file", [](auto& b) { PutInteger(b, TextAt(b, "PEN") - 7, 100000); }},
        {"port bit of port H", [](auto& b) { b[TextAt(b, "PE0") + 1] = 'H'; }},
        {"port bit 8", [](auto& b) { b[TextAt(b, "PE0") + 2] = '8'; }},
        {"external interrupt type 3", [](auto& b) { PutInteger(b, TextAt(b, "Idle") - 8, 3); }},
        {"sleep mode count 3", [](auto& b) { PutInteger(b, TextAt(b, "Idle") - 4, 3); }},
        {"61 vectors", [](auto& b) { PutInteger(b, FirstVectorAt(b) - 8, 61); }},
        {"vector outside program memory", [](auto& b) { PutInteger(b, FirstVectorAt(b) - 4, 0x10000); }},
        {"negative vector address", [](auto& b) { PutInteger(b, FirstVectorAt(b) - 4, -2); }},
        {"vector source kind 2", [](auto& b) { b[FirstVectorAt(b) + 5] = 0x82; }},
        {"seven lock bits", [](auto& b) { PutInteger(b, TextAt(b, "LockBit1") - 6, 7); }},
        {"lock symbol of two letters", [](auto& b) { b[TextAt(b, "LockBit1") - 1] = 'x'; }},
        {"six write patterns", [](auto& b) { PutInteger(b, TextAt(b, "1010 1100|1010 0000|xxxx xxxx|HGFE DCBA") - 4, 6); }},
        {"short pattern", [](auto& b) { b[TextAt(b, "1010 1100|1010 0000|xxxx xxxx|HGFE DCBA") + 38] = 0; }},
    };
    const std::vector<uint8_t> good = SuppliedChip("ATMega128");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<uint8_t> bytes = good;
        c.Damage(bytes);
        EXPECT_EQ(ParseError(bytes), c.Message);
    }
}

class ChipLoading : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::path(testing::TempDir()) /
                  ("zk_chips_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    void Write(const std::string& fileName, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(folder_ / fileName, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path folder_;
    TCollectedDiagnostics diagnostics_;
    TChip chip_{&diagnostics_};
};

TEST_F(ChipLoading, NameIsLookedUpWithoutRegardToCase) {
    Write("ATMega128.Chp", SuppliedChip("ATMega128"));
    ASSERT_TRUE(chip_.Load(folder_, "atmega128")) << ::testing::PrintToString(diagnostics_.Errors);
    EXPECT_EQ(chip_.GetChipName(), "ATMega128");
    EXPECT_EQ(chip_.Family, 2);
    EXPECT_EQ(chip_.Model.Interrupts.size(), 34u);
    EXPECT_TRUE(diagnostics_.Errors.empty());
}

TEST_F(ChipLoading, MissingFileReportsTheFullNameAndSelectsNothing) {
    EXPECT_FALSE(chip_.Load(folder_, "ATMega8"));
    ASSERT_EQ(diagnostics_.Errors.size(), 1u);
    EXPECT_EQ(diagnostics_.Errors[0].rfind("Can not load file  \" " + (folder_ / "ATMega8.Chp").string() + " \"", 0), 0u)
        << diagnostics_.Errors[0];
    EXPECT_EQ(chip_.GetChipName(), "");
}

TEST_F(ChipLoading, NamesThatLeaveTheFolderAreRefused) {
    std::filesystem::create_directories(folder_ / "sub");
    Write("sub/ATMega128.Chp", SuppliedChip("ATMega128"));
    for (const std::string name : {"sub/ATMega128", "../ATMega128", "..", "sub\\ATMega128"}) {
        SCOPED_TRACE(name);
        diagnostics_.Clear();
        EXPECT_FALSE(chip_.Load(folder_, name));
        EXPECT_EQ(diagnostics_.Errors.size(), 1u);
        EXPECT_EQ(chip_.GetChipName(), "");
    }
}

// A chip file that fails to load leaves no chip selected, so that nothing goes on with the
// chip chosen before; the project's settings stay, and the followers of the chip hear of it.
TEST_F(ChipLoading, AFileThatFailsToLoadLeavesNoChipSelected) {
    Write("AT90S2313.Chp", SuppliedChip("AT90S2313"));
    std::vector<uint8_t> damaged = SuppliedChip("ATMega128");
    damaged.resize(damaged.size() / 2);
    Write("ATMega128.Chp", damaged);
    // In the chip's place, what the reader refuses: it says why.
    ASSERT_EQ(mkfifo((folder_ / "Pipe.Chp").c_str(), 0600), 0);
    std::filesystem::create_directory(folder_ / "folder.chp");
    Write("Large.Chp", {});
    std::filesystem::resize_file(folder_ / "Large.Chp", 100'000'000);
    struct TCase {
        const char* Name;
        const char* Reason;
    };
    for (const TCase& c : {TCase{"ATMega128", "Error in Chip File"}, TCase{"ATMega8", "File not found"},
                           TCase{"../AT90S2313", "Bad chip name"}, TCase{"Pipe", "not a regular file"},
                           TCase{"Folder", "not a regular file"}, TCase{"Large", "larger than 64 MiB"}}) {
        SCOPED_TRACE(c.Name);
        diagnostics_.Clear();
        chip_.Components.CPU.ClockFrequency = 8000000;
        ASSERT_TRUE(chip_.Load(folder_, "AT90S2313"));
        std::vector<std::string> heard;
        chip_.SetLoadedHook([&] { heard.push_back(chip_.GetChipName()); });

        EXPECT_FALSE(chip_.Load(folder_, c.Name));
        ASSERT_EQ(diagnostics_.Errors.size(), 1u);
        EXPECT_NE(diagnostics_.Errors[0].find(c.Reason), std::string::npos) << diagnostics_.Errors[0];
        EXPECT_EQ(chip_.GetChipName(), "");
        EXPECT_EQ(heard, std::vector<std::string>{""});
        EXPECT_EQ(chip_.Components.CPU.ClockFrequency, 8000000);
        chip_.SetLoadedHook({});
    }
}

// In the Russian interface every reason of the box is Russian too.
TEST_F(ChipLoading, TheReasonsOfTheBoxSpeakRussian) {
    std::vector<uint8_t> damaged = SuppliedChip("ATMega128");
    damaged.resize(damaged.size() / 2);
    Write("ATMega128.Chp", damaged);
    std::vector<uint8_t> section = SuppliedChip("ATMega128");
    section[TextAt(section, "Timer/Counters")] = 't';
    Write("Section.Chp", section);
    TMessageContext russian;
    russian.SetLanguage('R');
    TMessageScope scope(russian);
    const struct {
        const char* Name;
        const char* Reason;
    } cases[] = {{"ATMega128", "\r\nОшибка в файле кристалла"},
                 {"Section", "\r\nОшибка в файле кристалла.\"Timer/Counters\" ожидается"},
                 {"ATMega8", "\r\nФайл не найден"},
                 {"../AT90S2313", "\r\nНедопустимое имя кристалла"}};
    for (const auto& c : cases) {
        diagnostics_.Clear();
        EXPECT_FALSE(chip_.Load(folder_, c.Name));
        ASSERT_EQ(diagnostics_.Errors.size(), 1u);
        const std::string box = CodePage::ToUtf8(diagnostics_.Errors[0]);
        EXPECT_TRUE(box.starts_with("Невозможно загрузить файл")) << box;
        EXPECT_TRUE(box.ends_with(c.Reason)) << box;
    }
}

// The box names a folder of Cyrillic letters as it is spelt, and a file refused for its size
// says so, not that it is missing, in the interface's language.
TEST_F(ChipLoading, TheBoxNamesTheFileAndItsReasonAsTheyAre) {
    const std::filesystem::path cyrillic = folder_ / "Кристаллы";
    std::filesystem::create_directories(cyrillic);
    { std::ofstream huge(cyrillic / "Huge.Chp"); }
    std::filesystem::resize_file(cyrillic / "Huge.Chp", kMaxInputFileSize + 1);
    for (const char language : {'E', 'R'}) {
        const std::string tooLarge = language == 'R' ? "больше 64 МиБ" : "larger than 64 MiB";
        SCOPED_TRACE(language);
        TMessageContext messages;
        messages.SetLanguage(language);
        TMessageScope scope(messages);
        const struct {
            const char* Name;
            std::string Reason;
        } cases[] = {{"ATMega8", language == 'R' ? "Файл не найден" : "File not found"}, {"Huge", tooLarge}};
        for (const auto& c : cases) {
            diagnostics_.Clear();
            EXPECT_FALSE(chip_.Load(cyrillic, c.Name));
            ASSERT_EQ(diagnostics_.Errors.size(), 1u);
            const std::string box = CodePage::ToUtf8(diagnostics_.Errors[0]);
            EXPECT_NE(box.find(" \" " + (cyrillic / (std::string(c.Name) + ".Chp")).string() + " \"\r\n"), std::string::npos)
                << box;
            EXPECT_TRUE(box.ends_with("\r\n" + c.Reason)) << box;
        }
    }
}

TEST_F(ChipLoading, ProjectSettingsAndLinksSurviveAChipChange) {
    Write("AT90S2313.Chp", SuppliedChip("AT90S2313"));
    Write("ATMega163.Chp", SuppliedChip("ATMega163"));
    ASSERT_TRUE(chip_.Load(folder_, "AT90S2313"));
    chip_.Components.CPU.ClockFrequency = 7372800;
    chip_.Components.CPU.OperatingVoltage = 1;
    ASSERT_TRUE(chip_.Load(folder_, "ATMega163"));
    EXPECT_EQ(chip_.Components.CPU.ClockFrequency, 7372800);
    EXPECT_EQ(chip_.Components.CPU.OperatingVoltage, 1);
    EXPECT_EQ(chip_.Components.USARTs.USARTs[0].UBRRMax, 4095);
}

TEST_F(ChipLoading, LoadingTwiceGivesTheSameModel) {
    Write("ATMega163.Chp", SuppliedChip("ATMega163"));
    ASSERT_TRUE(chip_.Load(folder_, "ATMega163"));
    const std::vector<uint8_t> masks = chip_.Model.SRAM.ImplementedBits;
    const auto bits = chip_.Model.IOBits.size();
    const auto vectorEnd = chip_.Model.VectorTableEnd;
    ASSERT_TRUE(chip_.Load(folder_, "ATMega163"));
    EXPECT_EQ(chip_.Model.SRAM.ImplementedBits, masks);
    EXPECT_EQ(chip_.Model.IOBits.size(), bits);
    EXPECT_EQ(chip_.Model.VectorTableEnd, vectorEnd);
    EXPECT_EQ(chip_.Components.Timers.Timers[1].Modes.size(), 8u);
}

TEST_F(ChipLoading, LoadFileTakesTheNameFromThePath) {
    Write("ATMega163.Chp", SuppliedChip("ATMega163"));
    ASSERT_TRUE(chip_.LoadFile(folder_ / "ATMega163.Chp"));
    EXPECT_EQ(chip_.GetChipName(), "ATMega163");
    EXPECT_EQ(chip_.Family, 2);
}

TEST_F(ChipLoading, EmptyNameDeselects) {
    Write("ATMega163.Chp", SuppliedChip("ATMega163"));
    ASSERT_TRUE(chip_.Load(folder_, "ATMega163"));
    EXPECT_TRUE(chip_.Load(folder_, ""));
    EXPECT_EQ(chip_.GetChipName(), "");
}

TEST(ChipFiles, BuiltChipsLoadFromTheDataDirectory) {
    for (const std::string& name : kChipNames) {
        SCOPED_TRACE(name);
        TCollectedDiagnostics diagnostics;
        TChip chip(&diagnostics);
        EXPECT_TRUE(chip.Load(name)) << ::testing::PrintToString(diagnostics.Errors);
        EXPECT_TRUE(diagnostics.Warnings.empty());
        EXPECT_EQ(chip.GetChipName(), name);
    }
}

TEST(ChipFiles, FamilyFromTheName) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"ATtiny15", 1}, {"AT90S2313", 1}, {"ATMega8", 2}, {"ATmega8", 0}, {"at90s2313", 0}, {"", 0}, {"ATM", 0}};
    for (const auto& [name, family] : cases) EXPECT_EQ(TChip::FamilyOf(name), family) << name;
}

TEST(ChipFiles, VectorTableEndCountsTheLastVector) {
    TDescription description;
    description.Interrupts.clear();
    const char* hex = "0123456789ABCDE";
    for (int i = 0; i <= 14; ++i) description.Interrupts += (i ? "\n" : "") + std::string(1, hex[i]) + "\nV\n+IO\nF\nC\n";
    TLoadedChip family1;
    ParseInto(family1, GenerateChip(description.Text()), "AT90S1200");
    EXPECT_EQ(family1.Chip.Model.VectorTableEnd, 15);

    description.Interrupts = "2\nV\n+IO\nF\nC\n\n2A\nW\n+IO\nF\nC\n\n4\nX\n+IO\nF\nC\n";
    TLoadedChip family2;
    ParseInto(family2, GenerateChip(description.Text()), "ATMega8");
    EXPECT_EQ(family2.Chip.Model.VectorTableEnd, 0x2C);
}

TEST(ChipFiles, UnnamedIOAddressesHaveNoBits) {
    TDescription description;
    description.Registers = {"3F SREG .", "3D SPL .", "38 GIFR - - INTF5 INTF4 INTF3 INTF2 INTF1 INTF0"};
    TLoadedChip loaded;
    ParseInto(loaded, GenerateChip(description.Text()), "AT90S2313");
    TSRAM& sram = loaded.Chip.Model.SRAM;
    sram.WriteByte(0x30 + 0x20, 0xFF);
    EXPECT_EQ(sram.ReadByte(0x30 + 0x20), 0);
    sram.WriteByte(0x38 + 0x20, 0xFF);
    EXPECT_EQ(sram.ReadByte(0x38 + 0x20), 0x3F);
    sram.WriteByte(0x3D + 0x20, 0xA5);
    EXPECT_EQ(sram.ReadByte(0x3D + 0x20), 0xA5);
    sram.WriteByte(0x70, 0x5A);
    EXPECT_EQ(sram.ReadByte(0x70), 0x5A);
}

} // namespace
} // namespace zk::test
