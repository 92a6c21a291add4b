// SPDX-License-Identifier: GPL-3.0-or-later
// Key expressions and numeric formatting of the table engine; see KeyExpression.h.
#include "KeyExpression.h"

#include "EngineError.h"
#include "TableDefinition.h"

#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace ostrel::tablestore {
namespace {

using values::Result;

// dBASE's STR() without a width gives ten characters.
constexpr int STR_DEFAULT_WIDTH = 10;
// Widest number a dBASE numeric field or STR() result holds.
constexpr int MAX_NUMBER_WIDTH = 20;

// A cursor over the expression text. It keeps only a view, so the characters must outlive it. Each
// reading method skips blanks first, and when it finds no match it leaves the position at the next
// non-blank character, so the caller can try something else there.
class Scanner {
public:
    explicit Scanner(std::string_view text) : m_text(text) {}

    void skipBlanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
            ++m_pos;
    }
    bool atEnd()
    {
        skipBlanks();
        return m_pos >= m_text.size();
    }
    bool take(char c)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // Gives an empty view when the next character is neither alphanumeric nor an underscore;
    // parse() takes that as a missing term.
    std::string_view word()
    {
        skipBlanks();
        const size_t start = m_pos;
        while (
            m_pos < m_text.size() && (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_'))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }
    // Reads unsigned digits, four at most, so the value stays within 9999 and cannot overflow. A
    // fifth digit is left for the next read. Without digits it returns false and sets `out` to 0.
    bool number(int& out)
    {
        skipBlanks();
        const size_t start = m_pos;
        int value = 0;
        while (m_pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos])) && m_pos - start < 4)
            value = value * 10 + (m_text[m_pos++] - '0');
        out = value;
        return m_pos > start;
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

values::Error exprError(int code, std::string_view expression, std::string_view what)
{
    return engineError(code, std::string(what) + " in \"" + std::string(expression) + "\"");
}

bool isNumericType(char type) { return type == 'N' || type == 'F'; }

}  // namespace

Result<KeyExpression> KeyExpression::parse(std::string_view expression, const TableDefinition& table)
{
    KeyExpression key;
    Scanner in(expression);
    // One pass per term. An empty expression, or one ending in "+", fails on the empty word at the
    // top.
    do {
        const std::string_view name = in.word();
        if (name.empty())
            return exprError(E4_EXPRESSION, expression, "Term expected");
        const bool isCall = in.take('(');
        std::string_view fieldName = name;
        if (isCall) {
            // The comparison is case-sensitive, which is why the expression must arrive
            // upper-cased.
            if (name != "DTOS" && name != "STR")
                return exprError(E4_EXPR_FUNCTION, expression, "Unknown function " + std::string(name));
            fieldName = in.word();
        }
        const int field = table.findField(fieldName);
        if (field < 0)
            return exprError(E4_EXPR_FIELD, expression, "Unknown field " + std::string(fieldName));
        const FieldDef& def = table.fields()[size_t(field)];
        const FieldSlot& slot = table.slot(field);
        Term term;
        term.field = field;
        term.offset = slot.offset;
        term.fieldWidth = slot.width;
        if (!isCall) {
            if (def.type != 'C' && def.type != 'L')
                return exprError(E4_EXPR_TYPE, expression, "Field " + def.name + " is not text");
            term.width = int(slot.width);
        } else if (name == "DTOS") {
            // The term stays of kind Text: build() copies the stored date characters as they are,
            // so DTOS only adds this type check.
            if (def.type != 'D')
                return exprError(E4_EXPR_TYPE, expression, "DTOS() of a field that is not a date");
            term.width = int(slot.width);
        } else {
            if (!isNumericType(def.type))
                return exprError(E4_EXPR_TYPE, expression, "STR() of a field that is not numeric");
            term.kind = Term::Kind::Number;
            term.width = STR_DEFAULT_WIDTH;
            // Both arguments are optional: STR(QTY) gives width 10 and no decimals, STR(QTY,8,2)
            // gives 8 and 2. A comma must be followed by digits.
            if (in.take(',')) {
                if (!in.number(term.width))
                    return exprError(E4_EXPRESSION, expression, "Width expected");
                if (in.take(',') && !in.number(term.decimals))
                    return exprError(E4_EXPRESSION, expression, "Decimals expected");
            }
            if (term.width < 1 || term.width > MAX_NUMBER_WIDTH || term.decimals >= term.width)
                return exprError(E4_EXPRESSION, expression, "Width out of range");
        }
        if (isCall && !in.take(')'))
            return exprError(E4_EXPRESSION, expression, "Right bracket missing");
        key.m_terms.push_back(term);
        // This sum must equal what build() appends. A 20-character field plus STR(QTY,8,2) makes a
        // key of 28.
        key.m_width += size_t(term.width);
    } while (in.take('+'));
    if (!in.atEnd())
        return exprError(E4_EXPRESSION, expression, "Unexpected text");
    return key;
}

// `fields` needs an entry for every field number used in the key; the index is not checked.
bool KeyExpression::usesAny(const std::vector<char>& fields) const
{
    for (const Term& term : m_terms)
        if (fields[size_t(term.field)])
            return true;
    return false;
}

// Blanks are dropped wherever they stand and case is ignored. The result is true or a failure,
// never false; an empty filter fails too.
Result<bool> KeyExpression::parseFilter(std::string_view filter)
{
    std::string compact;
    for (char c : filter)
        if (c != ' ' && c != '\t')
            compact += c;
    if (values::equalsNoCase(compact, ".NOT.DELETED()"))
        return true;
    return exprError(E4_EXPR_FUNCTION, filter, "Unsupported filter");
}

void KeyExpression::build(std::string_view record, std::string& out) const
{
    out.clear();
    for (const Term& term : m_terms) {
        const std::string_view raw = record.substr(term.offset, term.fieldWidth);
        // Text keeps its trailing blanks, so the next term starts at the same position in every
        // key.
        if (term.kind == Term::Kind::Text)
            out.append(raw);
        else
            out += formatNumber(parseNumber(raw), term.width, term.decimals);
    }
}

std::string formatNumber(double value, int width, int decimals)
{
    std::string text;
    // Below 1e18 the rounded value fits a long long. Larger values, infinities and NaN fail this
    // test and go through Format instead.
    if (decimals == 0 && std::fabs(value) < 1e18) {
        char buf[32];
        const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(std::llround(value))).ptr;
        text.assign(buf, size_t(end - buf));
    } else {
        // Two decimals give the mask "0.00".
        text = values::Format(value, decimals > 0 ? "0." + std::string(size_t(decimals), '0') : "0");
    }
    // Testing the length first also keeps the padding subtraction below from wrapping. In width 3,
    // 1234 becomes "***"; in width 6 with two decimals, 12.5 becomes " 12.50".
    if (text.size() > size_t(width))
        return std::string(size_t(width), '*');
    return std::string(size_t(width) - text.size(), ' ') + text;
}

double parseNumber(std::string_view raw)
{
    raw = values::trim(raw);
    // from_chars accepts a leading minus but no plus.
    if (!raw.empty() && raw.front() == '+')
        raw.remove_prefix(1);
    // from_chars is locale-free (a program's locale may use "," as its decimal point); blanks and
    // the asterisks of an overflow read as 0.
    double value = 0;
    // The status is ignored on purpose: without a leading number `value` stays 0, and reading
    // stops at the first character that does not fit, so "12X" gives 12. The fixed format reads no
    // exponent.
    std::from_chars(raw.data(), raw.data() + raw.size(), value, std::chars_format::fixed);
    return value;
}

}  // namespace ostrel::tablestore
