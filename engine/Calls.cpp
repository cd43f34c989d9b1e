#include "engine/Calls.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "engine/Texts.h"

namespace segmora {
namespace {

// A word of a block, as much of it as a call needs.
struct Word {
    char Letter = 0;        // upper case
    bool Negative = false;  // written with "-"
    bool Point = false;     // written with a decimal point
    std::size_t Digits = 0; // the digits before the point, as written (leading zeros count)
    // Their value; saturated once far beyond any number a call can hold, so
    // that a long run of digits never wraps round to a small number.
    std::uint64_t Value = 0;
};

constexpr std::uint64_t Saturated = ~std::uint64_t{0};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

const char *SkipBlanks(const char *p, const char *end) {
    while (p < end && IsBlank(*p))
        ++p;
    return p;
}

// Calls onWord for each word of the block, in order.
template <typename OnWord> void ForEachWord(std::string_view block, OnWord &&onWord) {
    const char *p = block.data();
    const char *const end = p + block.size();
    while (p < end) {
        const char c = *p;
        if (c == '(') {
            // A comment runs to the next ")"; a "(" that is never closed
            // comments out the rest of the line.
            const void *close = std::memchr(p + 1, ')', static_cast<std::size_t>(end - p - 1));
            if (close == nullptr)
                return;
            p = static_cast<const char *>(close) + 1;
            continue;
        }
        const bool upper = c >= 'A' && c <= 'Z';
        if (!upper && !(c >= 'a' && c <= 'z')) {
            ++p; // a blank, stray digits, a CP932 or UTF-8 byte, "#", "[", ...
            continue;
        }
        Word word;
        word.Letter = upper ? c : static_cast<char>(c - 'a' + 'A');
        const char *q = SkipBlanks(p + 1, end);
        if (q < end && (*q == '+' || *q == '-')) {
            word.Negative = *q == '-';
            q = SkipBlanks(q + 1, end);
        }
        bool anyDigit = false;
        for (; q < end && IsDigit(*q); ++q) {
            anyDigit = true;
            ++word.Digits;
            if (word.Value != Saturated)
                word.Value = word.Value < 100'000'000'000'000'000ULL
                                 ? word.Value * 10 + static_cast<std::uint64_t>(*q - '0')
                                 : Saturated;
        }
        if (q < end && *q == '.') {
            word.Point = true;
            for (++q; q < end && IsDigit(*q); ++q)
                anyDigit = true;
        }
        if (!anyDigit) {
            // A letter without a number, such as those of GOTO, is no word;
            // what follows it is read afresh.
            ++p;
            continue;
        }
        onWord(word);
        p = q;
    }
}

// The call a word makes when it is one of the call words.
std::optional<CallKind> CallWordKind(const Word &word) {
    if (word.Negative || word.Point)
        return std::nullopt;
    if (word.Letter == 'M' && word.Value == 98)
        return CallKind::M98;
    if (word.Letter == 'G' && word.Value == 65)
        return CallKind::G65;
    if (word.Letter == 'G' && word.Value == 66)
        return CallKind::G66;
    return std::nullopt;
}

std::optional<Call> MakeCall(CallKind kind, const Word &p, const std::optional<Word> &l) {
    if (p.Negative || p.Point || p.Digits > 8)
        return std::nullopt;
    Call call{kind, static_cast<std::uint32_t>(p.Value), 1};
    std::uint32_t repeatInP = 0;
    if (kind == CallKind::M98 && p.Digits > 4) {
        // The older form: the repeat count before a four-digit number.
        call.Program = static_cast<std::uint32_t>(p.Value % 10000);
        repeatInP = static_cast<std::uint32_t>(p.Value / 10000);
    }
    if (l && !l->Negative && !l->Point && l->Digits <= 9)
        call.Repeat = static_cast<std::uint32_t>(l->Value);
    else if (repeatInP != 0)
        call.Repeat = repeatInP;
    return call;
}

// Calls onCall for each call of the block, in the order of its call words.
template <typename OnCall> void ForEachCall(std::string_view block, OnCall &&onCall) {
    // The block is read once, without storing its words: the P and L seen
    // since the current call word began its part of the block (for the
    // first call word, since the start of the block).
    std::optional<CallKind> kind;
    std::optional<Word> p;
    std::optional<Word> l;
    const auto finish = [&] {
        if (kind && p)
            if (const auto call = MakeCall(*kind, *p, l))
                onCall(*call);
    };
    ForEachWord(block, [&](const Word &word) {
        if (const auto wordKind = CallWordKind(word)) {
            if (kind) {
                finish();
                p.reset();
                l.reset();
            }
            kind = wordKind;
        } else if (word.Letter == 'P') {
            p = word;
        } else if (word.Letter == 'L') {
            l = word;
        }
    });
    finish();
}

// The program number a name holds: a lead character followed by 1 to 8
// digits, the most a call can name.
std::optional<std::uint32_t> NumberOfName(std::string_view name) {
    if (name.size() < 2 || name.size() > 9)
        return std::nullopt;
    std::uint32_t number = 0;
    for (const char c : name.substr(1)) {
        if (!IsDigit(c))
            return std::nullopt;
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return number;
}

} // namespace

std::vector<Call> ReadCalls(std::string_view block) {
    std::vector<Call> calls;
    ForEachCall(block, [&](const Call &call) { calls.push_back(call); });
    return calls;
}

ProgramCalls ProgramList::operator[](std::size_t i) const {
    const std::span<const CalledProgram> calls = CallsOf(i);
    return {std::string(NameOf(i)), NumberOf(i), {calls.begin(), calls.end()}};
}

std::vector<ProgramCalls> ProgramList::All() const {
    std::vector<ProgramCalls> all;
    for (std::size_t i = 0; i < size(); ++i)
        all.push_back((*this)[i]);
    return all;
}

void ProgramList::Add(std::string_view name, std::optional<std::uint32_t> number) {
    Names += name;
    // The first program's calls are those added so far.
    const std::uint64_t callsEnd = Programs.empty() ? Calls.size() : Programs.back().CallsEnd;
    Programs.push_back({Names.size(), callsEnd, number.value_or(0), number.has_value()});
}

void CallCollector::BeginProgram(std::string_view logEntry, std::string_view folder) {
    std::string_view cut = logEntry.substr(0, logEntry.find('('));
    while (!cut.empty() && IsBlank(cut.back()))
        cut.remove_suffix(1);
    std::string name;
    if (!cut.empty() && cut.front() == ':') {
        name = "O";
        name += cut.substr(1);
    } else {
        name = cut;
    }
    const std::optional<std::uint32_t> number = NumberOfName(name);
    if (!folder.empty())
        name = std::string(folder) + "/" + name;
    // The lines before the first program go into its file, and so do
    // their calls: the first program takes them, and what it calls again
    // of them is known already.
    if (!Programs.empty()) {
        if (CalledHere.bucket_count() > 1024)
            CalledHere = {}; // clearing costs the bucket count, which a program of many calls leaves large
        else
            CalledHere.clear();
    }
    Programs.Add(name, number);
}

void CallCollector::RecordCalls(std::string_view line) {
    ForEachCall(line, [&](const Call &call) {
        if (CalledHere.insert(call.Program).second)
            Programs.AddCall({call.Program, false});
    });
}

CallReport CallCollector::Report() const & { return ReportOn(Programs); }

CallReport CallCollector::Report() && { return ReportOn(std::move(Programs)); }

CallReport CallCollector::ReportOn(ProgramList divided) {
    CallReport report;
    report.Programs = std::move(divided);

    // Who calls each number: the first caller, whether there are others, and
    // whether a divided program has the number. Only numbers called are
    // kept, which are seldom many, however many programs the run divided.
    struct Callers {
        std::size_t First;
        bool Several;
        bool Present;
    };
    std::unordered_map<std::uint32_t, Callers> callers;
    ProgramList &programs = report.Programs;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        for (const CalledProgram &called : std::as_const(programs).CallsOf(i)) {
            const auto [at, first] = callers.try_emplace(called.Program, Callers{i, false, false});
            if (!first && at->second.First != i)
                at->second.Several = true;
        }
    }
    const auto callersOf = [&](const std::optional<std::uint32_t> &number) {
        return number && !callers.empty() ? callers.find(*number) : callers.end();
    };
    for (std::size_t i = 0; i < programs.size(); ++i)
        if (const auto at = callersOf(programs.NumberOf(i)); at != callers.end())
            at->second.Present = true;
    for (std::size_t i = 0; i < programs.size(); ++i)
        for (CalledProgram &called : programs.CallsOf(i))
            called.Present = callers.at(called.Program).Present;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const auto at = callersOf(programs.NumberOf(i));
        if (at == callers.end() || (!at->second.Several && at->second.First == i))
            report.Uncalled.push_back(i);
    }
    return report;
}

TextLines CallReportLines(const CallReport &report, TextEncoding encoding) {
    TextLines lines;
    lines.reserve(report.Programs.size() + report.Uncalled.size() + 2);
    lines.push_back(FixedText(texts::CallsHeader, encoding));
    const std::string arrow = FixedText(texts::CallsArrow, encoding);
    const std::string missing = FixedText(texts::CalledMissing, encoding);
    for (std::size_t i = 0; i < report.Programs.size(); ++i) {
        std::string line(report.Programs.NameOf(i));
        const std::span<const CalledProgram> calls = report.Programs.CallsOf(i);
        for (std::size_t k = 0; k < calls.size(); ++k) {
            const CalledProgram &called = calls[k];
            char number[16];
            std::snprintf(number, sizeof number, "O%04u", static_cast<unsigned>(called.Program));
            line += k == 0 ? arrow : std::string(" ");
            line += number;
            if (!called.Present)
                line += missing;
        }
        lines.push_back(line);
    }
    lines.push_back(FixedText(texts::UncalledHeader, encoding));
    for (const std::size_t index : report.Uncalled)
        lines.push_back(report.Programs.NameOf(index));
    return lines;
}

} // namespace segmora
