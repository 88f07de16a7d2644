#pragma once
#include "ResolveContext.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zk {

class TCustomCPU;
class TCustomPins;
class TCustomPorts;

// One serial interface, found by its register and bit names with or without its number.
class TCustomUSART {
public:
    struct TCharacterSize {
        std::string Text;
        int32_t Bits;       // 0 for a reserved code
    };
    struct TParityMode {
        std::string Text;
        int32_t Kind;       // 0 none, 1 reserved, 2 even, 3 odd
    };

    explicit TCustomUSART(int32_t number) : Number(number) {}

    uint8_t Present = 0;
    int32_t Number;
    std::string Suffix;
    std::string Name;
    TIORegisterRef UDR, UBRRL, UBRRH, UCSRA, UCSRB, UCSRC;
    int32_t UMSEL = -1, UCPOL = -1, USBS = -1, UBRR8 = -1, MPCM = -1, U2X = -1, Overrun = -1, FE = -1,
            UPE = -1, UDRE = -1, TXC = -1, RXC = -1, TXB8 = -1, RXB8 = -1, TXEN = -1, RXEN = -1,
            UDRIE = -1, TXCIE = -1, RXCIE = -1, URSEL = -1;
    std::array<int32_t, 3> UCSZBits{-1, -1, -1};
    int32_t UCSZCount = 0;
    std::array<int32_t, 2> UPMBits{-1, -1};
    int32_t UPMCount = 0;
    int32_t XCKPin = -1, TXDPin = -1, RXDPin = -1;
    int32_t XCKDDR = -1;
    std::string OverrunName;
    std::string UCSRAName, UCSRBName, UCSRCName;
    std::string CharacterSizeName;
    std::vector<TCharacterSize> CharacterSizes;
    std::vector<TParityMode> ParityModes;
    uint8_t Synchronous = 0;
    uint8_t UCSZSplit = 0;
    std::string UBRRLName, UBRRHName;
    uint8_t SharedUBRRHI = 0;
    int32_t UBRRMax = 255;

    void Resolve(const TResolveContext& context, const TCustomPins& pins, const TCustomPorts& ports);
    int32_t BaudRate(const TCustomCPU& cpu, int32_t ubrr, bool doubleSpeed) const;
    TValueList CharacterSizeList() const;
    TValueList ParityList() const;
    // The two choices of USBS and of UCPOL.
    static TValueList StopBitsList();
    static TValueList ClockPolarityList();

private:
    // The single bits ScanNames finds.
    std::array<int32_t*, 20> BitFields();
    void ScanNames(const TResolveContext& context);
    void BuildCharacterSizes(const TResolveContext& context);
    void BuildParityModes(const TResolveContext& context);
    void FindUCSZSplit(const TResolveContext& context);
    void FindPins(const TResolveContext& context, const TCustomPins& pins, const TCustomPorts& ports);
};

class TCustomUSARTs {
public:
    std::vector<TCustomUSART> USARTs{TCustomUSART(0), TCustomUSART(1)};
    int32_t Count = 0;

    void Resolve(const TResolveContext& context, const TCustomPins& pins, const TCustomPorts& ports);
};

} // namespace zk
