/*
 * Holds the log and the scripted answers of a recording platform in one process-wide state.
 * Platform calls append an entry through Record, fill in its outcome later through SetResult, and
 * add misuse to a fault list instead of stopping. A test queues answers beforehand with the Script
 * functions and reads the log and faults afterwards. Because everything shares that state, it
 * carries over from one test to the next until Reset.
 */
#include "platform/record/RecordState.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ostream>
#include <sstream>

namespace platform::record {

namespace detail {

State& S()
{
    static State state;
    return state;
}

size_t Record(std::string name, std::vector<int64_t> args, std::vector<std::string> texts)
{
    auto& calls = S().Calls;
    calls.push_back(Call{std::move(name), std::move(args), std::move(texts)});
    return calls.size() - 1;
}

// Works by index because calls recorded in between can grow the vector and move its entries. An
// index past the end, as after ClearCalls, is ignored.
void SetResult(size_t index, int64_t result)
{
    auto& calls = S().Calls;
    if (index < calls.size())
        calls[index].Result = result;
}

void Fault(std::string what) { S().Faults.push_back(std::move(what)); }

bool Known(const void* handle) { return handle && S().Ids.count(handle) != 0; }

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    // Sizes are compared first because std::equal takes its length from a alone and would read
    // past a shorter b.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Cuts the text to fit and returns the count without the terminator: "hello" into size 4 gives
// "hel" and 3. A null buffer or a size below 1 writes nothing.
int CopyOut(std::string_view text, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    const size_t count = std::min(text.size(), size_t(size - 1));
    if (count > 0)
        std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return int(count);
}

}  // namespace detail

using namespace detail;

const std::string& Call::Text() const
{
    // Static, so the returned reference stays valid after the call.
    static const std::string none;
    return Texts.empty() ? none : Texts.front();
}

// With no texts and no Pen, an entry reads like DialogBox{0, 100} -> 1.
std::string Describe(const Call& call)
{
    std::ostringstream out;
    out << call.Name << '{';
    for (size_t i = 0; i < call.Args.size(); ++i)
        out << (i ? ", " : "") << call.Args[i];
    out << '}';
    for (const auto& text : call.Texts)
        out << " \"" << text << '"';
    out << " -> " << call.Result;
    if (call.Pen)
        out << " [pen " << call.Pen << ']';
    return out.str();
}

void PrintTo(const Call& call, std::ostream* out) { *out << Describe(call); }

const std::vector<Call>& Calls() { return S().Calls; }

std::vector<Call> CallsNamed(std::initializer_list<std::string_view> names)
{
    std::vector<Call> found;
    for (const auto& call : S().Calls)
        if (std::find(names.begin(), names.end(), call.Name) != names.end())
            found.push_back(call);
    return found;
}

void ClearCalls()
{
    S().Calls.clear();
    S().Faults.clear();
}

void Reset() { S() = State{}; }

int FaultCount() { return int(S().Faults.size()); }

const std::vector<std::string>& Faults() { return S().Faults; }

int64_t Id(const void* handle)
{
    if (!handle)
        return 0;
    const auto found = S().Ids.find(handle);
    // Null gives 0 and an unknown handle -1, so the log tells them apart.
    return found == S().Ids.end() ? -1 : found->second;
}

void ScriptMessageLoop(std::function<void()> step) { S().LoopSteps.push_back(std::move(step)); }

std::optional<int> QuitCode() { return S().Quit; }

int CurrentCursor() { return S().CursorShown; }

void ScriptFileDialog(std::optional<std::string> chosenPath)
{
    S().FileDialogAnswers.push_back(std::move(chosenPath));
}

void ScriptDialog(std::function<void(HWND dialog)> actions, int button)
{
    S().DialogScripts.push_back({std::move(actions), button});
}

void SetProfileString(std::string section, std::string key, std::string value)
{
    for (auto& entry : S().Profile)
        if (SameIgnoringCase(entry.Section, section) && SameIgnoringCase(entry.Key, key)) {
            entry.Value = std::move(value);
            return;
        }
    S().Profile.push_back({std::move(section), std::move(key), std::move(value)});
}

void ScriptCreateDC(bool succeeds) { S().CreateDCAnswers.push_back(succeeds); }

void ScriptEscape(int escape, int result) { S().EscapeAnswers[escape].push_back(result); }

}  // namespace platform::record
