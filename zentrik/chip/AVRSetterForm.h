#pragma once
#include "Compiler.h"
#include "CustomSetter.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace zk {

class TEObj;
class TPObj;
class TXStr;

// The special function I/O register page: prescaler resets, TSM, PUD and ACME. Its tab
// is never shown; stored records compile to decimal lines.
class TSFIORSetter final : public TCustomSetter {
public:
    explicit TSFIORSetter(const TChip& chip) : TCustomSetter(chip, SetterPage::SFIOR, 15) {}

    bool Present() const override { return Register() >= 0; }
    bool TabVisible() const override { return false; }
    std::string Caption() const override { return "SFIOR"; }
    // The first I/O register named SFIOR, -1 when none.
    int32_t Register() const;
    // The captions of the group and the options in the language 'E' or 'R' (any other
    // letter keeps the last one).
    void SetLanguage(char letter);
    char Language() const { return language_; }
    std::vector<TSetterControl> Controls(const TSetterRecord& buffer) const override;

protected:
    void MakeLines(TSetterRecord& record, TSetterLines& lines) const override;
    std::string GetSummary(TSetterRecord& record) const override;

private:
    struct TOption {
        std::string Name;
        std::string Caption;
        int Byte;
        int32_t Bit;      // -1 where the option does not lie in SFIOR
    };
    std::vector<TOption> Options() const;

    char language_ = 'E';
};

// The two-wire interface page: TWCR, TWSR, TWBR and TWAR. Its tab is never shown;
// stored records compile to decimal lines.
class TTWISetter final : public TCustomSetter {
public:
    explicit TTWISetter(const TChip& chip) : TCustomSetter(chip, SetterPage::TWI, 23) {}

    bool Present() const override;
    bool TabVisible() const override { return false; }
    std::string Caption() const override { return "TWI"; }
    // Loading corrects a prescaler above 3 and an address above 127.
    TSetterRecord Load(const TSetterRecord& object) const override;
    std::vector<TSetterControl> Controls(const TSetterRecord& buffer) const override;

protected:
    void MakeLines(TSetterRecord& record, TSetterLines& lines) const override;
    std::string GetSummary(TSetterRecord& record) const override;

private:
    struct TOption {
        const char* Name;
        int32_t Bit;
    };
    // TWEN, TWIE, TWINT, TWSTO, TWSTA, TWEA for bytes 2 to 7.
    std::array<TOption, 6> Options() const;
};

// The setter pages of the AVR chips: compiling and summarising stored setter objects,
// the page names and the upgrade of older records, and the state of the dialog that
// edits one object (which page shows, each page's controls, the preview, the record
// stored on OK).
class TAVRSetterForm final : public ISetterCompiler {
public:
    explicit TAVRSetterForm(const TChip& chip);
    ~TAVRSetterForm() override;

    // Page 11 is rewritten as 12 in the stored record; pages 7, 8 and 19 on raise "Bad
    // Setter type"; choices beyond the chip's lists are corrected in the stored record.
    void CompileSetter(TPObj& object, TCliche& cliche) override;
    std::string GetSummaryText(TPObj& object);
    // The summary of a setter's page and record (page 11 as 12); corrections go into Record.
    std::string Summary(int page, TSetterRecord& record) const;
    bool IsPageAvailable(int page) const;
    // The caption of page (Index AND $FFFF), "Unknown" from 19 on.
    std::string GetPageName(uint32_t index) const;
    // Adapts the pages to the chip now loaded (the chip's captions).
    void UpdateForChip();
    void SetLanguage(char letter) { sfior_->SetLanguage(letter); }
    // Extends the records of pages stored before format 4, then writes the object back.
    static void UpdateSetterRecord(TEObj& object);

    // The page object of a page, nullptr for 7, 8, 11 and 19 on.
    const TCustomSetter* Setter(int page) const;

    // The dialog.
    struct TTab {
        int Page;
        std::string Caption;
        bool Visible;
    };
    std::vector<TTab> Tabs() const;
    // The page the dialog opens on for an object of Page: 11 as 12, a hidden page as the
    // first visible one; -1 when none is visible.
    int ShownPage(int page) const;
    // Opens the dialog on an object: its page number and setter data.
    void Show(uint16_t page, const std::vector<uint8_t>& data);
    int ActivePage() const { return active_; }
    // The user selects a tab.
    void SelectPage(int page);
    const TSetterRecord& Buffer() const;
    std::vector<TSetterControl> Controls() const;
    // A control of the active page edited.
    void SetByte(int k, uint8_t value);
    // The stack-pointer page: the end-address box, or a typed value (the scanner's error
    // passes on and nothing changes).
    void SetSPEndAddress();
    void SetSPValue(TXStr& scanner, const std::string& text);
    std::string Preview() const;
    // What OK stores: the active page and its record.
    uint16_t SavedPage() const { return static_cast<uint16_t>(active_); }
    std::vector<uint8_t> SavedData() const;

private:
    TCustomSetter* Page(int page) const;

    const TChip& chip_;
    std::array<std::unique_ptr<TCustomSetter>, SetterPage::Count> pages_;
    TSFIORSetter* sfior_ = nullptr;
    std::array<std::string, SetterPage::Count> captions_;
    bool chipLoaded_ = false;
    int active_ = -1;
    TSetterRecord object_;
    std::array<TSetterRecord, SetterPage::Count> buffers_;
};

// How every owner of a compiler wires its setters: setter objects compile through Setters,
// the pages follow each chip load, and records of pages older than format 4 are extended as
// pages open (also those "Compile:" includes).
void AttachSetters(TAVRSetterForm& setters, TCompiler& compiler, TChip& chip, TDB& db);

} // namespace zk
