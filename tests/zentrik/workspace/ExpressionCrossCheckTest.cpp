#include "ScannerTesting.h"
#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/XStr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zk {
namespace {

using scanner_testing::CatchMessage;
using scanner_testing::RunTool;
using scanner_testing::ToolAvailable;

// One random expression written twice: in the workspace's notation and for bc.
struct TPair {
    std::string Ours;
    std::string Bc;
};

class TExpressionGenerator {
public:
    explicit TExpressionGenerator(unsigned seed) : random_(seed) {}

    TPair Expression(int depth) {
        TPair result = Term(depth);
        const int more = Pick(0, 3);
        for (int i = 0; i < more && operandsLeft_ > 0; ++i) {
            static const char kOperators[] = "+-*/";
            const char op = kOperators[Pick(0, 3)];
            const TPair next = Term(depth);
            result.Ours += op + next.Ours;
            result.Bc += std::string(" ") + op + " " + next.Bc;
        }
        return result;
    }

    // A whole expression may start with a sign even before a bracket.
    TPair Top() {
        operandsLeft_ = kMaxOperands;
        TPair body = Expression(2);
        switch (Pick(0, 5)) {
        case 0: return {"-(" + body.Ours + ")", "-(" + body.Bc + ")"};
        case 1: return {"+(" + body.Ours + ")", "(" + body.Bc + ")"};
        case 2: return {"-(" + body.Ours + ")*3-1", "-(" + body.Bc + ") * 3 - 1"};
        default: return body;
        }
    }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    TPair Term(int depth) {
        if (depth > 0 && operandsLeft_ > 1 && Pick(0, 3) == 0) {
            const TPair inner = Expression(depth - 1);
            return {"(" + inner.Ours + ")", "(" + inner.Bc + ")"};
        }
        --operandsLeft_;
        const int value = Pick(0, 3) == 0 ? Pick(0, 3) : Pick(0, 255);  // zeros now and then
        TPair operand = Notation(value);
        switch (Pick(0, 5)) {
        case 0: return {"-" + operand.Ours, "-" + operand.Bc};
        case 1: return {"+" + operand.Ours, operand.Bc};
        default: return operand;
        }
    }

    TPair Notation(int value) {
        char text[40];
        const std::string decimal = std::to_string(value);
        switch (Pick(0, 4)) {
        case 0: std::snprintf(text, sizeof text, "$%X", value); break;
        case 1: std::snprintf(text, sizeof text, "#h%x", value); break;
        case 2: std::snprintf(text, sizeof text, "#o%o", value); break;
        case 3: {
            std::string binary;
            for (int v = value; v > 0; v /= 2) binary.insert(binary.begin(), char('0' + v % 2));
            std::snprintf(text, sizeof text, "#b%s", binary.empty() ? "0" : binary.c_str());
            break;
        }
        default: std::snprintf(text, sizeof text, "%s", decimal.c_str()); break;
        }
        return {text, decimal};
    }

    // At most six operands below 256: every value stays below 2^49, far from overflow.
    static constexpr int kMaxOperands = 6;
    int operandsLeft_ = 0;
    std::mt19937 random_;
};

// bc's answers, one per expression: the printed value, or empty where bc refused a
// division by zero (it reports that on its error output and goes on).
std::vector<std::string> AskBc(const std::vector<TPair>& pairs) {
    std::string script = "scale=0\n";
    for (const TPair& pair : pairs) script += "print \"@\\n\"\n" + pair.Bc + "\n";
    int exitCode = 0;
    const std::string output = RunTool("BC_LINE_LENGTH=0 bc", script, exitCode);
    EXPECT_EQ(exitCode, 0);
    std::vector<std::string> answers;
    size_t start = 0;
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = output.substr(start, end - start);
        if (line == "@") answers.emplace_back();
        else if (!answers.empty()) answers.back() = line;
    }
    return answers;
}

// bc evaluates each expression with integer division truncating towards zero, as the
// evaluator does; the values stay far from 64-bit overflow. A division by zero, which
// bc refuses, must raise the evaluator's error.
TEST(ExpressionCrossCheck, RandomExpressionsAgreeWithBc) {
    ASSERT_TRUE(ToolAvailable("bc"));
    TExpressionGenerator generator(20240611);
    std::vector<TPair> pairs;
    for (int i = 0; i < 2000; ++i) pairs.push_back(generator.Top());
    const std::vector<std::string> answers = AskBc(pairs);
    ASSERT_EQ(answers.size(), pairs.size());

    TXStr scanner(scanner_testing::FreshTestFolder());
    TExpression expression(scanner);
    int divisionsByZero = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const TPair& pair = pairs[i];
        scanner.SetLine(pair.Ours);
        if (answers[i].empty()) {
            ++divisionsByZero;
            const auto raised = CatchMessage([&] { expression.Evaluate(); });
            EXPECT_TRUE(raised.Raised) << pair.Ours;
            EXPECT_EQ(raised.Index, 11) << pair.Ours;
            continue;
        }
        ASSERT_TRUE(expression.Evaluate()) << pair.Ours;
        EXPECT_EQ(scanner.Position(), static_cast<int>(pair.Ours.size())) << pair.Ours;
        EXPECT_EQ(std::to_string(expression.Value()), answers[i]) << pair.Ours << "  bc: " << pair.Bc;
    }
    EXPECT_GT(divisionsByZero, 0);  // the set exercises the error path too
}

} // namespace
} // namespace zk
