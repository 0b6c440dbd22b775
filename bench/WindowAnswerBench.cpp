// How the window answers while it works, seen from outside as a user's desktop sees it:
// the program is started, its window found by its title, and then it is sent a
// _NET_WM_PING every 2 ms (the message a window manager sends to see whether a window
// still answers) and its picture is read every 5 ms. Three cases:
//   - a file of 10,000,000 points named on the command line (other sizes in
//     PLOTRAX_ANSWERBENCH_POINTS, a comma-separated list: "10000000,50000000"): the longest
//     time without an answer from the first answer on (the load, and the drawing at its
//     end), the time from the start to the first complete picture (the one that stays),
//     and where that time went: up to the first answer (the program's and the toolkit's
//     start, the window shown), the load (up to the gap of the drawing) and the drawing;
//   - standard input that stalls for 2 s before its data comes: the longest gap;
//   - --follow on a file that is written 10 times, slowly or fast: the time from the last
//     write to the picture that shows it.
// Needs an X server without a window manager (run it under xvfb-run -a); the times are
// counters of each case (milliseconds).
#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The benchmark's own folder, removed with what it holds when the program ends.
std::string TempFolder()
{
    static struct Folder {
        Folder()
        {
            Path = (std::filesystem::temp_directory_path() / "plotrax-answerbench-XXXXXX").string();
            if (::mkdtemp(Path.data()) == nullptr)
                std::abort();
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(Path, ignored);
        }
        std::string Path;
    } folder;
    return folder.Path;
}

// A file of `points` "x y" lines, made once.
std::string PointsFile(long long points)
{
    const std::string path = TempFolder() + "/points-" + std::to_string(points) + ".txt";
    if (std::filesystem::exists(path))
        return path;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    std::uint32_t seed = 12345;
    char line[64];
    for (long long i = 0; i < points; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int n = std::snprintf(line, sizeof line, "%lld %.6f\n", i, double(seed >> 8) / double(1 << 24) * 1000.0);
        std::fwrite(line, 1, std::size_t(n), file);
    }
    std::fclose(file);
    return path;
}

// The program, started with `args`; standard input from `input` when it is not -1.
pid_t Start(const std::vector<std::string>& args, int input = -1)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (input >= 0) {
            ::dup2(input, 0);
            ::close(input);
        }
        std::vector<char*> argv;
        std::string exe = PLOTRAX_EXE;
        argv.push_back(exe.data());
        std::vector<std::string> copies = args;
        for (std::string& arg : copies)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::unsetenv("QT_QPA_PLATFORM");
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

void Stop(pid_t pid)
{
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

class Probe {
public:
    Probe()
    {
        Connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(Connection) != 0)
            return;
        Root = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data->root;
        Protocols = Atom("WM_PROTOCOLS");
        Ping = Atom("_NET_WM_PING");
        // The answers come to the root window, sent to whoever listens to its structure.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(Connection, Root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(Connection);
    }
    ~Probe() { xcb_disconnect(Connection); }

    bool Usable() const { return xcb_connection_has_error(Connection) == 0; }

    // The top-level window titled "Plotrax", waiting for it at most 20 s.
    bool FindWindow(Clock::time_point start)
    {
        while (Clock::now() - start < std::chrono::seconds(20)) {
            Window = Search(Root, 2);
            if (Window != 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // The window titled "Plotrax" among the children of `parent` (and theirs, `depth` deep:
    // a window manager puts a frame round it).
    xcb_window_t Search(xcb_window_t parent, int depth)
    {
        xcb_window_t found = 0;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(Connection, xcb_query_tree(Connection, parent), nullptr);
        if (tree == nullptr)
            return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && found == 0; ++i) {
            if (Title(children[i]) == "Plotrax" && Viewable(children[i]))
                found = children[i];
            else if (depth > 1)
                found = Search(children[i], depth - 1);
        }
        std::free(tree);
        return found;
    }

    // Pings and reads the picture until `done` says so; the answers and pictures are kept.
    template <typename Done>
    void Watch(Done done)
    {
        Clock::time_point nextPing = Clock::now();
        Clock::time_point nextShot = Clock::now();
        uint32_t sequence = 1;
        while (!done()) {
            const Clock::time_point now = Clock::now();
            if (now >= nextPing) {
                SendPing(sequence++);
                nextPing = now + std::chrono::milliseconds(2);
            }
            if (now >= nextShot) {
                Shots.push_back({ Clock::now(), PictureHash() });
                nextShot = now + std::chrono::milliseconds(5);
            }
            while (xcb_generic_event_t* event = xcb_poll_for_event(Connection)) {
                if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                    auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                    if (message->type == Protocols && message->data.data32[0] == Ping)
                        Answers.push_back(Clock::now());
                }
                std::free(event);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    struct Shot {
        Clock::time_point At;
        std::uint64_t Hash;
    };
    std::vector<Clock::time_point> Answers;
    std::vector<Shot> Shots;

    // The longest time between two answers, the first of them from `from` on and before `to`.
    double LongestGap(Clock::time_point from, Clock::time_point to) const
    {
        double longest = 0;
        for (std::size_t i = 1; i < Answers.size(); ++i)
            if (Answers[i - 1] >= from && Answers[i - 1] < to)
                longest = std::max(longest, Ms(Answers[i] - Answers[i - 1]));
        return longest;
    }

    // Where the drawing of the picture of `at` began: the last gap of over 50 ms that begins
    // before `at` (the picture may be seen just before the answers that the pings sent
    // meanwhile get, in a burst); `at` itself when there is none.
    Clock::time_point DrawingGapStart(Clock::time_point at) const
    {
        Clock::time_point start = at;
        for (std::size_t i = 1; i < Answers.size() && Answers[i - 1] < at; ++i)
            if (Answers[i] - Answers[i - 1] > std::chrono::milliseconds(50))
                start = Answers[i - 1];
        return start;
    }

    // When the last picture first showed (after `after`).
    std::optional<Clock::time_point> FirstOfLastPicture(Clock::time_point after) const
    {
        if (Shots.empty())
            return std::nullopt;
        const std::uint64_t last = Shots.back().Hash;
        std::optional<Clock::time_point> first;
        for (const Shot& shot : Shots) {
            if (shot.At < after)
                continue;
            if (shot.Hash != last)
                first.reset();
            else if (!first)
                first = shot.At;
        }
        return first;
    }

    // Whether the window has answered all through the last `span`, never `gap` without an
    // answer.
    bool AnsweringFor(Clock::duration span, Clock::duration gap) const
    {
        const Clock::time_point now = Clock::now();
        Clock::time_point later = now;
        for (auto answer = Answers.rbegin(); answer != Answers.rend(); ++answer) {
            if (later - *answer > gap)
                return false;
            if (*answer <= now - span)
                return true;
            later = *answer;
        }
        return false;
    }

    // Whether the picture has stayed the same for `quiet`.
    bool Settled(Clock::duration quiet) const
    {
        if (Shots.empty())
            return false;
        const std::uint64_t last = Shots.back().Hash;
        for (auto shot = Shots.rbegin(); shot != Shots.rend(); ++shot)
            if (shot->Hash != last)
                return Shots.back().At - shot->At >= quiet;
        return Shots.back().At - Shots.front().At >= quiet;
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply
            = xcb_intern_atom_reply(Connection, xcb_intern_atom(Connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    std::string Title(xcb_window_t window)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            Connection, xcb_get_property(Connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 64), nullptr);
        std::string title;
        if (reply != nullptr)
            title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         std::size_t(xcb_get_property_value_length(reply)));
        std::free(reply);
        return title;
    }

    bool Viewable(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t* reply
            = xcb_get_window_attributes_reply(Connection, xcb_get_window_attributes(Connection, window), nullptr);
        const bool viewable = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    }

    void SendPing(uint32_t sequence)
    {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = Window;
        event.type = Protocols;
        event.data.data32[0] = Ping;
        event.data.data32[1] = sequence;  // the time field, given back as it was
        event.data.data32[2] = Window;
        xcb_send_event(Connection, 0, Window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(Connection);
    }

    std::uint64_t PictureHash()
    {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            Connection, xcb_get_image(Connection, XCB_IMAGE_FORMAT_Z_PIXMAP, Window, 0, 0, 350, 350, ~0u), nullptr);
        std::uint64_t hash = 1469598103934665603ull;
        if (image != nullptr) {
            const uint8_t* bytes = xcb_get_image_data(image);
            for (int i = 0; i < xcb_get_image_data_length(image); ++i)
                hash = (hash ^ bytes[i]) * 1099511628211ull;
            std::free(image);
        }
        return hash;
    }

    xcb_connection_t* Connection = nullptr;
    xcb_window_t Root = 0;
    xcb_window_t Window = 0;
    xcb_atom_t Protocols = XCB_ATOM_NONE;
    xcb_atom_t Ping = XCB_ATOM_NONE;
};

bool ReadyOrSkip(benchmark::State& state, Probe& probe)
{
    if (!probe.Usable()) {
        state.SkipWithError("no X display: run under xvfb-run -a");
        return false;
    }
    return true;
}

// The sizes of the large file: PLOTRAX_ANSWERBENCH_POINTS, else 10,000,000 points.
void LargeFileSizes(benchmark::internal::Benchmark* bench)
{
    bool any = false;
    if (const char* list = std::getenv("PLOTRAX_ANSWERBENCH_POINTS")) {
        for (const char* at = list; *at != '\0';) {
            char* end = nullptr;
            const long long points = std::strtoll(at, &end, 10);
            if (end == at)
                break;
            if (points > 0) {
                bench->Arg(points);
                any = true;
            }
            at = *end == ',' ? end + 1 : end;
        }
    }
    if (!any)
        bench->Arg(10'000'000);
}

// A large file named on the command line.
void BM_AnswersWhileALargeFileLoads(benchmark::State& state)
{
    const std::string file = PointsFile(state.range(0));
    for (auto _ : state) {
        Probe probe;
        if (!ReadyOrSkip(state, probe))
            return;
        const Clock::time_point start = Clock::now();
        const pid_t pid = Start({ file });
        if (!probe.FindWindow(start)) {
            Stop(pid);
            state.SkipWithError("no window appeared");
            return;
        }
        // Done once the picture has stayed for a second while the window answered all the
        // time (a drawing that holds the loop changes nothing on screen either), or after
        // 2 minutes.
        probe.Watch([&] {
            return (probe.Settled(std::chrono::seconds(1))
                    && probe.AnsweringFor(std::chrono::seconds(1), std::chrono::milliseconds(100)))
                || Clock::now() - start > std::chrono::minutes(2);
        });
        Stop(pid);
        const auto picture = probe.FirstOfLastPicture(start);
        const Clock::time_point firstAnswer = probe.Answers.empty() ? start : probe.Answers.front();
        state.SetIterationTime(picture ? Ms(*picture - start) / 1000 : 0);
        state.counters["first_answer_ms"] = Ms(firstAnswer - start);
        state.counters["first_picture_ms"] = picture ? Ms(*picture - start) : -1;
        // The gap that ends with the picture is the drawing's; the ones before it, the load's.
        const Clock::time_point end = picture.value_or(Clock::now());
        if (std::getenv("PLOTRAX_PROBE_GAPS") != nullptr)
            for (std::size_t i = 1; i < probe.Answers.size(); ++i)
                if (Ms(probe.Answers[i] - probe.Answers[i - 1]) > 50)
                    std::fprintf(stderr, "gap of %.0f ms from %.0f ms after the start\n",
                                 Ms(probe.Answers[i] - probe.Answers[i - 1]), Ms(probe.Answers[i - 1] - start));
        state.counters["longest_gap_ms"] = probe.LongestGap(firstAnswer, end);
        const Clock::time_point drawing = probe.DrawingGapStart(end);
        state.counters["longest_load_gap_ms"] = probe.LongestGap(firstAnswer, drawing);
        // The drawing's gap, when it held the loop over 50 ms; else 0, and the load ends
        // with the picture.
        state.counters["load_end_ms"] = Ms(drawing - start);
        state.counters["drawing_ms"] = Ms(end - drawing);
    }
}
BENCHMARK(BM_AnswersWhileALargeFileLoads)->Apply(LargeFileSizes)->Iterations(1)->Repetitions(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Standard input that sends nothing for 2 s, then two points.
void BM_AnswersWhileStandardInputStalls(benchmark::State& state)
{
    for (auto _ : state) {
        Probe probe;
        if (!ReadyOrSkip(state, probe))
            return;
        int ends[2];
        if (::pipe(ends) != 0)
            std::abort();
        const Clock::time_point start = Clock::now();
        const pid_t pid = Start({ "-" }, ends[0]);
        ::close(ends[0]);
        if (!probe.FindWindow(start)) {
            Stop(pid);
            state.SkipWithError("no window appeared");
            return;
        }
        const Clock::time_point found = Clock::now();
        probe.Watch([&] { return Clock::now() - found > std::chrono::seconds(2); });
        const Clock::time_point stalled = Clock::now();
        [[maybe_unused]] const ssize_t written = ::write(ends[1], "1 2\n3 4\n", 8);
        ::close(ends[1]);
        probe.Watch([&] { return Clock::now() - stalled > std::chrono::milliseconds(500); });
        Stop(pid);
        const Clock::time_point firstAnswer = probe.Answers.empty() ? start : probe.Answers.front();
        state.SetIterationTime(Ms(stalled - found) / 1000);
        state.counters["longest_gap_ms"] = probe.LongestGap(firstAnswer, stalled);
        state.counters["answers"] = double(probe.Answers.size());
    }
}
BENCHMARK(BM_AnswersWhileStandardInputStalls)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// --follow on a file that gets 100 points in each of 10 writes, 150 ms or 20 ms apart
// (then the redraws are paced): the time from the last write to the picture that shows it.
void BM_FollowedFileShowsTheLastWrite(benchmark::State& state)
{
    for (auto _ : state) {
        Probe probe;
        if (!ReadyOrSkip(state, probe))
            return;
        const std::string file = TempFolder() + "/followed.txt";
        std::ofstream(file, std::ios::trunc) << "0 0\n";
        const Clock::time_point start = Clock::now();
        const pid_t pid = Start({ "--follow", file });
        if (!probe.FindWindow(start)) {
            Stop(pid);
            state.SkipWithError("no window appeared");
            return;
        }
        probe.Watch([&] { return probe.Settled(std::chrono::milliseconds(500)); });
        Clock::time_point lastWrite;
        for (int write = 0; write < 10; ++write) {
            std::ofstream out(file, std::ios::app);
            for (int i = 1; i <= 100; ++i)
                out << write * 100 + i << ' ' << (i * 37 + write * 11) % 101 << '\n';
            out.close();
            lastWrite = Clock::now();
            const Clock::time_point written = lastWrite;
            probe.Watch([&] { return Clock::now() - written > std::chrono::milliseconds(state.range(0)); });
        }
        probe.Watch([&] { return probe.Settled(std::chrono::seconds(1)); });
        Stop(pid);
        const auto picture = probe.FirstOfLastPicture(lastWrite);
        state.SetIterationTime(picture ? Ms(*picture - lastWrite) / 1000 : 0);
        state.counters["last_write_to_picture_ms"] = picture ? Ms(*picture - lastWrite) : -1;
    }
}
BENCHMARK(BM_FollowedFileShowsTheLastWrite)->Arg(150)->Arg(20)->Iterations(1)->Repetitions(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
