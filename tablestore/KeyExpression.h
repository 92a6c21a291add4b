// SPDX-License-Identifier: GPL-3.0-or-later
// KeyExpression: the key of an index tag, computed from a record's raw characters. The language
// is the part of the dBASE expression language the system's tables use: character fields joined
// with "+", DTOS(date field) and STR(numeric field[, width[, decimals]]). Every key of one tag has
// the same width in bytes, so keys compare as plain bytes. The only filter understood is
// ".NOT. DELETED()". Plain data: no files, no SQLite.
#pragma once

#include "values/Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::tablestore {

class TableDefinition;

class KeyExpression {
public:
    /// Compiles an (upper-cased) expression against the table's fields; the failure's code is the
    /// engine's status (unknown field, wrong type, unknown function, bad syntax).
    static values::Result<KeyExpression> parse(std::string_view expression, const TableDefinition& table);
    /// True for the one filter the engine evaluates; a failure for anything else.
    static values::Result<bool> parseFilter(std::string_view filter);

    size_t width() const { return m_width; }
    /// The key of the record whose fixed-width characters are `record`, written over `out`.
    void build(std::string_view record, std::string& out) const;
    /// True when the key is made from one of the fields marked in `fields` (by field number).
    bool usesAny(const std::vector<char>& fields) const;

private:
    struct Term {
        enum class Kind { Text, Number } kind = Kind::Text;
        int field = 0;
        size_t offset = 0;
        size_t fieldWidth = 0;
        int width = 0;     // STR: characters of the result
        int decimals = 0;  // STR: decimals of the result
    };
    std::vector<Term> m_terms;
    size_t m_width = 0;
};

/// A number right-aligned in `width` characters with `decimals` decimals, rounded half away from
/// zero as the engine stores numbers; asterisks when it does not fit.
std::string formatNumber(double value, int width, int decimals);
/// The value of a numeric field's raw characters: blanks and asterisks read as 0.
double parseNumber(std::string_view raw);

}  // namespace ostrel::tablestore
