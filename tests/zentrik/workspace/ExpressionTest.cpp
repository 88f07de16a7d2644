#include "ScannerTesting.h"
#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/XStr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace zk {
namespace {

using scanner_testing::CatchMessage;

class ExpressionTest : public testing::Test {
protected:
    // Evaluates Line from its start; false when no expression is there.
    bool Evaluate(const std::string& line) {
        scanner_.SetLine(line);
        return expression_.Evaluate();
    }

    // Names the chip model would know: constants and one program label.
    void BindNames() {
        expression_.SetNameCallback([this](TNameValue& result) {
            const int start = scanner_.Position();
            const std::string name = scanner_.GetName();
            if (name == "L") {
                result = {100, true};
                return true;
            }
            const auto found = constants_.find(name);
            if (found == constants_.end()) {
                scanner_.SetPosition(start);
                return false;
            }
            result = {found->second, false};
            return true;
        });
    }

    TXStr scanner_{scanner_testing::FreshTestFolder()};
    TExpression expression_{scanner_};
    std::map<std::string, std::int64_t> constants_ = {{"A", 10}, {"Top", 0x7FFFFFFF}};
};

struct TCase {
    const char* Line;
    std::int64_t Value;
    int End;  // scanner position after the expression
};

TEST_F(ExpressionTest, ArithmeticPrecedenceAndBrackets) {
    const std::vector<TCase> cases = {
        {"2+3*4", 14, 5},
        {"(2+3)*4", 20, 7},
        {"7/2", 3, 3},
        {"-7/2", -3, 4},
        {"7/-2", -3, 4},
        {"1-2-3", -4, 5},
        {"2*3/4", 1, 5},  // left to right: 6/4
        {"2/3*4", 0, 5},
        {"100/10/5", 2, 8},
        {"((1+2)*(3+4))", 21, 13},
        {"-(2+3)", -5, 6},
        {"-(2+3)*4", -20, 8},
        {"-(2+3)+1", -4, 8},
        {"+(1)-2", -1, 6},
        {"-3-125", -128, 6},  // a leading sign belongs to the first operand only
        {"-1+2", 1, 4},
        {"-2*3+1", -5, 6},
        {"--5", 5, 3},  // a sign for the whole expression, then the operand's own
        {"-+5", -5, 3},
        {"+-5", -5, 3},
        {"--5*2+1", 11, 7},
        {"+5", 5, 2},
        {"10-(2-3)", 11, 8},
        {"2*(3+(4-1)*2)-1", 17, 15},
        {"(((7)))", 7, 7},
        {"2*-3", -6, 4},
        {"2--3", 5, 4},
        {"#b101*$10+#o7", 87, 13},
        {"5 + 3", 5, 1},  // a blank ends an expression
        {"5+", 5, 1},      // the operator stays in the line
        {"5->r20", 5, 1},
        {"5*-(2)", 5, 1},  // a sign before "(" ends it too
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(Evaluate(c.Line)) << c.Line;
        EXPECT_EQ(expression_.Value(), c.Value) << c.Line;
        EXPECT_EQ(scanner_.Position(), c.End) << c.Line;
        EXPECT_EQ(expression_.EndPosition(), c.End) << c.Line;
        EXPECT_TRUE(expression_.IsConstant()) << c.Line;
    }
}

TEST_F(ExpressionTest, ByteSelection) {
    const std::vector<TCase> cases = {
        {"$1234.1", 0x12, 7},
        {"$1234.0", 0x34, 7},
        {"$1234.7", 0, 7},
        {"-1.7", 0xFF, 4},
        {"(1+$FF00).1", 0xFF, 11},
        {"$12345678.3", 0x12, 11},
        {"300.0", 44, 5},
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(Evaluate(c.Line)) << c.Line;
        EXPECT_EQ(expression_.Value(), c.Value) << c.Line;
        EXPECT_EQ(scanner_.Position(), c.End) << c.Line;
    }
}

TEST_F(ExpressionTest, CharacterLiterals) {
    const std::vector<TCase> cases = {
        {"\"AZ\"", 0x5A41, 4},
        {"\"\"", 0, 2},
        {"\"A\"", 0x41, 3},
        {"\"ABCD\"", 0x44434241, 6},
        {"\"A\"+1", 0x42, 5},
        {"-\"A\"", -0x41, 4},
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(Evaluate(c.Line)) << c.Line;
        EXPECT_EQ(expression_.Value(), c.Value) << c.Line;
        EXPECT_EQ(scanner_.Position(), c.End) << c.Line;
    }
}

TEST_F(ExpressionTest, LiteralsOnlyWhenAllowed) {
    expression_.SetAllowStrings(false);
    EXPECT_FALSE(Evaluate("\"A\""));
    EXPECT_EQ(scanner_.Position(), 0);
    EXPECT_TRUE(Evaluate("1"));
    EXPECT_TRUE(expression_.AllowStrings());
    EXPECT_TRUE(Evaluate("\"A\""));
}

TEST_F(ExpressionTest, NothingToReadRestoresThePosition) {
    for (const char* line :
         {"", "x", "-", "+x", "-x", ")", "*2", "// 5", "  -", "--", "---5", "--(5)", "-+x", "->", "-)", "+.5", "++(5)"}) {
        scanner_.SetLine(line);
        const int start = scanner_.Position();
        EXPECT_FALSE(expression_.Evaluate()) << line;
        EXPECT_EQ(scanner_.Position(), start) << line;
    }
    scanner_.SetLine("x -5");
    scanner_.SetPosition(1);
    EXPECT_FALSE(expression_.Evaluate());
    EXPECT_EQ(scanner_.Position(), 1);
    scanner_.SetPosition(2);
    ASSERT_TRUE(expression_.Evaluate());
    EXPECT_EQ(expression_.Value(), -5);
}

struct TErrorCase {
    const char* Line;
    int Index;
    int Column;
};

TEST_F(ExpressionTest, ErrorsAndTheirColumns) {
    const std::vector<TErrorCase> cases = {
        {"(5", 12, 2},
        {"(", 12, 1},
        {"5*(", 12, 3},
        {"-(", 12, 2},
        {"2*(3+(4)", 12, 8},
        {"5)", 20, 1},
        {"(5))", 20, 3},
        {"5.8", 22, 2},
        {"5.x", 21, 2},
        {"5.", 21, 2},
        {"\"ABCDE\"", 43, 0},
        {"1+\"ABCDE\"", 43, 2},
        {"#x", 42, 1},
        {"1+$123456789", 43, 11},
        {"5/0", 11, 1},       // division by zero
        {"5/(2-2)", 11, 1},
        {"1+5/0*2", 11, 3},
        {"\"ab", 35, 3},
    };
    for (const TErrorCase& c : cases) {
        const auto raised = CatchMessage([&] { Evaluate(c.Line); });
        ASSERT_TRUE(raised.Raised) << c.Line;
        if (c.Index == 35) {
            EXPECT_EQ(raised.Text, "\" expexted") << c.Line;
        } else {
            EXPECT_EQ(raised.Source, EMessage::Table::Algorithm) << c.Line;
            EXPECT_EQ(raised.Index, c.Index) << c.Line;
        }
        EXPECT_EQ(raised.Column, c.Column) << c.Line;
        EXPECT_EQ(scanner_.Position(), c.Column) << c.Line;
    }
}

// Arithmetic wraps in 64 bits; the one quotient that does not fit raises an error.
TEST_F(ExpressionTest, WrapsWithoutOverflowAndRefusesMinimumByMinusOne) {
    const std::uint64_t big = 0xFFFFFFFF;
    ASSERT_TRUE(Evaluate("$FFFFFFFF*$FFFFFFFF*$FFFFFFFF"));
    EXPECT_EQ(expression_.Value(), static_cast<std::int64_t>(big * big * big));
    ASSERT_TRUE(Evaluate("$80000000*$80000000*2"));
    EXPECT_EQ(expression_.Value(), std::numeric_limits<std::int64_t>::min());
    ASSERT_TRUE(Evaluate("-($80000000*$80000000*2)"));
    EXPECT_EQ(expression_.Value(), std::numeric_limits<std::int64_t>::min());
    ASSERT_TRUE(Evaluate("$80000000*$80000000*2-1"));
    EXPECT_EQ(expression_.Value(), std::numeric_limits<std::int64_t>::max());
    ASSERT_TRUE(Evaluate("($80000000*$80000000*2)/2"));
    EXPECT_EQ(expression_.Value(), std::numeric_limits<std::int64_t>::min() / 2);

    const auto raised = CatchMessage([&] { Evaluate("($80000000*$80000000*2)/-1"); });
    ASSERT_TRUE(raised.Raised);
    EXPECT_EQ(raised.Index, 43);
    EXPECT_EQ(raised.Column, 23);
}

TEST_F(ExpressionTest, FirstPassGivesZeroButChecksSyntax) {
    BindNames();
    expression_.SetCompilerPass(0);
    for (const char* line : {"2+3", "$1234.1", "\"AZ\"", "A*2", "5/0", "L"}) {
        ASSERT_TRUE(Evaluate(line)) << line;
        EXPECT_EQ(expression_.Value(), 0) << line;
        EXPECT_EQ(scanner_.Position(), static_cast<int>(std::string(line).size())) << line;
    }
    for (const TErrorCase& c : std::vector<TErrorCase>{{"(5", 12, 2}, {"5)", 20, 1}, {"5.8", 22, 2}, {"#x", 42, 1}}) {
        const auto raised = CatchMessage([&] { Evaluate(c.Line); });
        EXPECT_EQ(raised.Index, c.Index) << c.Line;
        EXPECT_EQ(raised.Column, c.Column) << c.Line;
    }
    expression_.SetCompilerPass(1);
    ASSERT_TRUE(Evaluate("2+3"));
    EXPECT_EQ(expression_.Value(), 5);
}

TEST_F(ExpressionTest, NamesThroughTheCallback) {
    EXPECT_FALSE(Evaluate("A"));  // no callback, no names
    BindNames();
    const std::vector<TCase> cases = {
        {"A", 10, 1}, {"A*2+1", 21, 5}, {"-A", -10, 2}, {"2*-A", -20, 4}, {"(A+A).0", 20, 7}, {"Top+1", 0x80000000, 5},
        {"A+B", 10, 1},
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(Evaluate(c.Line)) << c.Line;
        EXPECT_EQ(expression_.Value(), c.Value) << c.Line;
        EXPECT_EQ(scanner_.Position(), c.End) << c.Line;
        EXPECT_TRUE(expression_.IsConstant()) << c.Line;
    }
    EXPECT_FALSE(Evaluate("B"));
    EXPECT_FALSE(Evaluate("B+1"));
    EXPECT_EQ(scanner_.Position(), 0);

    ASSERT_TRUE(Evaluate("L+1"));
    EXPECT_EQ(expression_.Value(), 101);
    EXPECT_FALSE(expression_.IsConstant());
    ASSERT_TRUE(Evaluate("A"));
    EXPECT_TRUE(expression_.IsConstant());
}

} // namespace
} // namespace zk
