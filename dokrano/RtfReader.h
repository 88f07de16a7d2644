#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zk::dokrano {

// Load problems, as the document window reports them.
enum TRtfProblem : uint32_t {
    rpPicture = 1,          // a picture that cannot be shown
    rpObject = 2,           // an embedded object or control
    rpStructure = 4,        // text, paragraph or style not described: broken structure
    rpUnknownStyle = 0x80,  // a paragraph style missing from the style sheet
    // Read, but not as the file meant.
    rpCodePage = 0x100, // a code page unknown here: its text is read as Windows-1252
    rpNotes = 0x200,    // footnotes or endnotes, whose text went to the end
    // Left out.
    rpHeaders = 0x400,
    rpFooters = 0x800,
    rpComments = 0x1000,
};

// The problems of a file that read otherwise well, which the user is told of all the same.
inline constexpr uint32_t rpPartlyRead = rpCodePage | rpNotes | rpHeaders | rpFooters | rpComments;

// Receives the tokens of an RTF text, decoded: the reader keeps the code page (from \ansicpg
// and the font table's charsets), \uc skipping and {\* } destinations to itself.
class IRtfSink {
public:
    virtual ~IRtfSink() = default;
    virtual void GroupBegin() = 0;
    virtual void GroupEnd() = 0;
    // A control word, or a control symbol such as "-" or "|"; Param when it has one.
    virtual void Control(std::string_view word, std::optional<int32_t> param) = 0;
    // Characters in Unicode (a tab as U+0009).
    virtual void Text(std::u32string_view text) = 0;
    // The data of \binN.
    virtual void Binary(std::string_view bytes) = 0;
    // Whether the {\* } destination named Word is read; it is skipped otherwise.
    virtual bool WantsDestination(std::string_view /*word*/) { return false; }
};

// Groups nested deeper are read for their braces only.
inline constexpr size_t MaxRtfDepth = 1000;

// Reads Bytes into Sink; returns the TRtfProblem bits met (rpStructure for unbalanced braces,
// overlong numbers, a \bin past the end, groups nested too deep). Never fails otherwise.
uint32_t ReadRtf(std::string_view bytes, IRtfSink& sink);

} // namespace zk::dokrano
