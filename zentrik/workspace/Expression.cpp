#include "Expression.h"

#include "MessageIndex.h"
#include "XStr.h"

#include <algorithm>
#include <limits>

namespace zk {

namespace {

// Arithmetic wraps like the target's registers do, without signed overflow.
std::int64_t Wrap(std::uint64_t value) { return static_cast<std::int64_t>(value); }
std::int64_t Add(std::int64_t a, std::int64_t b) { return Wrap(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b)); }
std::int64_t Sub(std::int64_t a, std::int64_t b) { return Wrap(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)); }
std::int64_t Mul(std::int64_t a, std::int64_t b) { return Wrap(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b)); }

} // namespace

TExpression::TExpression(TXStr& scanner) : scanner_(scanner) { items_.reserve(256); }

// The first steps of Parse, without reading anything: most operands of a statement
// are registers and punctuation, which no expression starts with.
bool TExpression::CanStart() const {
    char c = scanner_.Peek();
    if (c == '+' || c == '-') {
        const char next = scanner_.Peek(1);
        if (next == '(') return true;
        c = next == '+' || next == '-' ? scanner_.Peek(2) : next;
    }
    return IsNameChar(c) || c == '#' || c == '$' || c == '(' || c == '@' || (c == '"' && allowStrings_);
}

bool TExpression::Evaluate() {
    isConstant_ = true;
    const int start = scanner_.Position();
    if (!CanStart() || (IsNameStartChar(scanner_.Peek()) && !KnownNameAt()) || !Read()) {
        scanner_.SetPosition(start);
        return false;
    }
    allowStrings_ = true;
    if (scanner_.Peek() == '.') {
        scanner_.Advance();
        const int numberStart = scanner_.Position();
        if (!scanner_.GetNumber()) scanner_.RaiseLineMessage(AlgMsg::kByteNumberExpected);
        if (scanner_.Number() > 7) {
            scanner_.SetPosition(numberStart);
            scanner_.RaiseLineMessage(AlgMsg::kByteNumberRange);
        }
        value_ = static_cast<std::int64_t>((static_cast<std::uint64_t>(value_) >> (8 * scanner_.Number())) & 0xFF);
    }
    return true;
}

// An expression that starts with a name starts with a name the callback knows. Most
// names in statements are registers and ports: asking first spares reading an
// expression for them; a known name is read again with the expression.
bool TExpression::KnownNameAt() {
    const int start = scanner_.Position();
    TNameValue found;
    const bool known = nameCallback_ && nameCallback_(found);
    scanner_.SetPosition(start);
    return known;
}

bool TExpression::Read() {
    Reset();
    Parse();
    if (items_.empty()) return false;
    Calculate();
    return true;
}

void TExpression::Reset() {
    expectOperand_ = true;
    level_ = 0;
    maxLevel_ = 0;
    items_.clear();
}

void TExpression::AddOperator(char op, int level, int position) { items_.push_back({-1, op, level, position}); }

void TExpression::AddItem(std::int64_t value, int position) {
    if (items_.empty()) AddOperator('(', 0, position);
    items_.push_back({Mul(value, sign_), 0, level_, position});
    expectOperand_ = false;
}

void TExpression::Parse() {
    for (;;) {
        sign_ = 1;
        const int position = scanner_.Position();
        const char c = scanner_.Peek();
        if (!expectOperand_) {
            if (c == ')') {
                AddOperator(')', level_, position);
                if (--level_ < 0) scanner_.RaiseLineMessage(AlgMsg::kRedundantBracket);
                scanner_.Advance();
            } else if (c == '+' || c == '-' || c == '*' || c == '/') {
                AddOperator(c, level_, position);
                expectOperand_ = true;
                scanner_.Advance();
            } else {
                break;
            }
        } else if ((c == '+' || c == '-') && items_.empty() && scanner_.Peek(1) == '(') {
            // A sign before a leading bracket applies to that bracket only: "-(2+3)*4"
            // reads as 0-(2+3)*4, and "-3-1" keeps its sign on the 3.
            AddItem(0, position);
            AddOperator(c, level_, position);
            expectOperand_ = true;
            scanner_.Advance();
        } else if (c == '(') {
            if (items_.empty()) AddOperator('(', 0, position);
            maxLevel_ = std::max(maxLevel_, ++level_);
            AddOperator('(', level_, position);
            scanner_.Advance();
        } else {
            if (c == '+' || c == '-') {
                sign_ = c == '-' ? -1 : 1;
                scanner_.Advance();
                // The whole expression may carry a sign of its own: "--5" is 5.
                const char next = scanner_.Peek();
                if (items_.empty() && (next == '+' || next == '-')) {
                    if (next == '-') sign_ = -sign_;
                    scanner_.Advance();
                }
            }
            if (!GetLiteral() && !GetNameValue()) break;
        }
    }
    if (items_.empty()) return;
    if (level_ > 0) scanner_.RaiseLineMessage(AlgMsg::kBracketExpected);
    // An expression that ended after an operator leaves that operator in the line:
    // "5->r20" is the constant 5 followed by "->".
    const TItem& last = items_.back();
    if (last.Operator != 0 && last.Operator != ')') {
        scanner_.SetPosition(last.Position);
        items_.pop_back();
    }
    AddOperator(')', 0, scanner_.Position());
    endPosition_ = scanner_.Position();
}

bool TExpression::GetLiteral() {
    // Names are the usual operands: they start with none of these.
    const char c = scanner_.Peek();
    if (!(c >= '0' && c <= '9') && c != '#' && c != '$' && c != '"') return false;
    const int start = scanner_.Position();
    if (scanner_.GetNumber()) {
        AddItem(scanner_.Number(), start);
        return true;
    }
    if (!allowStrings_ || !scanner_.GetString()) return false;
    if (scanner_.Literal().size() > 4) {
        scanner_.SetPosition(start);
        scanner_.RaiseLineMessage(AlgMsg::kConstantTooLarge);
    }
    AddItem(scanner_.LiteralValue(), start);
    return true;
}

bool TExpression::GetNameValue() {
    const char c = scanner_.Peek();
    if (!nameCallback_ || !(IsNameStartChar(c) || c == '@')) return false;
    const int start = scanner_.Position();
    TNameValue result;
    if (!nameCallback_(result)) return false;
    if (result.IsLabel) isConstant_ = false;
    AddItem(result.Value, start);
    return true;
}

// Innermost groups first: each group's "(" item receives its value, which the group
// around it then reads as an operand.
void TExpression::Calculate() {
    value_ = 0;
    if (compilerPass_ == 0) return;
    for (int level = maxLevel_; level >= 0; --level) {
        for (size_t open = 0; open < items_.size(); ++open) {
            if (items_[open].Operator != '(' || items_[open].Level != level) continue;
            std::int64_t sum = 0;
            std::int64_t term = 1;
            char additive = '+';
            char multiplicative = '*';
            int operatorPosition = items_[open].Position;
            for (size_t i = open + 1; i < items_.size(); ++i) {
                const TItem& item = items_[i];
                const bool operand = (item.Operator == 0 && item.Level == level) ||
                                     (item.Operator == '(' && item.Level == level + 1);
                if (operand) {
                    if (multiplicative == '*') {
                        term = Mul(term, item.Value);
                    } else {
                        if (item.Value == 0 || (term == std::numeric_limits<std::int64_t>::min() && item.Value == -1)) {
                            scanner_.SetPosition(operatorPosition);
                            scanner_.RaiseLineMessage(item.Value == 0 ? AlgMsg::kValueOutOfRange
                                                                      : AlgMsg::kConstantTooLarge);
                        }
                        term /= item.Value;
                    }
                } else if (item.Level != level) {
                    continue;
                } else if (item.Operator == '*' || item.Operator == '/') {
                    multiplicative = item.Operator;
                    operatorPosition = item.Position;
                } else if (item.Operator == '+' || item.Operator == '-' || item.Operator == ')') {
                    sum = additive == '+' ? Add(sum, term) : Sub(sum, term);
                    if (item.Operator == ')') break;
                    additive = item.Operator;
                    term = 1;
                    multiplicative = '*';
                }
            }
            items_[open].Value = sum;
        }
    }
    value_ = items_.front().Value;
}

} // namespace zk
