#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zk {

class TPg;
class TPObj;

// Where the record of a target or branch lies and where its object stands.
struct TWebRecord {
    TPg* Page = nullptr;
    int32_t Offset = 0;          // of the record in the page's algorithm buffer
    int32_t HeadOffset = 0;      // of the last vertex before it in page order, 0 when none
    char Kind = 0;
    int32_t Column = 0;
    int32_t Row = 0;
    int32_t ColumnShift = 0;     // new position minus old, set by a re-read
    int32_t RowShift = 0;
    bool Unseen = false;
    uint32_t Number = 0;         // link number
};

// A vertex ('V') or label ('L') that arrows can end on.
struct TWebTarget : TWebRecord {
    std::string Text;
    int32_t ProgramAddress = -1; // the compiler's first pass stores the label's address
    bool Moved = false;
    bool Adjusted = false;
};

// A condition ('C') or jump vector ('J') whose arrow ends on a target or on another arrow.
struct TWebBranch : TWebRecord {
    int32_t HeadTarget = -1;     // target record of the vertex heading its chain
    int32_t EndColumn = 0;
    int32_t EndRow = 0;
    int32_t VectorOffset = 0;    // the count byte in the page's algorithm buffer
    int32_t HalfWidth = 2;       // of a condition's box, in cells
    std::string Link;
    int32_t Target = -1;
    int32_t Next = -1;           // the branch whose path this one's end lies on
    int32_t Final = -1;          // the last branch of the chain of joined branches
    bool Resolved = false;
    bool Visited = false;
};

// A vector change that alters a record's size; written back at the end of an update so
// that the offsets in the tables stay valid meanwhile.
struct TWebEdit {
    int32_t Offset = 0;
    std::vector<int8_t> Vector;
};

// The branch web: which arrow of a page ends where. The editor builds it for the current
// page before an operation that moves objects and updates it afterwards, so that arrows
// stay attached to their targets; the compiler fills the tables from all pages itself and
// resolves them. Everything refers to records by offset: the page buffer moves as it grows.
class TWeb {
public:
    explicit TWeb(TPg* const* pageVar);

    std::vector<TWebTarget> Targets;
    std::vector<TWebBranch> Branches;
    const std::vector<TWebEdit>& PendingEdits() const { return edits_; }

    // Called when a pending edit changes a record's size by Difference, so the editor
    // can move its cursor and selection offsets that lie after the record.
    std::function<void(int32_t recordOffset, int32_t difference)> RecordResized;

    // Vertices and labels are targets; conditions and jump vectors are branches.
    static bool IsTargetKind(char kind);
    static bool IsBranchKind(char kind);

    // The record under Cursor (decoded) of Page, as Collect appends it.
    static TWebTarget TargetAt(TPg* page, const TPObj& cursor);
    static TWebBranch BranchAt(TPg* page, const TPObj& cursor);

    void Build();
    // Empties both tables, collects the current page and numbers its targets and branches.
    void Collect();
    void ResolveBranches();
    // After an edit: re-read, drag targets, re-route arrows, write the pending edits.
    void Update();
    void Recollect();
    void DragTargets();
    void FollowJoin(int branch);
    void AlignToJoined(int branch, int joined);
    void ApplyEdits();
    // Moves the end of one branch's vector, keeping its start.
    void SetMove(int branch, int dColumn, int dRow);

    // The branch's moves: its pending edit when it has one, else the page's.
    std::vector<int8_t> Moves(int branch) const;

private:
    const TWebEdit* FindEdit(int32_t offset) const;
    void ClearEdits();
    void MoveOntoTarget(int branch);

    TPg* const* pageVar_;
    std::vector<TWebEdit> edits_;
    std::unordered_map<int32_t, size_t> editIndex_;   // by record offset
};

} // namespace zk
