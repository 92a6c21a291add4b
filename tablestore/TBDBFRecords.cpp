// SPDX-License-Identifier: GPL-3.0-or-later
// TBDBF: the record members (index tags, moves and searches, field values, changes); see
// TBDBF.h. Every call that reaches the table's file holds the table's mutex, so the engine's
// flusher never commits in the middle of it; field values live in the record buffer, which only
// this thread touches.
#include "TBDBF.h"

#include "DbfTable.h"
#include "FieldCodec.h"

#include "values/FixedText.h"

#include <mutex>

namespace ostrel::tablestore {
namespace {

using values::Variant;

// The running number as the tables store it: at least nine digits, leading zeros.
std::string runningNumber(int64_t n) { return values::zeroPadded(n, 9); }

EngineFailure unknownField(std::string_view name)
{
    return {E4_FIELD_NAME, "Field \"" + std::string(name) + "\" not found"};
}

/// The tag the table's records follow; nullptr in record order or without an open table.
const TagDef* selectedTag(const std::shared_ptr<DbfTable>& t)
{
    const int tag = t ? t->cursor().tag() : -1;
    return tag < 0 ? nullptr : &t->definition().tags()[size_t(tag)];
}

}  // namespace

// --- index tags -----------------------------------------------------------------------------

bool TBDBF::SetCurrentIndex(std::string_view name)
{
    if (!m_open)
        return false;
    auto t = table();
    if (!t) {
        (void)notOpen();
        return false;
    }
    const int tag = t->definition().findTag(name);
    if (tag < 0) {
        (void)engineFailed({E4_TAG_NAME, "Tag \"" + std::string(name) + "\" not found"});
        return false;
    }
    std::lock_guard lock(t->mutex());
    EngineFailure f;
    if (t->cursor().selectTag(tag, f) < 0) {
        (void)engineFailed(f);
        return false;
    }
    return true;
}

std::string TBDBF::IndexName()
{
    const auto t = table();
    const TagDef* tag = selectedTag(t);
    return tag ? tag->name : std::string();
}

std::string TBDBF::IndexExpression()
{
    const auto t = table();
    const TagDef* tag = selectedTag(t);
    return tag ? tag->expression : std::string();
}

std::string TBDBF::IndexFilter()
{
    const auto t = table();
    const TagDef* tag = selectedTag(t);
    return tag ? tag->filter : std::string();
}

bool TBDBF::IndexUnique()
{
    const auto t = table();
    const TagDef* tag = selectedTag(t);
    return tag && tag->unique;
}

// --- moves and searches ---------------------------------------------------------------------

int32_t TBDBF::moveToEdge(bool first)
{
    auto t = table();
    if (!t)
        return notOpen();
    std::lock_guard lock(t->mutex());
    EngineFailure f;
    const int r = first ? t->cursor().top(f) : t->cursor().bottom(f);
    return r < 0 ? engineFailed(f) : r;
}

int32_t TBDBF::GetFirst() { return moveToEdge(true); }

int32_t TBDBF::GetLast() { return moveToEdge(false); }

int32_t TBDBF::SkipRecords(int32_t recordsToSkip)
{
    auto t = table();
    if (!t)
        return E4_PARAMETER;  // moves log nothing
    std::lock_guard lock(t->mutex());
    EngineFailure f;
    return t->cursor().skip(recordsToSkip, f);
}

int32_t TBDBF::seek(std::string_view text, bool next, bool logFailure)
{
    auto t = table();
    if (!t)
        return logFailure ? notOpen() : E4_PARAMETER;
    std::lock_guard lock(t->mutex());
    EngineFailure f;
    const int r = next ? t->cursor().seekNext(text, f) : t->cursor().seek(text, f);
    return r < 0 && logFailure ? engineFailed(f) : r;
}

int32_t TBDBF::GetEqual(std::string_view searchString) { return seek(searchString, false, true); }

int32_t TBDBF::GetGreaterThanOrEqual(std::string_view searchString)
{
    const int32_t r = seek(searchString, false, false);
    return r == R4_AFTER ? 0 : r;
}

int32_t TBDBF::GetGreaterThan(std::string_view searchString) { return seek(searchString, true, true); }

int32_t TBDBF::GetNext(const Variant& searchString) { return seek(searchString.toString(), true, true); }

// --- fields ---------------------------------------------------------------------------------

Variant TBDBF::readValue(DbfTable& t, int field)
{
    t.noteFieldRead();
    if (!t.buffer().loaded) {
        std::lock_guard lock(t.mutex());
        if (auto f = t.loadBuffer(); f.code)
            (void)engineFailed(f);
    }
    values::Error failure;
    Variant value = readField(t.definition(), t.buffer(), field, &failure);
    if (failure.code)
        (void)runtimeFailed(failure);
    return value;
}

void TBDBF::writeValue(DbfTable& t, int field, const Variant& value)
{
    if (auto stored = writeField(t.definition(), t.buffer(), field, value); !stored)
        (void)runtimeFailed(stored.error());
}

Variant TBDBF::FieldValue(std::string_view fieldName)
{
    auto t = table();
    if (!t) {
        (void)notOpen();
        return Variant();
    }
    const int field = t->definition().findField(fieldName);
    if (field < 0) {
        (void)engineFailed(unknownField(fieldName));
        return Variant("#invalid fieldname:" + std::string(fieldName) + "!");
    }
    return readValue(*t, field);
}

void TBDBF::setFieldValue(std::string_view fieldName, const Variant& value)
{
    auto t = table();
    if (!t) {
        (void)notOpen();
        return;
    }
    const int field = t->definition().findField(fieldName);
    if (field < 0) {
        (void)engineFailed(unknownField(fieldName));
        return;
    }
    writeValue(*t, field, value);
}

int16_t TBDBF::fieldNumber(std::string_view fieldName)
{
    auto t = table();
    if (!t) {
        (void)notOpen();
        return 0;
    }
    const int field = t->definition().findField(fieldName);
    if (field < 0)
        (void)engineFailed(unknownField(fieldName));
    return int16_t(field + 1);
}

std::shared_ptr<DbfTable> TBDBF::fieldOf(int16_t fieldNumber, int& field)
{
    auto t = table();
    if (!t) {
        (void)notOpen();
        return nullptr;
    }
    field = fieldNumber - 1;
    if (field < 0 || size_t(field) >= t->definition().fields().size()) {
        (void)engineFailed({E4_FIELD_NAME, "Field number " + std::to_string(fieldNumber) + " not found"});
        return nullptr;
    }
    return t;
}

Variant TBDBF::fieldValueAt(int16_t fieldNumber)
{
    int field = 0;
    auto t = fieldOf(fieldNumber, field);
    return t ? readValue(*t, field) : Variant();
}

void TBDBF::setFieldValueAt(int16_t fieldNumber, const Variant& value)
{
    int field = 0;
    if (auto t = fieldOf(fieldNumber, field))
        writeValue(*t, field, value);
}

std::string TBDBF::FieldName(int16_t fieldNumber)
{
    auto t = table();
    if (!t) {
        const int32_t r = notOpen();
        return (r >= 0 ? " " : "") + std::to_string(r);
    }
    const auto& fields = t->definition().fields();
    if (fieldNumber >= 1 && size_t(fieldNumber) <= fields.size())
        return fields[size_t(fieldNumber - 1)].name;
    const int32_t r = engineFailed({E4_PARAMETER, "Field number " + std::to_string(fieldNumber) + " not found"});
    return (r >= 0 ? " " : "") + std::to_string(r);
}

Variant TBDBF::FieldType(std::string_view fieldName)
{
    auto t = table();
    const int field = t ? t->definition().findField(fieldName) : -1;
    if (field >= 0)
        return Variant(int16_t(t->definition().fields()[size_t(field)].type));
    return Variant(t ? engineFailed(unknownField(fieldName)) : notOpen());
}

int32_t TBDBF::FieldSize(std::string_view fieldName)
{
    auto t = table();
    const int field = t ? t->definition().findField(fieldName) : -1;
    return field < 0 ? 0 : t->definition().fields()[size_t(field)].length;
}

int32_t TBDBF::TotalRecords()
{
    auto t = table();
    if (!t)
        return 0;
    std::lock_guard lock(t->mutex());
    return int32_t(t->recordCount());
}

int32_t TBDBF::recordNumber()
{
    auto t = table();
    if (!t)
        return 0;
    std::lock_guard lock(t->mutex());
    const int64_t n = t->cursor().recordNumber();
    return n < 0 ? 0 : int32_t(n);
}

// --- changes --------------------------------------------------------------------------------

int32_t TBDBF::Clear()
{
    auto t = table();
    if (!t)
        return notOpen();
    t->buffer().blank(t->definition());
    NewRec = true;
    return 0;
}

int32_t TBDBF::Insert()
{
    auto t = table();
    if (!t)
        return notOpen();
    if (!NewRec)
        return 0;
    std::lock_guard lock(t->mutex());
    // A batch lost in the background fails this write, which then writes nothing.
    if (const int32_t failed = deferredFailure(*t)) {
        NewRec = false;
        return failed;
    }
    // Numbering happens inside the write transaction, so the number is the new record's.
    if (auto f = t->beginWrite(); f.code)
        return engineFailed(f);
    const int recordNo = ContainsRecordNoField ? t->recordNoField() : -1;
    if (recordNo >= 0) {
        const int64_t count = t->recordCount();
        if (count < 0)
            return engineFailed({int(count), "Cannot count the records"});
        if (auto stored = writeField(t->definition(), t->buffer(), recordNo, Variant(runningNumber(count + 1)));
            !stored)
            return runtimeFailed(stored.error());
    }
    EngineFailure f;
    const int r = t->append(f);
    NewRec = false;
    return r < 0 ? engineFailed(f) : r;
}

int32_t TBDBF::AutoIncKey()
{
    auto t = table();
    if (!t)
        return notOpen();
    std::lock_guard lock(t->mutex());
    const int64_t count = t->recordCount();
    if (count < 0)
        return engineFailed({int(count), "Cannot count the records"});
    const int field = t->recordNoField();
    if (field >= 0)
        (void)writeField(t->definition(), t->buffer(), field, Variant(runningNumber(count + 1)));
    return int32_t(count + 1);
}

int32_t TBDBF::Update()
{
    auto t = table();
    if (!t)
        return notOpen();
    if (NewRec)
        return 0;
    std::lock_guard lock(t->mutex());
    if (const int32_t failed = deferredFailure(*t))
        return failed;
    EngineFailure f;
    const int r = t->update(f);
    return r < 0 ? engineFailed(f) : r;
}

int32_t TBDBF::Delete()
{
    auto t = table();
    if (!t)
        return notOpen();
    if (NewRec)
        return 0;
    std::lock_guard lock(t->mutex());
    if (const int32_t failed = deferredFailure(*t))
        return failed;
    // A mark that was not kept is a failure, not 0.
    if (auto f = t->markDeleted(); f.code)
        return engineFailed(f);
    return 0;
}

int32_t TBDBF::Commit()
{
    auto t = table();
    if (!t)
        return E4_PARAMETER;  // a failed commit logs nothing
    std::lock_guard lock(t->mutex());
    if (const int32_t failed = deferredFailure(*t))
        return failed;
    // Logged, unlike other commit results: a failed commit lost the batch.
    if (auto f = t->commit(); f.code)
        return engineFailed(f);
    return 0;
}

int32_t TBDBF::holdCommits(bool hold)
{
    auto t = table();
    if (!t)
        return E4_PARAMETER;
    std::lock_guard lock(t->mutex());
    t->holdCommits(hold);
    return 0;
}

int32_t TBDBF::beginBulk() { return onTable(&DbfTable::beginBulk, true); }

// Bulk mode ends even with a background commit's failure pending; the next call reports that.
int32_t TBDBF::endBulk() { return onTable(&DbfTable::endBulk, false); }

int32_t TBDBF::beginPrivate() { return onTable(&DbfTable::beginPrivate, true); }

int32_t TBDBF::endPrivate() { return onTable(&DbfTable::endPrivate, true); }

int32_t TBDBF::onTable(EngineFailure (DbfTable::*step)(), bool deferredFirst)
{
    auto t = table();
    if (!t)
        return notOpen();
    std::lock_guard lock(t->mutex());
    if (deferredFirst)
        if (const int32_t failed = deferredFailure(*t))
            return failed;
    const EngineFailure f = (t.get()->*step)();
    return f.code ? engineFailed(f) : 0;
}

int32_t TBDBF::deferIndexes(std::initializer_list<std::string_view> tags)
{
    auto t = table();
    if (!t)
        return notOpen();
    std::lock_guard lock(t->mutex());
    if (const int32_t failed = deferredFailure(*t))
        return failed;
    std::vector<size_t> numbers;
    for (const std::string_view name : tags)
        if (const int tag = t->definition().findTag(name); tag >= 0)
            numbers.push_back(size_t(tag));
    const EngineFailure f = t->deferIndexes(numbers);
    return f.code ? engineFailed(f) : 0;
}

int32_t TBDBF::buildIndexes()
{
    auto t = table();
    if (!t)
        return notOpen();
    std::lock_guard lock(t->mutex());
    const EngineFailure f = t->buildIndexes();
    return f.code ? engineFailed(f) : 0;
}

}  // namespace ostrel::tablestore
