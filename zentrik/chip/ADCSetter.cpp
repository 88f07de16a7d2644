#include "ADCSetter.h"

#include "Chip.h"

#include <algorithm>

namespace zk {

bool TADCSetter::Present() const { return chip_.Components.ADC.Present != 0; }

int TADCSetter::PrescalerCount() const {
    return std::min<int>(1 << chip_.Components.ADC.ADPSCount, static_cast<int>(chip_.Components.ADC.Prescalers.size()));
}

void TADCSetter::Validate(TSetterRecord& record) const {
    const TCustomADC& adc = chip_.Components.ADC;
    record.LimitChoice(ADCByte::ADPS, PrescalerCount());
    record.LimitChoice(ADCByte::MUX, static_cast<int>(adc.MUXNames.size()));
    record.LimitChoice(ADCByte::REFS, static_cast<int>(adc.REFSNames.size()));
}

void TADCSetter::MakeLines(TSetterRecord& record, TSetterLines& lines) const {
    Validate(record);
    const TCustomADC& adc = chip_.Components.ADC;
    if (record.IsSet(ADCByte::WriteADMUX)) {
        uint32_t value = Has(adc.MUX[0]) ? record[ADCByte::MUX] << Position(adc.MUX[0]) : 0;
        if (record.IsSet(ADCByte::ADLAR)) value |= Mask(adc.ADLAR);
        if (Has(adc.REFS0)) value |= record[ADCByte::REFS] << Position(adc.REFS0);
        lines.Write("ADMUX", value);
    }
    if (record.IsSet(ADCByte::WriteADCSR)) {
        uint32_t value = Has(adc.ADPS0) ? record[ADCByte::ADPS] << Position(adc.ADPS0) : 0;
        const std::array<int32_t, 5> bits = {adc.ADIE, adc.ADIF, adc.ADFR, adc.ADSC, adc.ADEN};
        for (std::size_t i = 0; i < bits.size(); ++i)
            if (record.IsSet(ADCByte::ADIE + static_cast<int>(i))) value |= Mask(bits[i]);
        lines.Write("ADCSR" + adc.Suffix, value);
    }
}

std::string TADCSetter::GetSummary(TSetterRecord& record) const {
    Validate(record);
    const TCustomADC& adc = chip_.Components.ADC;
    std::string text;
    if (record.IsSet(ADCByte::WriteADCSR)) {
        text = "*** ADCSR ***\r\n   ADPS : " + adc.Prescalers[record[ADCByte::ADPS]].Text + "\r\n   " +
               (record.IsSet(ADCByte::ADEN) ? "Enable" : "Disable");
        if (Has(adc.ADSC) && record.IsSet(ADCByte::ADSC)) text += "\r\n   Start Conversion";
        if (Has(adc.ADFR) && record.IsSet(ADCByte::ADFR)) text += "\r\n   Free Run";
        if (Has(adc.ADIF) && record.IsSet(ADCByte::ADIF)) text += "\r\n   Clear Interrupt Flag";
        if (Has(adc.ADIE))
            text += record.IsSet(ADCByte::ADIE) ? "\r\n   Interrupt Enable" : "\r\n   Interrupt Disable";
    }
    if (record.IsSet(ADCByte::WriteADMUX)) {
        if (!text.empty()) text += "\r\n";
        text += "*** ADMUX ***\r\n   MUX : ";
        if (record[ADCByte::MUX] < adc.MUXNames.size()) text += adc.MUXNames[record[ADCByte::MUX]];
        if (Has(adc.REFS0)) text += "\r\n   REFS : " + adc.REFSText(record[ADCByte::REFS], false);
        if (Has(adc.ADLAR) && record.IsSet(ADCByte::ADLAR)) text += "\r\n   Left Ajust Result";
    }
    return text.empty() ? "*** Empty ***" : text;
}

TADCSetter::TClockCheck TADCSetter::CheckClock(const TSetterRecord& buffer) const {
    const TCustomADC& adc = chip_.Components.ADC;
    const int choice = buffer[ADCByte::ADPS];
    const int32_t divider =
        choice < static_cast<int>(adc.Prescalers.size()) ? adc.Prescalers[static_cast<std::size_t>(choice)].Divider : 0;
    if (divider == 0) return {"( )", true};
    const int64_t clock = chip_.Components.CPU.ClockFrequency / divider;
    if (clock >= 50000 && clock <= 200000) return {"( Valid )", true};
    return {"( Must be between 50 and 200 kHz )", false};
}

std::vector<TSetterControl> TADCSetter::Controls(const TSetterRecord& buffer) const {
    const TCustomADC& adc = chip_.Components.ADC;
    const TCustomCPU& cpu = chip_.Components.CPU;
    const bool adcsr = buffer.IsSet(ADCByte::WriteADCSR), admux = buffer.IsSet(ADCByte::WriteADMUX);
    TSetterControl prescaler = Box("ADPSLabel", ADCByte::ADPS, "Prescaler division factor :", true, adcsr);
    const TValueList prescalers = adc.PrescalerList(cpu);
    prescaler.Texts.assign(prescalers.Texts.begin(), prescalers.Texts.begin() + PrescalerCount());
    prescaler.Comments.assign(prescalers.Hints.begin(), prescalers.Hints.begin() + PrescalerCount());
    prescaler.Hint = "ADPS";
    TSetterControl channel = Box("MUXLabel", ADCByte::MUX, "MUX :", true, admux);
    channel.Hint = "MUX";
    channel.Texts = adc.MUXList().Texts;
    TSetterControl reference = Box("REFSLabel", ADCByte::REFS, "Reference :", Has(adc.REFS0), admux);
    reference.Hint = "REFS";
    reference.Texts = adc.REFSList().Texts;
    const TClockCheck check = CheckClock(buffer);
    TSetterControl clock = Box("ADCClockFrequencyLabel", 0, check.Text, true, adcsr);
    clock.Warning = !check.Valid;
    return {Box("ADCSRCheckBox", ADCByte::WriteADCSR, "ADCSR"),
            Box("ADMUXCheckBox", ADCByte::WriteADMUX, "ADMUX"),
            prescaler,
            clock,
            Box("ADCCPUOptionsLabel", 0, cpu.ClockText(), true, adcsr),
            Box("ADENCheckBox", ADCByte::ADEN, "Enable", Has(adc.ADEN), adcsr),
            Box("ADSCCheckBox", ADCByte::ADSC, "Start Conversion", Has(adc.ADSC), adcsr),
            Box("ADFRCheckBox", ADCByte::ADFR, "Free Runing", Has(adc.ADFR), adcsr),
            Box("ADIFCheckBox", ADCByte::ADIF, "Clear Interrupt Flag", Has(adc.ADIF), adcsr),
            Box("ADIECheckBox", ADCByte::ADIE, "Interrupt Enable", Has(adc.ADIE), adcsr),
            channel,
            Box("ADLARCheckBox", ADCByte::ADLAR, "Left Ajust Result", Has(adc.ADLAR), admux),
            reference};
}

void TADCSetter::PageChanged(TSetterRecord& buffer, const TSetterRecord&) const {
    buffer.Set(ADCByte::WriteADCSR, 1);
    buffer.Set(ADCByte::WriteADMUX, 1);
}

} // namespace zk
