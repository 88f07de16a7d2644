#include "AVRSetterForm.h"

#include "ACSetter.h"
#include "ADCSetter.h"
#include "Chip.h"
#include "EISetter.h"
#include "MCUSetter.h"
#include "SPISetter.h"
#include "SPSetter.h"
#include "TimerSetter.h"
#include "USARTsSetter.h"
#include "WDTSetter.h"
#include "common/CodePage.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/MessageIndex.h"
#include "zentrik/workspace/Obj.h"

namespace zk {

namespace {

constexpr std::array<const char*, SetterPage::Count> kCaptions = {
    "SP",     "Timer 0", "Timer 1", "Timer 2", "TIMSK", "WDT",     "ADC",     "Unknown", "Unknown", "AC",
    "SPI",    "USART",   "USART0",  "USART1",  "SFIOR", "TWI",     "Timer 3", "EXT INT", "MCU"};

// SFIOR captions: group, TSM, PSR (before the prescaler's identifier), PUD, ACME.
struct TSFIORTexts {
    const char* Group;
    const char* TSM;
    const char* PSR;
    const char* PUD;
    const char* ACME;
};
constexpr TSFIORTexts kSFIOREnglish = {"Special Function IO Register", "Timer/Counter Synchronization Mode (TSM)",
                                       "Prescaler Reset (", "Pull-Ups on all ports Disable (PUD)",
                                       "Analog Comparator Multiplexer Enable (ACME)"};
constexpr TSFIORTexts kSFIORRussian = {"Регистр специальных функций ввода-вывода",
                                       "Режим синхронизации таймеров/счетчиков (TSM)", "Сброс пределителя (",
                                       "Резистивная подтяжка всех портов отключена (PUD)",
                                       "Мультипрексор аналогового компаратора включен (ACME)"};
constexpr int kSFIORPrescalers = 3;

// Lines of the SFIOR and TWI pages write their values in decimal.
void WriteDecimal(TSetterLines& lines, const std::string& name, uint32_t value) {
    lines.Add(std::to_string(value & 0xFF) + "->r16");
    lines.Add("r16->" + name);
}

} // namespace

// ---------------------------------------------------------------- SFIOR

int32_t TSFIORSetter::Register() const {
    const auto& items = chip_.Model.IORegisters.Items;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].Name == "SFIOR") return static_cast<int32_t>(i);
    return -1;
}

void TSFIORSetter::SetLanguage(char letter) {
    if (letter == 'E' || letter == 'R') language_ = letter;
}

std::vector<TSFIORSetter::TOption> TSFIORSetter::Options() const {
    const TSFIORTexts& texts = language_ == 'R' ? kSFIORRussian : kSFIOREnglish;
    const auto text = [](const char* utf8) { return CodePage::FromUtf8(utf8); };
    const TCustomComponents& c = chip_.Components;
    const int32_t reg = Register();
    const int32_t address = reg >= 0 ? chip_.Model.IORegisters.Items[static_cast<std::size_t>(reg)].IOAddress : -1;
    const auto inSFIOR = [&](int32_t bit) { return reg >= 0 && BitIOAddress(bit) == address ? bit : -1; };
    std::vector<TOption> options;
    const int prescalers = std::min<int>(kSFIORPrescalers, static_cast<int>(c.Timers.Prescalers.size()));
    for (int i = 0; i < prescalers; ++i) {
        const TCustomTCPrescaler& p = c.Timers.Prescalers[static_cast<std::size_t>(i)];
        options.push_back({"PSRCheckBox" + std::to_string(i + 1), text(texts.PSR) + p.Text + ")", 1 + i, p.PSR});
    }
    options.push_back({"TSMCheckBox", text(texts.TSM), 4, prescalers > 0 ? c.Timers.Prescalers[0].TSM : -1});
    const T_PullUp& pud = c.PComponents.PullUp;
    options.push_back({"SFIOR_PUDCheckBox", text(texts.PUD), 5,
                       pud.PUDAddress == address && address >= 0 ? pud.PUDBit : -1});
    options.push_back({"SFIOR_ACMECheckBox", text(texts.ACME), 6, c.AC.Present ? inSFIOR(c.AC.ACME) : -1});
    return options;
}

void TSFIORSetter::MakeLines(TSetterRecord& record, TSetterLines& lines) const {
    uint32_t value = 0;
    for (const TOption& option : Options())
        if (record.IsSet(option.Byte)) value |= Mask(option.Bit);
    WriteDecimal(lines, "SFIOR", value);
}

std::string TSFIORSetter::GetSummary(TSetterRecord& record) const {
    std::string text;
    for (const TOption& option : Options()) {
        if (!Has(option.Bit) || !record.IsSet(option.Byte)) continue;
        if (!text.empty()) text += "\r\n";
        text += option.Caption;
    }
    return text.empty() ? "Nothing" : text;
}

std::vector<TSetterControl> TSFIORSetter::Controls(const TSetterRecord&) const {
    const TSFIORTexts& texts = language_ == 'R' ? kSFIORRussian : kSFIOREnglish;
    std::vector<TSetterControl> controls = {Box("SFIORGroupBox", 0, CodePage::FromUtf8(texts.Group))};
    for (const TOption& option : Options()) controls.push_back(Box(option.Name, option.Byte, option.Caption));
    return controls;
}

// ---------------------------------------------------------------- TWI

bool TTWISetter::Present() const { return chip_.Components.PComponents.TWI.Present != 0; }

std::array<TTWISetter::TOption, 6> TTWISetter::Options() const {
    const TTWI& twi = chip_.Components.PComponents.TWI;
    return {{{"TWEN", twi.TWEN}, {"TWIE", twi.TWIE}, {"TWINT", twi.TWINT}, {"TWSTO", twi.TWSTO},
             {"TWSTA", twi.TWSTA}, {"TWEA", twi.TWEA}}};
}

TSetterRecord TTWISetter::Load(const TSetterRecord& object) const {
    TSetterRecord buffer = TCustomSetter::Load(object);
    if (buffer[12] > 3) buffer.Set(12, 0);
    if (buffer[18] > 127) buffer.Set(18, 0);
    return buffer;
}

void TTWISetter::MakeLines(TSetterRecord& record, TSetterLines& lines) const {
    const TTWI& twi = chip_.Components.PComponents.TWI;
    if (record.IsSet(1)) {
        uint32_t value = 0;
        const auto options = Options();
        for (std::size_t i = 0; i < options.size(); ++i)
            if (record.IsSet(2 + static_cast<int>(i))) value |= Mask(options[i].Bit);
        WriteDecimal(lines, "TWCR", value);
    }
    if (Has(twi.TWPS0) && record.IsSet(11)) WriteDecimal(lines, "TWSR", record[12]);
    if (record.IsSet(14)) WriteDecimal(lines, "TWBR", record[15]);
    // The address fills bits 1 to 7, the general-call answer bit 0.
    if (record.IsSet(16)) WriteDecimal(lines, "TWAR", record[18] * 2u + (record.IsSet(17) ? 1u : 0u));
}

std::string TTWISetter::GetSummary(TSetterRecord& record) const {
    const TTWI& twi = chip_.Components.PComponents.TWI;
    std::vector<std::string> parts;
    if (record.IsSet(1)) {
        parts.emplace_back("TWCR:");
        const auto options = Options();
        const std::size_t first = parts.size();
        for (std::size_t i = 0; i < options.size(); ++i)
            if (Has(options[i].Bit) && record.IsSet(2 + static_cast<int>(i)))
                parts.push_back(std::string("  ") + options[i].Name);
        if (parts.size() == first) parts.emplace_back("  Nothing");
    }
    if (Has(twi.TWPS0) && record.IsSet(11)) {
        parts.emplace_back("TWSR:");
        parts.push_back("  TWPS: " + std::to_string(record[12]));
    }
    if (record.IsSet(14)) parts.push_back("TWBR=" + std::to_string(record[15]));
    if (record.IsSet(16)) {
        parts.emplace_back("TWAR:");
        parts.push_back("  TWA:=" + std::to_string(record[18]));
        if (record.IsSet(17)) parts.emplace_back("  TWGCE");
    }
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "\r\n") + part;
    return text.empty() ? "Nothing" : text;
}

std::vector<TSetterControl> TTWISetter::Controls(const TSetterRecord& buffer) const {
    std::vector<TSetterControl> controls;
    const bool twcr = buffer.IsSet(1);
    const auto options = Options();
    for (std::size_t i = 0; i < options.size(); ++i)
        controls.push_back(Box(std::string(options[i].Name) + "CheckBox", 2 + static_cast<int>(i), options[i].Name,
                               true, twcr));
    TSetterControl prescaler = Box("TWPSComboBox", 12, "TWPS:", true, buffer.IsSet(11));
    prescaler.Texts = {"1", "4", "16", "64"};
    TSetterControl rate = Box("TWBRSpinEdit", 15, "", true, buffer.IsSet(14));
    rate.Texts = {"255"};
    TSetterControl address = Box("TWASpinEdit", 18, "TWA:", true, buffer.IsSet(16));
    address.Texts = {"127"};
    controls.insert(controls.end(),
                    {Box("TWCREnabledCheckBox", 1, "TWCR"), Box("TWSREnabledCheckBox", 11, "TWSR"), prescaler,
                     Box("TWBREnabledCheckBox", 14, "TWBR"), rate, Box("TWAREnabledCheckBox", 16, "TWAR"), address,
                     Box("TWGCECheckBox", 17, "TWGCE", true, buffer.IsSet(16))});
    return controls;
}

// ---------------------------------------------------------------- the pages

TAVRSetterForm::TAVRSetterForm(const TChip& chip) : chip_(chip) {
    pages_[SetterPage::SP] = std::make_unique<TSPSetter>(chip);
    for (int i = 0; i < TCustomTimers::kMaxTimers; ++i) {
        auto timer = std::make_unique<TTimerSetter>(chip, i);
        const int page = timer->Page();
        pages_[static_cast<std::size_t>(page)] = std::move(timer);
    }
    pages_[SetterPage::TIMSK] = std::make_unique<TTIMSKSetter>(chip);
    pages_[SetterPage::WDT] = std::make_unique<TWDTSetter>(chip);
    pages_[SetterPage::ADC] = std::make_unique<TADCSetter>(chip);
    pages_[SetterPage::AC] = std::make_unique<TACSetter>(chip);
    pages_[SetterPage::SPI] = std::make_unique<TSPISetter>(chip);
    pages_[SetterPage::USART0] = std::make_unique<TUSARTSetter>(chip, 0);
    pages_[SetterPage::USART1] = std::make_unique<TUSARTSetter>(chip, 1);
    auto sfior = std::make_unique<TSFIORSetter>(chip);
    sfior_ = sfior.get();
    pages_[SetterPage::SFIOR] = std::move(sfior);
    pages_[SetterPage::TWI] = std::make_unique<TTWISetter>(chip);
    pages_[SetterPage::EI] = std::make_unique<TEISetter>(chip);
    pages_[SetterPage::MCU] = std::make_unique<TMCUSetter>(chip);
    for (std::size_t page = 0; page < captions_.size(); ++page) {
        captions_[page] = kCaptions[page];
        if (pages_[page]) buffers_[page] = TSetterRecord::OfLength(pages_[page]->RecordLength());
    }
}

TAVRSetterForm::~TAVRSetterForm() = default;

TCustomSetter* TAVRSetterForm::Page(int page) const {
    return page >= 0 && page < SetterPage::Count ? pages_[static_cast<std::size_t>(page)].get() : nullptr;
}

const TCustomSetter* TAVRSetterForm::Setter(int page) const { return Page(page); }

void TAVRSetterForm::CompileSetter(TPObj& object, TCliche& cliche) {
    int page = object.SetterPage();
    if (page == SetterPage::USART) {
        object.WriteSetterPage(SetterPage::USART0);
        page = SetterPage::USART0;
    }
    try {
        const TCustomSetter* setter = Page(page);
        if (!setter) throw ELineMessage(AlgMsg::kBadSetterType);
        TSetterRecord record(object.SetterData());
        const TSetterLines lines = setter->Compile(record);
        for (int k : record.Changed()) object.WriteSetterByte(k, record[k]);
        for (const std::string& line : lines.Items)
            if (!cliche.Emit(line)) throw EAVRMessage(AVRMsg::kTemplateNotFound);
    } catch (EMessage& error) {
        // A setter object has no text to point into: the caret goes to its start.
        error.SetColumn(0);
        throw;
    }
}

std::string TAVRSetterForm::GetSummaryText(TPObj& object) {
    int page = object.SetterPage();
    if (page == SetterPage::USART) {
        object.WriteSetterPage(SetterPage::USART0);
        page = SetterPage::USART0;
    }
    TSetterRecord record(object.SetterData());
    std::string text = Summary(page, record);
    for (int k : record.Changed()) object.WriteSetterByte(k, record[k]);
    return text;
}

std::string TAVRSetterForm::Summary(int page, TSetterRecord& record) const {
    const TCustomSetter* setter = Page(page == SetterPage::USART ? SetterPage::USART0 : page);
    return setter ? setter->Summary(record) : std::string();
}

bool TAVRSetterForm::IsPageAvailable(int page) const {
    const TCustomSetter* setter = Page(page == SetterPage::USART ? SetterPage::USART0 : page);
    return setter && setter->Present();
}

std::string TAVRSetterForm::GetPageName(uint32_t index) const {
    const uint32_t page = index & 0xFFFF;
    return page < captions_.size() ? captions_[page] : "Unknown";
}

void TAVRSetterForm::UpdateForChip() {
    chipLoaded_ = true;
    for (int page : {SetterPage::USART0, SetterPage::USART1})
        captions_[static_cast<std::size_t>(page)] = Page(page)->Caption();
}

void TAVRSetterForm::UpdateSetterRecord(TEObj& object) {
    if (object.Kind != ObjKind::Setter) return;
    switch (object.SetterPage) {
    case SetterPage::Timer0:
    case SetterPage::Timer1:
    case SetterPage::Timer2:
    case SetterPage::Timer3:
        object.SetterData.resize(42, 0);
        for (int k = TimerByte::WriteA; k <= TimerByte::WriteC; ++k)
            object.SetterData[static_cast<std::size_t>(k - 1)] = 1;
        break;
    case SetterPage::TIMSK:
        object.SetterData.resize(42, 0);
        object.SetterData[20] = 1;
        object.SetterData[21] = 1;
        break;
    case SetterPage::USART:
    case SetterPage::USART0:
    case SetterPage::USART1:
        object.SetterData.resize(30, 0);
        break;
    default: return;
    }
    object.Update();
}

// ---------------------------------------------------------------- the dialog

std::vector<TAVRSetterForm::TTab> TAVRSetterForm::Tabs() const {
    std::vector<TTab> tabs;
    for (int page = 0; page < SetterPage::Count; ++page) {
        const TCustomSetter* setter = Page(page);
        const bool visible = setter && (!chipLoaded_ || setter->TabVisible());
        tabs.push_back({page, captions_[static_cast<std::size_t>(page)], visible});
    }
    return tabs;
}

int TAVRSetterForm::ShownPage(int page) const {
    if (page == SetterPage::USART) page = SetterPage::USART0;
    const std::vector<TTab> tabs = Tabs();
    if (page >= 0 && page < SetterPage::Count && tabs[static_cast<std::size_t>(page)].Visible) return page;
    for (const TTab& tab : tabs)
        if (tab.Visible) return tab.Page;
    return -1;
}

void TAVRSetterForm::Show(uint16_t page, const std::vector<uint8_t>& data) {
    object_ = TSetterRecord(data);
    // What an earlier show left on the other pages goes: every show starts from the object.
    for (std::size_t p = 0; p < buffers_.size(); ++p)
        if (pages_[p]) buffers_[p] = TSetterRecord::OfLength(pages_[p]->RecordLength());
    active_ = ShownPage(page);
    if (active_ >= 0) buffers_[static_cast<std::size_t>(active_)] = Page(active_)->Load(object_);
}

void TAVRSetterForm::SelectPage(int page) {
    TCustomSetter* setter = Page(page);
    if (!setter) return;
    active_ = page;
    setter->PageChanged(buffers_[static_cast<std::size_t>(page)], object_);
}

const TSetterRecord& TAVRSetterForm::Buffer() const {
    static const TSetterRecord none;
    return active_ >= 0 ? buffers_[static_cast<std::size_t>(active_)] : none;
}

std::vector<TSetterControl> TAVRSetterForm::Controls() const {
    return active_ >= 0 ? Page(active_)->Controls(Buffer()) : std::vector<TSetterControl>();
}

void TAVRSetterForm::SetByte(int k, uint8_t value) {
    if (active_ >= 0) Page(active_)->SetByte(buffers_[static_cast<std::size_t>(active_)], k, value);
}

void TAVRSetterForm::SetSPEndAddress() {
    buffers_[SetterPage::SP] = TSPSetter::EndAddressRecord();
}

void TAVRSetterForm::SetSPValue(TXStr& scanner, const std::string& text) {
    buffers_[SetterPage::SP] = TSPSetter::ValueRecord(scanner, text);
}

std::string TAVRSetterForm::Preview() const { return active_ >= 0 ? Page(active_)->Preview(Buffer()) : std::string(); }

std::vector<uint8_t> TAVRSetterForm::SavedData() const {
    return active_ >= 0 ? Page(active_)->Save(Buffer()).Data() : std::vector<uint8_t>();
}

void AttachSetters(TAVRSetterForm& setters, TCompiler& compiler, TChip& chip, TDB& db) {
    compiler.SetSetterCompiler(&setters);
    chip.SetLoadedHook([&setters] { setters.UpdateForChip(); });
    db.ObjectHook = &TAVRSetterForm::UpdateSetterRecord;
}

} // namespace zk
