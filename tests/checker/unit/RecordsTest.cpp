// The records a child of the checker writes to its parent, each written the way the child writes it (to
// a real file, through OpenRecords) and read back the way the parent reads it: every kind gives back
// what was written, gives nothing when read as another kind, and a line the child's end cut short is
// no record.

#include "tools/KorvaneCheck/shared/ChildCommand.h"
#include "tools/KorvaneCheck/shared/Records.h"

#include "runtime/win32/HandleOwner.h"
#include "runtime/win32/TextEncoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <windows.h>

namespace korvane::tools
{
namespace
{

// The file the records go to. The writer's state is the process's own (a child opens its records once),
// so the tests share one file, opened once, and take what each wrote out of it.
class RecordFile
{
  public:
    static RecordFile& Opened()
    {
        static RecordFile file;
        return file;
    }

    // What was written since the last call; the file is empty afterwards.
    std::string Take()
    {
        LARGE_INTEGER size{};
        GetFileSizeEx(file_.Get(), &size);
        std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
        SetFilePointerEx(file_.Get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN);
        DWORD read = 0;
        if (!bytes.empty())
            ReadFile(file_.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
        bytes.resize(read);
        SetFilePointerEx(file_.Get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN);
        SetEndOfFile(file_.Get());
        return bytes;
    }

    // The records of what was written since the last call.
    std::vector<Record> TakeRecords() { return ParseRecords(Take()); }

  private:
    RecordFile() : file_(Create())
    {
        if (file_)
            OpenRecords(file_.Get());
    }

    static HANDLE Create()
    {
        wchar_t folder[MAX_PATH + 1] = {};
        wchar_t path[MAX_PATH + 1] = {};
        if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"rec", 0, path) == 0)
            return nullptr;
        return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    }

    runtime::KernelHandleOwner file_;
};

// A round trip table: each case's value is written with `write`, read back with `of`, and compared,
// member by member, with what must arrive: what was written unless the case says otherwise.
template <typename Value> struct RoundTrip
{
    RoundTrip(const char* what, const Value& written) : RoundTrip(what, written, written) {}
    RoundTrip(const char* what, const Value& written, const Value& arrives)
        : what(what), written(written), arrives(arrives)
    {
    }

    const char* what;
    Value written;
    Value arrives;
};

template <typename Value, typename Write, typename Of, typename Fields>
void ExpectRoundTrips(const std::vector<RoundTrip<Value>>& cases, Write write, Of of, Fields fields)
{
    RecordFile& file = RecordFile::Opened();
    file.Take();
    for (const RoundTrip<Value>& c : cases)
    {
        SCOPED_TRACE(c.what);
        write(c.written);
        const std::vector<Record> records = file.TakeRecords();
        ASSERT_EQ(records.size(), 1u);
        const std::optional<Value> read = of(records[0]);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(fields(*read), fields(c.arrives));
    }
}

// Texts a person reads, as the child may have them: Polish, letters outside the BMP (surrogate pairs).
constexpr wchar_t Polish[] = L"Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144";
constexpr wchar_t Pairs[] = L"a\U0001F600b\U00010348c";

TEST(Records, FindingsArriveAsWritten)
{
    using F = Finding;
    ExpectRoundTrips<F>(
        {
            {"a failure", {CheckId::NoFault, Status::Fail, L"", L"an access violation"}},
            {"a pass with a subject", {CheckId::ImportFound, Status::Pass, L"KERNEL32.dll", L"a system DLL"}},
            {"a warning", {CheckId::LoadTime, Status::Warning, L"", L"450 ms"}},
            {"empty texts", {CheckId::Loads, Status::Pass, L"", L""}},
            {"non-ASCII texts", {CheckId::AnswerBlock, Status::Fail, Polish, Pairs}},
            {"spaces kept", {CheckId::NulInside, Status::Fail, L" a  b ", L"  "}},
            // A tab would split a field, a line break the record: each arrives as a space. An unpaired
            // surrogate has no UTF-8 form and arrives as U+FFFD.
            {"tabs",
             {CheckId::Unloaded, Status::Fail, L"a\tb", L"\tc\t"},
             {CheckId::Unloaded, Status::Fail, L"a b", L" c "}},
            {"line breaks",
             {CheckId::NoThreadLeft, Status::Fail, L"one\r\ntwo", L"three\nfour\r"},
             {CheckId::NoThreadLeft, Status::Fail, L"one  two", L"three four "}},
            {"an unpaired surrogate",
             {CheckId::InputUnchanged, Status::Fail, L"x\xD800y", L"\xDC00"},
             {CheckId::InputUnchanged, Status::Fail, L"x\xFFFDy", L"\xFFFD"}},
        },
        [](const F& f) { WriteFinding(f); }, &FindingOf,
        [](const F& f) { return std::tie(f.id, f.status, f.subject, f.found); });
}

// A finding's duration is the time since the step it judged began: the last Stage (or Round) record.
TEST(Records, AFindingCarriesTheTimeSinceItsStepBegan)
{
    RecordFile& file = RecordFile::Opened();
    file.Take();
    WriteStage(Stage::Call);
    Sleep(50);
    WriteFinding({CheckId::NoFault, Status::Pass, L"", L"it returned"});
    WriteStage(Stage::Unload);
    WriteFinding({CheckId::Unloaded, Status::Pass, L"", L"nothing"});
    const std::vector<Record> records = file.TakeRecords();
    ASSERT_EQ(records.size(), 4u);
    const auto call = FindingOf(records[1]);
    const auto unload = FindingOf(records[3]);
    ASSERT_TRUE(call.has_value() && unload.has_value());
    // A bound well below the pause: a sleep under Wine may end a little early.
    EXPECT_GE(call->milliseconds, 25u);
    EXPECT_LT(unload->milliseconds, call->milliseconds);
}

TEST(Records, EveryCheckOfTheCatalogueArrivesByItsId)
{
    RecordFile& file = RecordFile::Opened();
    file.Take();
    for (const CheckInfo& info : Catalogue())
    {
        SCOPED_TRACE(runtime::ToUtf8(info.key));
        WriteFinding({info.id, Status::Warning, L"s", L"f"});
        const std::vector<Record> records = file.TakeRecords();
        ASSERT_EQ(records.size(), 1u);
        const auto finding = FindingOf(records[0]);
        ASSERT_TRUE(finding.has_value());
        EXPECT_EQ(finding->id, info.id);
    }
}

TEST(Records, OtherRecordsAreReadAsWritten)
{
    ExpectRoundTrips<StageRecord>(
        {
            {"the load", {Stage::Load, 0, 0}},
            {"a key with a dash", {Stage::AfterUnload, 0, 0}},
            {"the first load of the series", {Stage::Every, 1, 200}},
            {"the last load of a long series", {Stage::Call, 100000, 100000}},
        },
        [](const StageRecord& s) { WriteStage(s.stage, s.load, s.loads); }, &StageOf,
        [](const StageRecord& s) { return std::tie(s.stage, s.load, s.loads); });

    ExpectRoundTrips<RoundResult>(
        {
            {"completed", {RoundEnd::Completed, 0}},
            {"not loaded", {RoundEnd::NotLoaded, ERROR_BAD_EXE_FORMAT}},
            {"the largest error", {RoundEnd::NotLoaded, 0xFFFFFFFF}},
            {"no export", {RoundEnd::NoExport, 0}},
        },
        &WriteEnd, &EndOf, [](const RoundResult& r) { return std::tie(r.end, r.loadError); });

    ExpectRoundTrips<ThreadEndedRecord>(
        {
            {"ExitThread", {ThreadEnding::ExitThread, 0}},
            {"TerminateThread", {ThreadEnding::TerminateThread, 0xC0000005}},
            {"an overflow", {ThreadEnding::Overflow, StackOverflowExit}},
            {"the largest code", {ThreadEnding::ExitThread, 0xFFFFFFFF}},
        },
        &WriteThreadEnded, &ThreadEndedOf, [](const ThreadEndedRecord& t) { return std::tie(t.how, t.exitCode); });

    // The heading is the rest of the line: a tab there stays.
    ExpectRoundTrips<RoundRecord>(
        {
            {"a generated input", {L"g3", L"unpaired", L"[g3] unpaired, 7 code units"}},
            {"empty texts", {L"", L"", L""}},
            {"non-ASCII texts", {L"pairs", Pairs, Polish}},
            {"a tab in the heading", {L"k", L"i", L"a\tb"}},
            {"line breaks", {L"k", L"in\r\nput", L"head\ning"}, {L"k", L"in  put", L"head ing"}},
        },
        &WriteRound, &RoundOf, [](const RoundRecord& r) { return std::tie(r.key, r.input, r.heading); });
}

TEST(Records, UnhandledExceptionsArriveFromTheHandlersWriter)
{
    struct Case
    {
        const char* what;
        unsigned long code;
        std::uintptr_t address;
        bool otherThread;
        const char* module;
        UnhandledRecord arrives;
    };
    const std::string longName(600, 'm');
    const Case cases[] = {
        {"on the round's thread",
         0xC0000005,
         0x7FF612345678,
         false,
         "fault.dll",
         {0xC0000005, L"00007FF612345678", false, L"fault.dll"}},
        {"on another thread", 0xE06D7363, 0x1000, true, "-", {0xE06D7363, L"0000000000001000", true, L"-"}},
        {"a module name with spaces",
         0x80000003,
         0,
         false,
         "my library.dll",
         {0x80000003, L"0000000000000000", false, L"my library.dll"}},
        {"code 0 and the highest address", 0, UINTPTR_MAX, true, "x.dll", {0, L"FFFFFFFFFFFFFFFF", true, L"x.dll"}},
        // The handler's buffers are fixed: a long name is cut, the record still ends its line.
        {"a module name past the handler's room",
         0xC00000FD,
         0x10,
         false,
         longName.c_str(),
         {0xC00000FD, L"0000000000000010", false, std::wstring(367, L'm')}},
    };
    RecordFile& file = RecordFile::Opened();
    file.Take();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteUnhandledFromHandler(c.code, reinterpret_cast<const void*>(c.address), c.otherThread, c.module);
        WriteRecord(RecordKind::Note, L"after");
        const std::vector<Record> records = file.TakeRecords();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[1].text, L"after");
        const auto read = UnhandledOf(records[0]);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(std::tie(read->code, read->address, read->otherThread, read->module),
                  std::tie(c.arrives.code, c.arrives.address, c.arrives.otherThread, c.arrives.module));
    }
}

TEST(Records, PlainRecordsKeepTheirKindAndText)
{
    const std::string longText(600, 'a');
    struct Case
    {
        const char* what;
        std::function<void()> write;
        RecordKind kind;
        std::wstring arrives;
    };
    const Case cases[] = {
        {"a note", [] { WriteRecord(RecordKind::Note, L"answer: 5 code units"); }, RecordKind::Note,
         L"answer: 5 code units"},
        {"an empty remark", [] { WriteRecord(RecordKind::Remark, L""); }, RecordKind::Remark, L""},
        {"a remark with a tab and a line break", [] { WriteRecord(RecordKind::Remark, L"a\tb\r\nc"); },
         RecordKind::Remark, L"a\tb  c"},
        {"non-ASCII", [] { WriteRecord(RecordKind::CannotCheck, Pairs); }, RecordKind::CannotCheck, Pairs},
        {"from a signal handler", [] { WriteRecordFromHandler(RecordKind::Abort, "abort()"); }, RecordKind::Abort,
         L"abort()"},
        {"from a handler, empty", [] { WriteRecordFromHandler(RecordKind::Abort, ""); }, RecordKind::Abort, L""},
        // A handler's line has a fixed room: a longer text is cut and the line still ends.
        {"from a handler, past its room",
         [&longText] { WriteRecordFromHandler(RecordKind::CannotCheck, longText.c_str()); }, RecordKind::CannotCheck,
         std::wstring(509, L'a')},
    };
    RecordFile& file = RecordFile::Opened();
    file.Take();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.write();
        WriteRecord(RecordKind::Note, L"after");
        const std::vector<Record> records = file.TakeRecords();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].kind, c.kind);
        EXPECT_EQ(records[0].text, c.arrives);
        EXPECT_EQ(records[1].kind, RecordKind::Note);
        EXPECT_EQ(records[1].text, L"after");
    }
}

// Each Of function against one record of every kind, as written: only its own kind gives something.
TEST(Records, EachReaderTakesOnlyItsOwnKind)
{
    RecordFile& file = RecordFile::Opened();
    file.Take();
    WriteFinding({CheckId::NoFault, Status::Pass, L"", L"none"});
    WriteRecord(RecordKind::Note, L"note");
    WriteRecord(RecordKind::Remark, L"remark");
    WriteStage(Stage::Call);
    WriteEnd({RoundEnd::Completed, 0});
    WriteRecordFromHandler(RecordKind::Abort, "abort");
    WriteUnhandledFromHandler(0xC0000005, nullptr, false, "-");
    WriteThreadEnded({ThreadEnding::ExitThread, 1});
    WriteRecord(RecordKind::CannotCheck, L"why");
    WriteRound({L"k", L"i", L"h"});
    const std::vector<Record> records = file.TakeRecords();
    ASSERT_EQ(records.size(), 10u);

    struct Reader
    {
        const char* what;
        RecordKind kind;
        std::function<bool(const Record&)> reads;
    };
    const Reader readers[] = {
        {"FindingOf", RecordKind::Result, [](const Record& r) { return FindingOf(r).has_value(); }},
        {"StageOf", RecordKind::Stage, [](const Record& r) { return StageOf(r).has_value(); }},
        {"EndOf", RecordKind::End, [](const Record& r) { return EndOf(r).has_value(); }},
        {"UnhandledOf", RecordKind::Unhandled, [](const Record& r) { return UnhandledOf(r).has_value(); }},
        {"ThreadEndedOf", RecordKind::ThreadEnded, [](const Record& r) { return ThreadEndedOf(r).has_value(); }},
        {"RoundOf", RecordKind::Round, [](const Record& r) { return RoundOf(r).has_value(); }},
    };
    for (const Reader& reader : readers)
        for (const Record& record : records)
        {
            SCOPED_TRACE(std::string(reader.what) + " of a record of kind " + static_cast<char>(record.kind));
            EXPECT_EQ(reader.reads(record), record.kind == reader.kind);
        }
}

// Records whose kind is right but whose words are none this checker writes: the reader gives nothing.
TEST(Records, WordsNoWriterWritesGiveNothing)
{
    struct Case
    {
        const char* what;
        RecordKind kind;
        std::wstring text;
    };
    const Case cases[] = {
        {"an unknown check id", RecordKind::Result, L"no-such-check\tF\t0\t\tfound"},
        {"a check id in other case", RecordKind::Result, L"No-Fault\tF\t0\t\tfound"},
        {"an unknown status", RecordKind::Result, L"no-fault\tX\t0\t\tfound"},
        {"a status of two letters", RecordKind::Result, L"no-fault\tPF\t0\t\tfound"},
        {"a duration that is no number", RecordKind::Result, L"no-fault\tF\tsoon\t\tfound"},
        {"an empty duration", RecordKind::Result, L"no-fault\tF\t\t\tfound"},
        {"a finding of four fields", RecordKind::Result, L"no-fault\tF\t\tfound"},
        {"an empty finding", RecordKind::Result, L""},
        {"an unknown stage", RecordKind::Stage, L"press 1 2"},
        {"an empty stage", RecordKind::Stage, L""},
        {"an unknown end", RecordKind::End, L"finished 0"},
        {"an empty end", RecordKind::End, L""},
        {"an unknown thread ending", RecordKind::ThreadEnded, L"Overflow 0"},
        {"an empty unhandled exception", RecordKind::Unhandled, L""},
        {"a round of two fields", RecordKind::Round, L"key\tinput"},
        {"a round of one field", RecordKind::Round, L"key"},
    };
    RecordFile& file = RecordFile::Opened();
    file.Take();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteRecord(c.kind, c.text);
        const std::vector<Record> records = file.TakeRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_FALSE(FindingOf(records[0]).has_value());
        EXPECT_FALSE(StageOf(records[0]).has_value());
        EXPECT_FALSE(EndOf(records[0]).has_value());
        EXPECT_FALSE(UnhandledOf(records[0]).has_value());
        EXPECT_FALSE(ThreadEndedOf(records[0]).has_value());
        EXPECT_FALSE(RoundOf(records[0]).has_value());
    }
}

// What the parent reads when the child ended at any moment: whole lines are records, the rest is not.
TEST(Records, ParsingKeepsWholeLinesOnly)
{
    struct Case
    {
        const char* what;
        std::string written;
        std::vector<std::pair<RecordKind, std::wstring>> records;
    };
    const Case cases[] = {
        {"nothing", "", {}},
        {"one line", "N a b\n", {{RecordKind::Note, L"a b"}}},
        {"a line cut short at the end", "N one\nN tw", {{RecordKind::Note, L"one"}}},
        {"a line cut after its kind", "N one\nR", {{RecordKind::Note, L"one"}}},
        {"only a cut line", "S load 1 2", {}},
        {"an empty text", "M \n", {{RecordKind::Remark, L""}}},
        {"no space after the kind", "Nx\nN y\n", {{RecordKind::Note, L"y"}}},
        {"an empty line", "\nN y\n", {{RecordKind::Note, L"y"}}},
        {"UTF-8", "N \xC5\xBC\xF0\x9F\x98\x80\n", {{RecordKind::Note, L"\u017c\U0001F600"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<Record> records = ParseRecords(c.written);
        ASSERT_EQ(records.size(), c.records.size());
        for (std::size_t i = 0; i < records.size(); ++i)
        {
            EXPECT_EQ(records[i].kind, c.records[i].first);
            EXPECT_EQ(records[i].text, c.records[i].second);
        }
    }
}

} // namespace
} // namespace korvane::tools
