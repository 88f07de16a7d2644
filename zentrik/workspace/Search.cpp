/*
 * Searches the packed records of an algorithm page for a text, object by object from a start
 * place, and drives that search from a dialog. FindNext reads each record with ParseRecord and
 * asks Candidates which of the object's texts fit the query's kind. It scans them with Match, and
 * the first hit becomes a place with a 1-based caret. TObjectSearch holds the query that the
 * dialog edits. It notes whether the last call was cancelled or found something, and shows an
 * information box when nothing was found.
 */
#include "Search.h"

#include "MessageExceptions.h"
#include "MessageIndex.h"
#include "Ui.h"
#include "XStr.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace zk {

namespace {

// ConditionLink marks a text that is a condition's link, so a match in it reports a place with
// Link set.
struct TCandidate {
    std::string_view Text;
    bool ConditionLink;
};

// Parts were checked by ParseRecord: each text ends with its zero inside the record.
std::string_view TextAt(std::span<const uint8_t> records, uint32_t at) {
    return reinterpret_cast<const char*>(records.data() + at);
}

// The texts of one object that a search of Kind looks through, in order.
std::vector<TCandidate> Candidates(std::span<const uint8_t> records, const TRecordParts& parts, char kind,
                                   bool skipConditionText) {
    // The lambdas read a text only when a case needs it; Text and Link are offsets of zero-ended
    // strings inside records.
    const auto text = [&] { return TextAt(records, parts.Text); };
    const auto link = [&] { return TextAt(records, parts.Link); };
    const char object = parts.Kind;
    switch (kind) {
    case ObjKind::Text:
        if (object == ObjKind::Text || object == ObjKind::TextHead) return {{text(), false}};
        return {};
    case ObjKind::Field:
    case ObjKind::Vertex:
    case ObjKind::Label:
    case ObjKind::Condition:
        if (object == kind) return {{text(), false}};
        return {};
    case SearchKind::ConditionVector:
        if (object == ObjKind::Condition) return {{link(), true}};
        return {};
    case ObjKind::Jump:
        if (object == ObjKind::Jump) return {{link(), false}};
        return {};
    case SearchKind::All:
        switch (object) {
        case ObjKind::Field:
        case ObjKind::Label:
        case ObjKind::Text:
        case ObjKind::Vertex:
        case ObjKind::TextHead: return {{text(), false}};
        case ObjKind::Condition:
            // When the search restarts on this condition with the caret already in its link, the
            // text before the link has been passed, so only the link is searched.
            if (skipConditionText) return {{link(), true}};
            return {{text(), false}, {link(), true}};
        case ObjKind::Jump: return {{link(), false}};
        }
        return {};
    }
    return {};
}

bool MatchesAt(std::string_view text, size_t position, std::string_view wanted, bool caseSensitive) {
    for (size_t i = 0; i < wanted.size(); ++i) {
        const char a = text[position + i], b = wanted[i];
        if (caseSensitive ? a != b : UpCaseChar(a) != UpCaseChar(b)) return false;
    }
    return true;
}

// Gives the first position at or after From. The size check keeps the unsigned bound text.size() -
// wanted.size() from wrapping. A From past the last fitting position gives nothing. Example:
// "ABCD" and "CD" try positions 0 to 2 and match at 2.
std::optional<size_t> Match(std::string_view text, size_t from, std::string_view wanted, bool caseSensitive) {
    if (text.size() < wanted.size()) return std::nullopt;
    for (size_t position = from; position <= text.size() - wanted.size(); ++position)
        if (MatchesAt(text, position, wanted, caseSensitive)) return position;
    return std::nullopt;
}

} // namespace

std::optional<TSearchPlace> FindNext(std::span<const uint8_t> records, const TSearchQuery& query,
                                     const TSearchPlace& start) {
    if (query.Text.empty() || start.Offset < 0) return std::nullopt;
    // First holds only for the start object, whose caret and Link flag shape where its search
    // begins.
    bool first = true;
    for (uint32_t offset = static_cast<uint32_t>(start.Offset); offset < records.size(); first = false) {
        const std::optional<TRecordParts> parts = ParseRecord(records, offset);
        // A record that does not parse ends the search with nothing found.
        if (!parts) return std::nullopt;
        const auto candidates = Candidates(records, *parts, query.Kind, first && start.Link);
        for (size_t i = 0; i < candidates.size(); ++i) {
            // Only the start object's first candidate starts at the caret. The 1-based caret is
            // read as a 0-based position, so a match reported at caret 3 (position 2) is searched
            // again from position 3. A negative caret counts as 0.
            const size_t from = first && i == 0 ? static_cast<size_t>(std::max(start.Caret, 0)) : 0;
            if (auto at = Match(candidates[i].Text, from, query.Text, query.CaseSensitive))
                return TSearchPlace{static_cast<int32_t>(offset), static_cast<int32_t>(*at) + 1,
                                    candidates[i].ConditionLink};
        }
        offset += parts->Length;
    }
    return std::nullopt;
}

std::optional<TSearchPlace> TObjectSearch::Find(std::span<const uint8_t> records, const TSearchPlace& start) {
    // Cancelled is also set when no dialog is bound.
    Cancelled = !dialog_ || !dialog_->Execute();
    if (Cancelled) return std::nullopt;
    return Search(records, start);
}

std::optional<TSearchPlace> TObjectSearch::SearchAgain(std::span<const uint8_t> records, const TSearchPlace& start) {
    // Without a text there is nothing to search again, so the dialog asks for one first.
    if (Query.Text.empty()) return Find(records, start);
    return Search(records, start);
}

std::optional<TSearchPlace> TObjectSearch::Search(std::span<const uint8_t> records, const TSearchPlace& start) {
    Cancelled = false;
    const std::optional<TSearchPlace> found = FindNext(records, Query, start);
    Found = found.has_value();
    // A miss is reported to the user here, and Found stays false for the caller.
    if (!Found) ui_.ShowInformation(AlgorithmText(AlgMsg::kText) + Query.Text + AlgorithmText(AlgMsg::kNotFound));
    return found;
}

} // namespace zk
