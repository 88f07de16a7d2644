#include "RtfReader.h"

#include "common/WindowsCodePage.h"

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace zk::dokrano {

namespace {

// The code page of fonts with the symbol character set: their characters lie in the private
// area, as Windows maps them.
constexpr int kSymbolCodePage = 42;

// The code page of a font's \fcharset; 0 for the document's own.
int CharsetCodePage(int32_t charset) {
    static const std::map<int32_t, int> codePages = {
        {0, 1252},   {2, kSymbolCodePage}, {77, 10000}, {128, 932}, {129, 949},  {130, 1361}, {134, 936},
        {136, 950},  {161, 1253},          {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257},
        {204, 1251}, {222, 874},           {238, 1250}, {254, 437},  {255, 850},
    };
    const auto found = codePages.find(charset);
    return found == codePages.end() ? 0 : found->second;
}

struct TGroupState {
    int skipAfterUnicode = 1; // \ucN
    int32_t font = -1;        // \fN; the default font (\deff) when none
    bool muted = false;     // inside a skipped {\* } destination
    bool fontTable = false; // inside \fonttbl
    bool announced = false; // the sink saw the group begin, so it sees it end
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Control words that stand for one character.
std::optional<char32_t> CharacterWord(std::string_view word) {
    static const std::map<std::string_view, char32_t> words = {
        {"emdash", U'\u2014'},   {"endash", U'\u2013'},    {"bullet", U'\u2022'},
        {"lquote", U'\u2018'},   {"rquote", U'\u2019'},    {"ldblquote", U'\u201C'},
        {"rdblquote", U'\u201D'}, {"emspace", U'\u2003'},  {"enspace", U'\u2002'},
        {"qmspace", U'\u2005'},  {"tab", U'\t'},
    };
    const auto found = words.find(word);
    if (found == words.end()) return std::nullopt;
    return found->second;
}

class TRtfTokenizer {
public:
    TRtfTokenizer(std::string_view bytes, IRtfSink& sink) : bytes_(bytes), sink_(sink) { stack_.emplace_back(); }

    uint32_t Run() {
        while (at_ < bytes_.size()) {
            const char c = bytes_[at_++];
            switch (c) {
            case '{': Open(); break;
            case '}': Close(); break;
            case '\\': Escape(); break;
            case '\r':
            case '\n': break;
            default: Byte(static_cast<unsigned char>(c)); break;
            }
        }
        FlushText();
        if (stack_.size() > 1 || extraDepth_ > 0) problems_ |= rpStructure;
        return problems_;
    }

private:
    TGroupState& State() { return stack_.back(); }
    bool Muted() const { return stack_.back().muted || extraDepth_ > 0; }

    void Open() {
        FlushText();
        pendingSkip_ = 0;
        if (extraDepth_ > 0 || stack_.size() > MaxRtfDepth) {
            ++extraDepth_;
            problems_ |= rpStructure;
            return;
        }
        stack_.push_back(State());
        State().announced = !Muted();
        if (State().announced) sink_.GroupBegin();
    }

    void Close() {
        FlushText();
        pendingSkip_ = 0;
        starred_ = false;
        if (extraDepth_ > 0) {
            --extraDepth_;
            return;
        }
        if (stack_.size() == 1) {
            problems_ |= rpStructure; // a brace without its opening one
            return;
        }
        const bool announced = State().announced;
        stack_.pop_back();
        if (announced) sink_.GroupEnd();
    }

    // One byte of text in the group's code page, or one skipped after \uN. Bytes are decoded
    // in runs: a double-byte code page needs the next byte.
    void Byte(unsigned char c) {
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        if (c < 0x20 && c != '\t') return;
        int codePage = CodePage();
        if (codePage != kSymbolCodePage && !decoder_.Knows(codePage)) {
            if (c >= 0x80) problems_ |= rpCodePage; // ASCII reads the same in any
            codePage = 1252;
        }
        if (codePage == kSymbolCodePage) return Character(c == 0xB7 ? U'\u2022' : (c < 0x20 ? c : 0xF000 + c));
        if (!pendingBytes_.empty() && codePage != bytesCodePage_) DecodeBytes();
        bytesCodePage_ = codePage;
        pendingBytes_ += static_cast<char>(c);
    }

    // The code page of the group's font, or of the document. A font's name is in the font's
    // own, a symbol font's in the document's.
    int CodePage() {
        const TGroupState& state = State();
        const int32_t font = state.fontTable ? font_ : state.font >= 0 ? state.font : defaultFont_;
        const auto found = fontCodePages_.find(font);
        if (found == fontCodePages_.end() || found->second == 0 || (state.fontTable && found->second == kSymbolCodePage))
            return documentCodePage_;
        return found->second;
    }

    void DecodeBytes() {
        if (pendingBytes_.empty()) return;
        for (char32_t c : decoder_.Decode(bytesCodePage_, pendingBytes_)) Put(c);
        pendingBytes_.clear();
    }

    void Character(char32_t c) {
        DecodeBytes();
        Put(c);
    }

    void Put(char32_t c) {
        if (highSurrogate_ && (c < 0xDC00 || c > 0xDFFF)) {
            text_ += U'\uFFFD';
            highSurrogate_ = 0;
        }
        if (c >= 0xD800 && c <= 0xDBFF) {
            highSurrogate_ = c;
            return;
        }
        if (c >= 0xDC00 && c <= 0xDFFF) {
            text_ += highSurrogate_ ? 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (c - 0xDC00) : U'\uFFFD';
            highSurrogate_ = 0;
            return;
        }
        text_ += c;
    }

    void FlushText() {
        DecodeBytes();
        if (highSurrogate_) {
            text_ += U'\uFFFD';
            highSurrogate_ = 0;
        }
        if (!text_.empty() && !Muted()) sink_.Text(text_);
        text_.clear();
    }

    void Escape() {
        if (at_ >= bytes_.size()) {
            problems_ |= rpStructure;
            return;
        }
        const char c = bytes_[at_];
        if (IsLetter(c)) return Word();
        ++at_;
        switch (c) {
        case '\'': {
            const int high = at_ < bytes_.size() ? HexValue(bytes_[at_]) : -1;
            const int low = at_ + 1 < bytes_.size() ? HexValue(bytes_[at_ + 1]) : -1;
            if (high < 0 || low < 0) {
                problems_ |= rpStructure;
                return;
            }
            at_ += 2;
            Byte(static_cast<unsigned char>(high * 16 + low));
            return;
        }
        case '\\':
        case '{':
        case '}': return Byte(static_cast<unsigned char>(c));
        case '~': return Symbol(U'\u00A0');
        case '_': return Symbol(U'\u2011');
        case '*': starred_ = true; return;
        case '\r':
        case '\n': return Delivered("par", std::nullopt);
        default: return Delivered(std::string_view(&bytes_[at_ - 1], 1), std::nullopt);
        }
    }

    void Symbol(char32_t c) {
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        Character(c);
    }

    void Word() {
        const size_t start = at_;
        while (at_ < bytes_.size() && IsLetter(bytes_[at_])) ++at_;
        const std::string_view word = bytes_.substr(start, at_ - start);
        std::optional<int32_t> param;
        const bool negative = at_ + 1 < bytes_.size() && bytes_[at_] == '-' && IsDigit(bytes_[at_ + 1]);
        if (negative) ++at_;
        if (at_ < bytes_.size() && IsDigit(bytes_[at_])) {
            int64_t value = 0;
            while (at_ < bytes_.size() && IsDigit(bytes_[at_])) {
                value = value * 10 + (bytes_[at_++] - '0');
                if (value > std::numeric_limits<int32_t>::max()) {
                    value = std::numeric_limits<int32_t>::max();
                    problems_ |= rpStructure;
                }
            }
            param = static_cast<int32_t>(negative ? -value : value);
        }
        if (at_ < bytes_.size() && bytes_[at_] == ' ') ++at_;

        if (starred_) {
            starred_ = false;
            if (!Muted() && !sink_.WantsDestination(word)) {
                FlushText();
                State().muted = true;
            }
        }
        if (word == "bin") return BinaryData(param.value_or(0));
        if (word == "u") {
            if (!param) return;
            Symbol(static_cast<char32_t>(static_cast<uint16_t>(*param)));
            pendingSkip_ = State().skipAfterUnicode;
            return;
        }
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        if (const std::optional<char32_t> c = CharacterWord(word)) return Character(*c);
        Track(word, param);
        // \uc stays here: it may stand between the two halves of a surrogate pair.
        if (word != "uc") Delivered(word, param);
    }

    // What the reader needs itself: code pages and \uc.
    void Track(std::string_view word, std::optional<int32_t> param) {
        TGroupState& state = State();
        if (word == "uc" && param) {
            state.skipAfterUnicode = *param < 0 ? 0 : std::min(*param, 10);
        } else if (word == "ansicpg" && param && *param > 0) {
            documentCodePage_ = *param;
        } else if (word == "mac" || word == "pc" || word == "pca") {
            documentCodePage_ = word == "mac" ? 10000 : word == "pc" ? 437 : 850;
        } else if (word == "deff" && param) {
            defaultFont_ = *param;
        } else if (word == "fonttbl") {
            state.fontTable = true;
        } else if (word == "f" && param) {
            if (state.fontTable) font_ = *param;
            else state.font = *param;
        } else if (word == "plain" && !state.fontTable) {
            state.font = -1;
        } else if (word == "fcharset" && param && state.fontTable) {
            fontCodePages_[font_] = CharsetCodePage(*param);
        } else if (word == "cpg" && param && *param > 0 && state.fontTable) {
            fontCodePages_[font_] = *param; // a font's own code page outranks its character set
        }
    }

    void Delivered(std::string_view word, std::optional<int32_t> param) {
        FlushText();
        if (!Muted()) sink_.Control(word, param);
    }

    void BinaryData(int32_t size) {
        FlushText();
        if (size < 0 || static_cast<size_t>(size) > bytes_.size() - at_) {
            problems_ |= rpStructure;
            at_ = bytes_.size();
            return;
        }
        if (!Muted()) sink_.Binary(bytes_.substr(at_, static_cast<size_t>(size)));
        at_ += static_cast<size_t>(size);
        pendingSkip_ = 0;
    }

    std::string_view bytes_;
    IRtfSink& sink_;
    size_t at_ = 0;
    std::vector<TGroupState> stack_;
    size_t extraDepth_ = 0; // groups beyond MaxRtfDepth
    int pendingSkip_ = 0;   // characters still to skip after \uN
    bool starred_ = false;
    char32_t highSurrogate_ = 0;
    std::u32string text_;
    std::string pendingBytes_; // text bytes not decoded yet
    int bytesCodePage_ = 0;    // their code page
    TCodePageDecoder decoder_;
    int documentCodePage_ = 1252;
    int32_t defaultFont_ = -1;
    int32_t font_ = 0; // being described in the font table
    std::map<int32_t, int> fontCodePages_;
    uint32_t problems_ = 0;
};

} // namespace

uint32_t ReadRtf(std::string_view bytes, IRtfSink& sink) { return TRtfTokenizer(bytes, sink).Run(); }

} // namespace zk::dokrano
