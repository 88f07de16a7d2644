#pragma once
#include "Obj.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zk {

class IUi;

// Object kinds the search looks through, in the order of the dialog's buttons: the kind letters
// of objects (a text searches both kinds of text line), a condition's link and all objects.
namespace SearchKind {
constexpr char ConditionVector = 'c';
constexpr char All = '*';
} // namespace SearchKind
constexpr std::array<char, 8> kSearchKinds = {ObjKind::Text,      ObjKind::Field, ObjKind::Vertex,
                                              ObjKind::Label,     ObjKind::Condition,
                                              SearchKind::ConditionVector, ObjKind::Jump, SearchKind::All};

// A place in the algorithm: the object's record offset, the caret (1-based) and whether the
// caret stands in a condition's link name rather than in its text.
struct TSearchPlace {
    int32_t Offset = 0;
    int32_t Caret = 1;
    bool Link = false;
    bool operator==(const TSearchPlace&) const = default;
};

// What the search dialog asks for. The text is Windows-1251.
struct TSearchQuery {
    std::string Text;
    char Kind = SearchKind::All;
    bool CaseSensitive = false;
};

// The first match of the query in the records of a page, from the object at Start on: each
// object's texts of the query's kind, the start object's first one from the 0-based position
// equal to Start's caret (so that searching again from a match moves on), every other text
// from its start. Case is ignored for ASCII letters only, unless asked for. Nothing when the
// page ends first, or for an empty text.
std::optional<TSearchPlace> FindNext(std::span<const uint8_t> records, const TSearchQuery& query,
                                     const TSearchPlace& start);

// The search dialog as the search sees it.
class ISearchDialog {
public:
    virtual ~ISearchDialog() = default;
    // Shows the dialog modally over the query; true when the user chose Search.
    virtual bool Execute() = 0;
};

// The object search of the algorithm editor: the query the dialog edits, the search, and the
// box that says the text was not found.
class TObjectSearch {
public:
    explicit TObjectSearch(IUi& ui) : ui_(ui) {}

    TSearchQuery Query;
    bool Cancelled = false;
    bool Found = false;

    void BindDialog(ISearchDialog* dialog) { dialog_ = dialog; }
    // Shows the dialog and, unless it was cancelled, searches from Start.
    std::optional<TSearchPlace> Find(std::span<const uint8_t> records, const TSearchPlace& start);
    // Searches at once when there is a text, else as Find.
    std::optional<TSearchPlace> SearchAgain(std::span<const uint8_t> records, const TSearchPlace& start);

private:
    std::optional<TSearchPlace> Search(std::span<const uint8_t> records, const TSearchPlace& start);

    IUi& ui_;
    ISearchDialog* dialog_ = nullptr;
};

} // namespace zk
