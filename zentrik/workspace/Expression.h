#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace zk {

class TXStr;

// What the name callback found at the scanner position.
struct TNameValue {
    std::int64_t Value = 0;
    // The value is a program address (a label), not a constant.
    bool IsLabel = false;
};

// Reads the name at the scanner position, moves the scanner past it and fills Result;
// false (scanner unchanged) when no known name is there. Bound to the chip model. Asked
// only where a name-start character or an "@" stands.
using TNameCallback = std::function<bool(TNameValue& result)>;

// Constant expressions: numbers, short character literals and names joined by + - * /
// and brackets, on 64-bit integers that wrap, with an optional ".n" byte selection.
// A sign belongs to the operand after it; blanks end an expression. While the compiler
// runs its first pass every value is 0 (syntax and sizes only).
class TExpression {
public:
    explicit TExpression(TXStr& scanner);

    // The name callback; an empty one means no names are known.
    void SetNameCallback(TNameCallback callback) { nameCallback_ = std::move(callback); }

    // The compiler's pass counter: 0 in the first pass (every value 0), 1 otherwise.
    // Starts at 1, so evaluations outside a compilation give real values.
    void SetCompilerPass(int pass) { compilerPass_ = pass; }
    int CompilerPass() const { return compilerPass_; }

    // Reads an expression at the scanner position. False, with the position restored,
    // when no expression is there. Errors (brackets, byte number, long literal, division
    // by zero) raise ELineMessage with the scanner at the place of the error.
    bool Evaluate();

    // Whether an expression may start at the scanner: a bracket, or after at most two
    // signs a digit, "#" or "$" (numbers), a double quote (a literal, while strings are
    // allowed), a name-start character or "@" (names). Anywhere else Evaluate gives up
    // at once.
    bool CanStart() const;

    std::int64_t Value() const { return value_; }
    // False when a name of the expression was a program address.
    bool IsConstant() const { return isConstant_; }
    // Scanner position where the last expression ended.
    int EndPosition() const { return endPosition_; }

    // Whether a quoted literal of up to 4 characters is an operand. Data lines turn it
    // off so that their strings stay strings; every successful Evaluate turns it on.
    void SetAllowStrings(bool allow) { allowStrings_ = allow; }
    bool AllowStrings() const { return allowStrings_; }

private:
    struct TItem {
        std::int64_t Value;
        char Operator;  // 0 operand, or one of ( ) + - * /
        int Level;
        int Position;   // scanner position of the item, for errors found while calculating
    };

    bool KnownNameAt();
    bool Read();
    void Reset();
    void Parse();
    void Calculate();
    void AddItem(std::int64_t value, int position);
    void AddOperator(char op, int level, int position);
    bool GetLiteral();
    bool GetNameValue();

    TXStr& scanner_;
    TNameCallback nameCallback_;
    int compilerPass_ = 1;
    std::int64_t value_ = 0;
    bool isConstant_ = true;
    int endPosition_ = 0;
    bool expectOperand_ = true;
    int level_ = 0;
    int maxLevel_ = 0;
    std::vector<TItem> items_;
    std::int64_t sign_ = 1;
    bool allowStrings_ = true;
};

} // namespace zk
