/*
 * Builds arithmetic questions by drawing the result's parts first and composing the equation
 * around them, so no answer needs checking afterwards. GetShuXueJieDuan picks the stage; the
 * stages share AddOrSubtract and differ in its bound, and the third adds multiplication and
 * division.
 */
#include "games/arithmetic/ShuXueJieDuan.h"

#include <string>

#include "platform/app/Application.h"

using platform::Application;

namespace {

using std::to_string;

// Addition or subtraction of two numbers whose sum stays below `bound`; the draws are op, x, y.
ShuXueClass AddOrSubtract(int bound, int op, std::string connet) {
    ShuXueClass q;
    q.connet = std::move(connet);
    int x = Application::RandomRange(0, bound);
    // The upper end of a draw is exclusive, so y takes only what x leaves: with bound 10 and x 7,
    // y is 0 to 2 and the sum at most 9.
    int y = Application::RandomRange(0, bound - x);
    int s = x + y;
    if (op == 0) {
        q.name = to_string(x) + "+" + to_string(y) + "=" + to_string(s);
        q.provenance = "计算提示：" + to_string(x) + "+" + to_string(y) + "=?";
    } else {
        // Subtraction is the sum read backwards, so the result is never negative: x 3 and y 4 give
        // 7-4=3.
        q.name = to_string(s) + "-" + to_string(y) + "=" + to_string(x);
        q.provenance = "计算提示：" + to_string(s) + "-" + to_string(y) + "=?";
    }
    return q;
}

}  // namespace

std::optional<ShuXueClass> ShuXueJieDuan::GetShuXueJieDuan(int difficulty) {
    switch (difficulty) {
        case 0:
            return ShuXueJieDuanOne();
        case 1:
            return ShuXueJieDuanTwo();
        case 2:
            return ShuXueJieDuanThree();
        default:
            return std::nullopt;
    }
}

ShuXueClass ShuXueJieDuan::ShuXueJieDuanOne() {
    int op = Application::RandomRange(0, 2);
    return AddOrSubtract(10, op, "计算范围：十以内加减。");
}

ShuXueClass ShuXueJieDuan::ShuXueJieDuanTwo() {
    int op = Application::RandomRange(0, 2);
    return AddOrSubtract(100, op, "计算范围：百以内加减。");
}

ShuXueClass ShuXueJieDuan::ShuXueJieDuanThree() {
    const std::string connet = "计算范围：百以内加减乘除。";
    int op = Application::RandomRange(0, 4);
    if (op < 2) return AddOrSubtract(100, op, connet);
    ShuXueClass q;
    q.connet = connet;
    if (op == 2) {
        int x = Application::RandomRange(0, 10);
        // The largest product is 9×11=99, which keeps the stage below a hundred.
        int y = Application::RandomRange(0, 12);
        int p = x * y;
        q.name = to_string(x) + "×" + to_string(y) + "=" + to_string(p);
        q.provenance = "计算提示：" + to_string(x) + "×" + to_string(y) + "=？";
        return q;
    }
    // Drawing the quotient before the dividend makes every division come out even: 7 and 8 give
    // 56÷8=7.
    int quotient = Application::RandomRange(0, 10);
    // A zero divisor would ask 0÷0, which has no single answer: only the divisor is drawn again.
    int divisor = 0;
    while (divisor == 0)
        divisor = Application::RandomRange(0, 12);
    int dividend = quotient * divisor;
    q.name = to_string(dividend) + "÷" + to_string(divisor) + "=" + to_string(quotient);
    q.provenance = "计算提示：" + to_string(dividend) + "÷" + to_string(divisor) + "=？";
    return q;
}
